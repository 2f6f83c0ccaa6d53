/*
 * Runs the real file deleter on temporary directories and checks its report against what is left
 * on disk. WashDirectory builds a fresh set of files and links for a test, and the deleter then
 * works by name or by pattern, with the trash or for good. Three outcomes are kept apart: removed,
 * kept because no trash could take the file, and failed with a reason. The trash tests point the
 * trash at a directory of their own and spoil it in different ways. Tests whose links or
 * permissions the system cannot provide are skipped.
 */
#include "platform/qtfiledeleter.h"

#include "platformtestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace vesk {
namespace {

using Disposal = QtFileDeleter::Disposal;
using testing::ScopedCurrentDirectory;
using testing::ScopedEnvironment;
using testing::writeFile;

constexpr Disposal BothDisposals[] = {Disposal::TrashWhereAvailable, Disposal::ForGood};

const char *nameOf(Disposal disposal) {
    return disposal == Disposal::ForGood ? "for good" : "to the trash";
}

bool onWindows() {
    return QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
}

// Every entry of a directory, hidden ones and links included.
QStringList entriesOf(const QString &directory) {
    // QDir::System is what makes links that lead nowhere show up on Unix; without it broken.txt
    // would be missing from the listing. Sorting by name lets the result be compared directly with
    // WashDirectory::all.
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A board directory after some conversions, with what a wash must leave
// alone: the board, a subdirectory's point file, hidden files, links to a
// directory and to nowhere, and a link to a file outside the directory.
class WashDirectory {
public:
    // Once a step fails the later ones are skipped and ok() stays false. A constructor cannot hold
    // a fatal assertion, so tests have to assert ok() before they use the directory.
    WashDirectory() {
        dir = m_root.filePath(QStringLiteral("boards dir"));
        outside = m_root.filePath(QStringLiteral("elsewhere/target.txt"));
        // Nothing here makes the directories themselves, so this relies on writeFile to create
        // missing parents.
        for (const char *name :
             {"a.txt", "b.srt", "c.fin", "d.eco", "e.vld", "f.pcb", "h.TXT", ".hidden.txt"})
            m_ok = m_ok && writeFile(file(QString::fromLatin1(name)), "x\r\n");
        // The file in sub has to come before dirlink.txt, because writing it is what brings sub
        // into being as the link's target.
        m_ok = m_ok && writeFile(file(QStringLiteral("sub/g.txt")), "x\r\n") &&
               writeFile(outside, "the target\r\n") &&
               QFile::link(outside, file(QStringLiteral("link.txt"))) &&
               QFile::link(file(QStringLiteral("sub")), file(QStringLiteral("dirlink.txt"))) &&
               QFile::link(m_root.filePath(QStringLiteral("nowhere")),
                           file(QStringLiteral("broken.txt")));
    }

    bool ok() const { return m_ok && m_root.isValid(); }
    QString file(const QString &name) const { return dir + QLatin1Char('/') + name; }
    QString rootPath() const { return m_root.path(); }

    QString dir;
    QString outside;
    // Kept in the order in which entriesOf lists the names, since the lists are compared item by
    // item. A file added in the constructor must be added here at its sorted place.
    const QStringList all{".hidden.txt", "a.txt", "b.srt", "broken.txt", "c.fin",    "d.eco",
                          "dirlink.txt", "e.vld", "f.pcb", "h.TXT",      "link.txt", "sub"};

private:
    // Removes the whole tree when the object goes, so files that a test leaves behind do not reach
    // the next one.
    QTemporaryDir m_root;
    bool m_ok = true;
};

TEST(DeleterPattern, TakesExactlyTheMatchingFilesOfTheOneDirectory) {
    if (onWindows())
        GTEST_SKIP() << "the directory holds symbolic links, which Windows makes only for "
                        "administrators";
    // Five names end in .txt but only two are taken: .hidden.txt is hidden, dirlink.txt leads to a
    // directory and broken.txt leads nowhere. A pattern that matches nothing, such as *.zip, still
    // counts as success.
    const struct {
        const char *pattern;
        QStringList taken;
    } cases[] = {
        // The link goes as a link; case counts, as in the shell.
        {"*.txt", {"a.txt", "link.txt"}},
        {"*.srt", {"b.srt"}},
        {"*.fin", {"c.fin"}},
        {"*.eco", {"d.eco"}},
        {"*.vld", {"e.vld"}},
        {"*.zip", {}},
        {"f.pcb", {"f.pcb"}},
    };
    for (const auto &c : cases) {
        for (Disposal disposal : BothDisposals) {
            SCOPED_TRACE(std::string(c.pattern) + ", " + nameOf(disposal));
            // Made anew for each run, because the deletion uses it up.
            const WashDirectory wash;
            ASSERT_TRUE(wash.ok());
            QtFileDeleter deleter(disposal);

            const DeletionReport report = deleter.deleteMatching(wash.dir, c.pattern);

            EXPECT_TRUE(report.ok()) << report.failures.front().reason.toStdString();
            QStringList takenPaths;
            for (const QString &name : c.taken)
                takenPaths << QDir::toNativeSeparators(wash.file(name));
            // The order counts too: removed files are reported by name, with the separators of the
            // platform.
            EXPECT_EQ(report.removed, takenPaths);
            QStringList left = wash.all;
            for (const QString &name : c.taken)
                left.removeOne(name);
            EXPECT_EQ(entriesOf(wash.dir), left);
            EXPECT_TRUE(QFileInfo::exists(wash.file(QStringLiteral("sub/g.txt"))));
            // Reading the target back shows that deleting link.txt neither removed nor emptied the
            // file it points to.
            QFile target(wash.outside);
            ASSERT_TRUE(target.open(QIODevice::ReadOnly));
            EXPECT_EQ(target.readAll(), "the target\r\n");
        }
    }
}

TEST(DeleterPattern, RefusesWhatIsNotOneDirectoryAndAFileName) {
    const WashDirectory wash;
    ASSERT_TRUE(wash.ok());
    const QString missing = wash.file(QStringLiteral("no such dir"));
    // A refused pattern is reported as if it were a file name joined to the directory; with an
    // empty pattern, or a directory that is missing or is a plain file, the directory itself is
    // reported.
    const struct {
        QString directory;
        QString pattern;
        QString reported;
    } cases[] = {
        {missing, "*.txt", missing},
        {wash.file("f.pcb"), "*.txt", wash.file("f.pcb")},
        // A pattern may not climb out of the directory or into a subdirectory.
        {wash.file("sub"), "../*.txt", wash.file("sub/../*.txt")},
        {wash.dir, "sub/*.txt", wash.file("sub/*.txt")},
        {wash.dir, "", wash.dir},
    };
    QtFileDeleter deleter;
    for (const auto &c : cases) {
        SCOPED_TRACE((c.directory + " " + c.pattern).toStdString());
        const DeletionReport report = deleter.deleteMatching(c.directory, c.pattern);
        EXPECT_TRUE(report.removed.isEmpty());
        ASSERT_EQ(report.failures.size(), 1U);
        EXPECT_EQ(QDir::cleanPath(report.failures[0].path), QDir::cleanPath(c.reported));
        EXPECT_FALSE(report.failures[0].reason.isEmpty());
    }
    // One directory serves all the cases, since none of them may remove anything; a single look at
    // the end covers them together.
    EXPECT_EQ(entriesOf(wash.dir), wash.all);
    EXPECT_TRUE(QFileInfo::exists(wash.file(QStringLiteral("sub/g.txt"))));
}

TEST(DeleterFile, RemovesOneFileOrALinkButNeverItsTarget) {
    if (onWindows())
        GTEST_SKIP() << "the directory holds symbolic links, which Windows makes only for "
                        "administrators";
    for (Disposal disposal : BothDisposals) {
        SCOPED_TRACE(nameOf(disposal));
        const WashDirectory wash;
        ASSERT_TRUE(wash.ok());
        QtFileDeleter deleter(disposal);
        for (const char *name : {"f.pcb", "link.txt", "broken.txt"}) {
            SCOPED_TRACE(name);
            const QString path = wash.file(QString::fromLatin1(name));
            const Result<Removal> status = deleter.deleteFile(path);
            ASSERT_TRUE(status.ok()) << status.error().message;
            // The trash takes no link that leads nowhere; it stays until asked.
            if (status.value() == Removal::KeptForNoTrash) {
                EXPECT_EQ(disposal, Disposal::TrashWhereAvailable);
                EXPECT_STREQ(name, "broken.txt");
                EXPECT_TRUE(entriesOf(wash.dir).contains(QString::fromLatin1(name)));
                // Deleting for good must also work on a link without a target, and it makes the
                // check below hold on this path as well.
                EXPECT_TRUE(deleter.deleteForGood(path).ok());
            }
            EXPECT_FALSE(entriesOf(wash.dir).contains(QString::fromLatin1(name)));
        }
        EXPECT_TRUE(QFileInfo::exists(wash.outside));
        // Exactly the three named entries are gone, so neither sub nor the other links were taken
        // along.
        EXPECT_EQ(entriesOf(wash.dir).size(), wash.all.size() - 3);
    }
}

TEST(DeleterFile, FailsOnADirectoryOrAFileThatIsNotThere) {
    const WashDirectory wash;
    ASSERT_TRUE(wash.ok());
    // A directory is a wrong argument whether or not its path ends in a slash, while a missing
    // file is reported as not found. Deleting for good has to draw the same line.
    const struct {
        QString path;
        ErrorKind kind;
    } cases[] = {
        // What the window joins when no file is selected.
        {wash.dir + QLatin1Char('/'), ErrorKind::BadArgument},
        {wash.file("sub"), ErrorKind::BadArgument},
        {wash.file("gone.pcb"), ErrorKind::NotFound},
    };
    QtFileDeleter deleter;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Result<Removal> status = deleter.deleteFile(c.path);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, c.kind);
        EXPECT_NE(status.error().message.find(c.path.toStdString()), std::string::npos);
        const Status forGood = deleter.deleteForGood(c.path);
        ASSERT_FALSE(forGood.ok());
        EXPECT_EQ(forGood.error().kind, c.kind);
    }
    EXPECT_TRUE(QFileInfo::exists(wash.file(QStringLiteral("sub/g.txt"))));
}

// Puts a directory's permissions back, so that it can be cleaned up.
class ScopedPermissions {
public:
    // The old permissions are read in the initializer list, before the body changes them.
    ScopedPermissions(const QString &path, QFileDevice::Permissions permissions)
        : m_path(path), m_old(QFile::permissions(path)) {
        QFile::setPermissions(path, permissions);
    }
    ~ScopedPermissions() { QFile::setPermissions(m_path, m_old); }
    // A copy would put the permissions back when it went, while the original was still meant to
    // hold them.
    ScopedPermissions(const ScopedPermissions &) = delete;
    ScopedPermissions &operator=(const ScopedPermissions &) = delete;

private:
    QString m_path;
    QFileDevice::Permissions m_old;
};

// Deletes a.txt and washes "*.srt" with the trash's data directory at data,
// from an empty current directory; files must end up in that trash or stay
// where they were, never in the current directory, where Qt 6.4 leaves them
// when its trash cannot be set up, and never gone for good unasked.
void washWithDataDirectory(const WashDirectory &wash, const QString &data, bool intoTrash) {
    // The current directory lies beside the board directory and starts empty, so a file that
    // strays into it is seen at once.
    const QString current = wash.rootPath() + QStringLiteral("/current");
    ASSERT_TRUE(QDir().mkpath(current));
    // On Linux the trash is the directory Trash below XDG_DATA_HOME. The variable has to be set
    // before the deleter is first used, or the files would go to the user's own trash.
    const ScopedEnvironment dataHome("XDG_DATA_HOME", data);
    const ScopedCurrentDirectory inCurrent(current);
    ASSERT_TRUE(inCurrent.ok());
    const QString a = wash.file(QStringLiteral("a.txt"));
    const QString b = wash.file(QStringLiteral("b.srt"));

    // Made without a disposal: the checks below also show that the default is to use the trash and
    // to keep files when there is none.
    QtFileDeleter deleter;
    const Result<Removal> status = deleter.deleteFile(a);
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(status.value(), intoTrash ? Removal::Removed : Removal::KeptForNoTrash);
    const DeletionReport report = deleter.deleteMatching(wash.dir, QStringLiteral("*.srt"));
    // Files kept for want of a trash are no failure; they appear in their own list, so that the
    // caller can ask before deleting them for good.
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.removed, intoTrash ? QStringList{QDir::toNativeSeparators(b)} : QStringList());
    EXPECT_EQ(report.keptForNoTrash,
              intoTrash ? QStringList() : QStringList{QDir::toNativeSeparators(b)});

    EXPECT_TRUE(entriesOf(current).isEmpty()) << entriesOf(current).join(' ').toStdString();
    EXPECT_EQ(QFileInfo::exists(a), !intoTrash);
    EXPECT_EQ(QFileInfo::exists(b), !intoTrash);
    const QString trashFiles = data + QStringLiteral("/Trash/files");
    // A trash that was never set up has no such directory, and listing a missing directory gives
    // an empty list.
    EXPECT_EQ(entriesOf(trashFiles), intoTrash ? QStringList({"a.txt", "b.srt"}) : QStringList());
    // With a working trash the files have already left the board directory, so there is nothing
    // more to delete.
    if (intoTrash)
        return;
    // Asked for, they go for good.
    EXPECT_TRUE(deleter.deleteForGood(a).ok());
    EXPECT_TRUE(deleter.deleteForGood(b).ok());
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(b));
    EXPECT_TRUE(entriesOf(current).isEmpty());
}

TEST(DeleterTrash, UsesTheTrashOnlyWhereItCanBeSetUp) {
    if (onWindows())
        GTEST_SKIP() << "Windows keeps its recycle bin without a data directory";
    // The second case needs no file of its own: f.pcb is a plain file in the board directory, so
    // no directory can be made below it. In the third, a plain file takes the place of the trash
    // directory.
    const struct {
        const char *what;
        const char *data;
        const char *plainFile;
        bool intoTrash;
    } cases[] = {
        {"a data directory not made yet", "data not made yet", nullptr, true},
        {"a data directory below a plain file", "boards dir/f.pcb/data", nullptr, false},
        {"a trash that is a plain file", "data", "data/Trash", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const WashDirectory wash;
        ASSERT_TRUE(wash.ok());
        const QString data = wash.rootPath() + QLatin1Char('/') + QString::fromLatin1(c.data);
        if (c.plainFile) {
            ASSERT_TRUE(writeFile(wash.rootPath() + QLatin1Char('/') + c.plainFile, "x"));
        }
        washWithDataDirectory(wash, data, c.intoTrash);
    }
}

TEST(DeleterTrash, KeepsTheFilesRatherThanHangOnATrashItCannotWrite) {
    if (onWindows())
        GTEST_SKIP() << "Windows keeps its recycle bin without a data directory";
    const WashDirectory wash;
    ASSERT_TRUE(wash.ok());
    const QString data = wash.rootPath() + QStringLiteral("/data");
    const QString info = data + QStringLiteral("/Trash/info");
    // Both parts of the trash exist, so it looks complete; only writing the info record for a
    // trashed file will fail.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Trash/files")) && QDir().mkpath(info));
    // Declared after wash and so destroyed before it, which makes the directory writable again by
    // the time the tree is removed.
    const ScopedPermissions readOnly(info, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Root may write whatever the permission bits say, and the trash would then simply work.
    if (QFileInfo(info).isWritable())
        GTEST_SKIP() << "a read-only directory still takes changes here (running as root), so "
                        "the trash cannot be made unwritable";
    // Qt 6.4's moveToTrash would spin here for ever.
    washWithDataDirectory(wash, data, false);
}

TEST(DeleterPattern, ReportsEveryFileItCannotRemoveAndWhy) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dir = root.filePath(QStringLiteral("locked"));
    for (const char *name : {"a.txt", "b.txt", "c.pcb"})
        ASSERT_TRUE(writeFile(dir + QLatin1Char('/') + QString::fromLatin1(name), "x\r\n"));
    // On Unix, removing a file takes write permission on its directory, not on the file, so
    // locking the directory protects all three.
    const ScopedPermissions readOnly(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadUser | QFileDevice::ExeUser);
    // Tries a real write, since the permission bits alone do not tell whether the system enforces
    // them. The probe is removed again before skipping.
    QFile probe(dir + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        GTEST_SKIP() << "a read-only directory still takes changes here (running as root, or "
                        "on a file system without permissions), so no file can be made "
                        "unremovable";
    }

    // One directory serves both disposals because nothing can leave it. With the trash the outcome
    // must still be a failure and not a file kept for want of a trash, as it is the directory that
    // refuses.
    for (Disposal disposal : BothDisposals) {
        SCOPED_TRACE(nameOf(disposal));
        QtFileDeleter deleter(disposal);
        const DeletionReport report = deleter.deleteMatching(dir, QStringLiteral("*.txt"));
        EXPECT_TRUE(report.removed.isEmpty());
        // It goes on past the first failure.
        ASSERT_EQ(report.failures.size(), 2U);
        // Failures come in name order, and c.pcb is absent because the pattern does not match it.
        EXPECT_EQ(report.failures[0].path, QDir::toNativeSeparators(dir + "/a.txt"));
        EXPECT_EQ(report.failures[1].path, QDir::toNativeSeparators(dir + "/b.txt"));
        EXPECT_FALSE(report.failures[0].reason.isEmpty());

        const Result<Removal> status = deleter.deleteFile(dir + QStringLiteral("/c.pcb"));
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind, ErrorKind::WriteFailed);
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList({"a.txt", "b.txt", "c.pcb"}));
}

} // namespace
} // namespace vesk
