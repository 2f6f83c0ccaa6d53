#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QProgressDialog;
class QWidget;

namespace vesk {

// The PNG of a map drawn off the window's thread, at perInch pixels an
// inch: into bytes, or the reason why not, naming path.
QString encodePng(QImage image, double perInch, const QString &path, QByteArray &bytes);

// The progress of that drawing over window, under title, naming the file
// being made as it is (never as markup); it closes only when told.
QProgressDialog *pngProgress(QWidget *window, const QString &path, const QString &title);

} // namespace vesk
