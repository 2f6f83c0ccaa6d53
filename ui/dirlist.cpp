/*
 * Shows one directory as a tree: the chain from the drive's top down to it, fully expanded, with
 * its subdirectories beneath. A change of directory goes through showDirectory, which checks the
 * target, stores it in m_path and m_currentByDrive, rebuilds the tree with fill and then emits
 * change. setPath sorts out bare drives before calling it; a double-click or Enter reaches it
 * through open.
 */
#include "ui/dirlist.h"

#include "platform/drives.h"
#include "platform/nativepaths.h"
#include "ui/plaintext.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

namespace vesk {

namespace {

// Holds an item's full path, since below the top row its text is just the directory's own name.
constexpr int PathRole = Qt::UserRole;

bool isReadableDirectory(const QString &path) {
    const QFileInfo info(path);
    return info.isDir() && info.isReadable();
}

QString cleaned(const QString &path) {
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

} // namespace

DirList::DirList(Drives &drives, const QString &startPath, QWidget *parent)
    : QTreeWidget(parent), m_drives(drives), m_path(absoluteNativePath(startPath)) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(12);
    setUniformRowHeights(true);
    // Long names widen the column and bring a horizontal scroll bar.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_currentByDrive.insert(m_drives.driveOf(m_path), m_path);
    fill();
    connect(this, &QTreeWidget::itemDoubleClicked, this, &DirList::open);
}

Status DirList::setPath(const QString &path) {
    if (path.isEmpty())
        return Error{ErrorKind::NotFound, "No directory given"};
    const QString drive = m_drives.driveOf(path);
    const bool driveAlone =
        !drive.isEmpty() && cleaned(path).compare(cleaned(drive), Qt::CaseInsensitive) == 0;
    return showDirectory(driveAlone ? currentDirectoryOf(drive) : absoluteNativePath(path));
}

Status DirList::showDirectory(const QString &target) {
    if (!QFileInfo(target).isDir())
        return Error{ErrorKind::NotFound, target.toStdString() + " does not exist"};
    if (!isReadableDirectory(target))
        return Error{ErrorKind::CannotOpen, target.toStdString() + " cannot be read"};
    // Choosing the shown directory again succeeds without a rebuild or a change signal.
    if (target == m_path)
        return {};
    // Nothing is altered until the checks have passed, and the rows are complete before change is
    // emitted, so a slot that calls path() gets the new directory.
    m_path = target;
    m_currentByDrive.insert(m_drives.driveOf(target), target);
    fill();
    emit change();
    return {};
}

QString DirList::currentDirectoryOf(const QString &drive) const {
    const QString remembered = m_currentByDrive.value(drive);
    // A directory removed since it was shown leaves the drive at its top.
    if (!remembered.isEmpty() && isReadableDirectory(remembered))
        return remembered;
    return absoluteNativePath(m_drives.rootOf(drive));
}

void DirList::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        open(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void DirList::drawBranches(QPainter * /*painter*/, const QRect & /*rect*/,
                           const QModelIndex & /*index*/) const {}

void DirList::fill() {
    clear();
    // The chain of directories from the drive's top down to the shown one.
    const QString root = absoluteNativePath(m_drives.rootOf(m_drives.driveOf(m_path)));
    QStringList chain{m_path};
    // Climbs from the shown directory to the drive's top, prepending each parent. The parent == at
    // test ends the climb if root is never met, since the top of a file system is its own parent.
    for (QString at = m_path; at != root;) {
        const QString parent = absoluteNativePath(QFileInfo(at).absolutePath());
        if (parent == at)
            break;
        chain.prepend(parent);
        at = parent;
    }

    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    QTreeWidgetItem *shown = nullptr;
    for (const QString &directory : chain) {
        // The first row gets its full path, as a root has no file name; with root / the rows for
        // /home/pcb read /, home, pcb.
        const QString name = shown ? QFileInfo(directory).fileName() : directory;
        auto *item = shown ? new QTreeWidgetItem(shown, {name}) : new QTreeWidgetItem(this, {name});
        item->setData(0, PathRole, directory);
        item->setIcon(0, openIcon);
        item->setToolTip(0, plainToolTip(directory));
        shown = item;
    }

    const QDir dir(m_path);
    const QStringList subdirectories =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : subdirectories) {
        auto *item = new QTreeWidgetItem(shown, {name});
        const QString full = absoluteNativePath(dir.filePath(name));
        item->setData(0, PathRole, full);
        item->setIcon(0, closedIcon);
        item->setToolTip(0, plainToolTip(full));
    }
    expandAll();
    // After the loop shown is the directory itself, not a subdirectory, so Enter straight after a
    // rebuild picks it again and changes nothing.
    setCurrentItem(shown);
    scrollToItem(shown);
}

// Calls showDirectory rather than setPath, because setPath would take the top row for a bare drive
// and could jump back to the directory last shown there. The path is read out as a copy before the
// call, since the rebuild in fill deletes item.
void DirList::open(QTreeWidgetItem *item) {
    if (!item)
        return;
    // A directory removed since the list was read cannot be opened; reading
    // the list again drops it.
    if (!showDirectory(item->data(0, PathRole).toString()))
        fill();
}

} // namespace vesk
