#include "platform/systemdrives.h"

#include "platform/nativepaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <array>

namespace vesk {

#ifdef Q_OS_WIN

// A drive is a letter and a colon; only the first character of a path counts.
QStringList SystemDrives::drives() const {
    QStringList names;
    for (const QFileInfo &drive : QDir::drives())
        names.append(drive.path().left(1).toLower() + ':');
    return names;
}

QString SystemDrives::driveOf(const QString &path) const {
    if (path.isEmpty() || !path.front().isLetter())
        return {};
    return path.left(1).toLower() + ':';
}

QString SystemDrives::rootOf(const QString &drive) const {
    return drive.left(2) + '\\';
}

#else

namespace {

// File systems of the kernel and the system's plumbing, never browsed for
// board files.
constexpr std::array PseudoFileSystems = {
    "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
    "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
    "mqueue",     "nsfs",        "proc",     "pstore",   "ramfs",   "rpc_pipefs",
    "securityfs", "selinuxfs",   "squashfs", "sysfs",    "tracefs",
};

// Places that hold mounts of the system's own.
constexpr std::array SystemPlaces = {"/proc", "/sys", "/dev", "/run", "/snap", "/boot", "/var"};

bool isPseudo(const QStorageInfo &volume) {
    const QByteArray type = volume.fileSystemType();
    return std::any_of(PseudoFileSystems.begin(), PseudoFileSystems.end(),
                       [&](const char *pseudo) { return type == pseudo; });
}

bool isSystemPlace(const QString &root) {
    // Removable media show up under /run/media; they are what a user browses.
    if (root.startsWith("/run/media/"))
        return false;
    return std::any_of(SystemPlaces.begin(), SystemPlaces.end(), [&](const char *place) {
        const QString top = QString::fromLatin1(place);
        return root == top || root.startsWith(top + '/');
    });
}

} // namespace

QStringList SystemDrives::drives() const {
    QStringList names;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        // Containers mount single files (hosts, resolv.conf) too.
        if (!volume.isValid() || root == "/" || isPseudo(volume) || isSystemPlace(root) ||
            !QFileInfo(root).isDir())
            continue;
        names.append(root);
    }
    names.sort();
    names.removeDuplicates();
    names.prepend("/");
    return names;
}

QString SystemDrives::driveOf(const QString &path) const {
    return mountPointHolding(drives(), path);
}

QString SystemDrives::rootOf(const QString &drive) const {
    return drive;
}

#endif

} // namespace vesk
