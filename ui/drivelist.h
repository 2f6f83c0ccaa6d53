#pragma once

#include "base/result.h"

#include <QComboBox>
#include <QString>

namespace vesk {

class Drives;

// The drive list Drive1: the drives of the machine, one of them chosen.
class DriveList : public QComboBox {
    Q_OBJECT

public:
    // Starts on the drive that holds startPath.
    DriveList(Drives &drives, const QString &startPath, QWidget *parent = nullptr);

    // The chosen drive, as the drive list names it ("c:", or a mount point).
    QString drive() const { return m_drive; }
    // Chooses the drive that holds text, so a whole path may be given. Fails
    // when no drive holds it or the drive cannot be read; the choice then
    // stays as it was.
    Status setDrive(const QString &text);

signals:
    // The chosen drive changed, by the user or by setDrive.
    void change();

protected:
    // Drives come and go (removable media), so the list is read afresh each
    // time it opens.
    void showPopup() override;
    // Its height follows its font, as a drop-down list's does.
    void changeEvent(QEvent *event) override;

private:
    void fill();
    void choose(int index);

    Drives &m_drives;
    QString m_drive;
};

} // namespace vesk
