/*
 * Fills a list widget with the files of one directory and reports changes and clicks through
 * signals. A new path or pattern is stored, the list refilled and only then the change signal
 * emitted, so a connected slot already sees the new names. A click has two sources, a changed
 * selection and a release on the row already selected; m_pressSelected keeps one press from
 * reporting both.
 */
#include "ui/filelist.h"

#include "platform/nativepaths.h"
#include "ui/plaintext.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

namespace vesk {

FileList::FileList(const QString &startPath, QWidget *parent)
    : QListWidget(parent), m_path(absoluteNativePath(startPath)) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    refresh();
    connect(this, &QListWidget::itemSelectionChanged, this, &FileList::onItemSelectionChanged);
    connect(this, &QListWidget::itemDoubleClicked, this, &FileList::dblClick);
}

Status FileList::setPath(const QString &path) {
    if (path.isEmpty())
        return Error{ErrorKind::NotFound, "No directory given"};
    const QString target = absoluteNativePath(path);
    const QFileInfo info(target);
    if (!info.isDir())
        return Error{ErrorKind::NotFound, target.toStdString() + " does not exist"};
    if (!info.isReadable())
        return Error{ErrorKind::CannotOpen, target.toStdString() + " cannot be read"};
    if (target == m_path)
        return {};
    m_path = target;
    refresh();
    emit pathChange();
    return {};
}

void FileList::setPattern(const QString &pattern) {
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    refresh();
    emit patternChange();
}

QString FileList::fileName() const {
    const QList<QListWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

void FileList::refresh() {
    // While this is set, onItemSelectionChanged ignores what the refill does to the selection, so
    // refilling raises no click.
    m_filling = true;
    clear();
    QDir dir(m_path);
    // Empty parts are dropped: "*.a;;*.b" gives two filters. With no filter at all, QDir lists
    // every file.
    dir.setNameFilters(m_pattern.split(';', Qt::SkipEmptyParts));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, this);
        item->setToolTip(plainToolTip(name));
    }
    m_filling = false;
}

void FileList::mousePressEvent(QMouseEvent *event) {
    m_pressSelected = false;
    const QListWidgetItem *pressed = itemAt(event->position().toPoint());
    // Noted before the base class handles the press, since that call can change the selection and
    // so set m_pressSelected.
    m_pressRow = pressed ? row(pressed) : -1;
    QListWidget::mousePressEvent(event);
}

void FileList::mouseReleaseEvent(QMouseEvent *event) {
    QListWidget::mouseReleaseEvent(event);
    // A click on the file already selected selects nothing new, yet it is a
    // click all the same.
    const QListWidgetItem *released = itemAt(event->position().toPoint());
    if (m_pressRow >= 0 && released && row(released) == m_pressRow && released->isSelected() &&
        !m_pressSelected)
        emit click();
    m_pressRow = -1;
}

void FileList::onItemSelectionChanged() {
    if (m_filling || selectedItems().isEmpty())
        return;
    m_pressSelected = true;
    emit click();
}

} // namespace vesk
