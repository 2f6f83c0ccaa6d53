/*
 * A combo box that holds its chosen drive in m_drive, apart from the row shown. Picks by the user
 * and calls from code both go through setDrive(), which checks the drive before it changes
 * anything and emits change() only when the drive is a different one. fill() may rebuild the rows
 * at any time, since it selects m_drive again afterwards.
 */
#include "ui/drivelist.h"

#include "platform/drives.h"

#include <QEvent>
#include <QFileInfo>

namespace vesk {

namespace {

bool isReadable(const QString &root) {
    const QFileInfo info(root);
    return info.isDir() && info.isReadable();
}

} // namespace

DriveList::DriveList(Drives &drives, const QString &startPath, QWidget *parent)
    : QComboBox(parent), m_drives(drives), m_drive(drives.driveOf(startPath)) {
    fill();
    // activated comes only from the user's picks, so the setCurrentIndex calls in this class do
    // not lead back into choose().
    connect(this, &QComboBox::activated, this, &DriveList::choose);
}

Status DriveList::setDrive(const QString &text) {
    const QString drive = m_drives.driveOf(text);
    if (drive.isEmpty() || !m_drives.drives().contains(drive))
        return Error{ErrorKind::NotFound, "No drive holds " + text.toStdString()};
    if (!isReadable(m_drives.rootOf(drive)))
        return Error{ErrorKind::CannotOpen, "Drive " + drive.toStdString() + " cannot be read"};
    if (drive == m_drive)
        return {};
    m_drive = drive;
    if (const int index = findText(drive); index >= 0)
        setCurrentIndex(index);
    else
        fill();
    emit change();
    return {};
}

void DriveList::showPopup() {
    fill();
    QComboBox::showPopup();
}

void DriveList::changeEvent(QEvent *event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        resize(width(), sizeHint().height());
}

void DriveList::fill() {
    QStringList names = m_drives.drives();
    // A chosen drive that has gone keeps a row, so that refilling does not silently move the
    // choice to another drive.
    if (!m_drive.isEmpty() && !names.contains(m_drive))
        names.append(m_drive);
    clear();
    addItems(names);
    setCurrentIndex(static_cast<int>(names.indexOf(m_drive)));
}

void DriveList::choose(int index) {
    // A drive without a medium, or one that has gone: the list goes back to
    // the drive it was on, which the other lists still show.
    if (!setDrive(itemText(index)))
        setCurrentIndex(findText(m_drive));
}

} // namespace vesk
