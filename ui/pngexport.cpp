/*
 * Turns a drawn image into PNG bytes in memory and builds the dialog that reports on the drawing.
 * Neither function opens the file at path, which only supplies the name for messages and the
 * label.
 */
#include "ui/pngexport.h"

#include "ui/plaintext.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProgressDialog>

#include <cmath>

namespace vesk {

QString encodePng(QImage image, double perInch, const QString &path, QByteArray &bytes) {
    if (image.isNull())
        return path + QStringLiteral(": there is not enough memory for a picture of that size; "
                                     "choose a lower resolution");
    // Qt keeps an image's resolution per metre, and an inch is 0.0254 m: 300 per inch becomes
    // 11811.
    const int perMetre = int(std::lround(perInch / 0.0254));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return path + QStringLiteral(": the picture could not be made");
    return {};
}

QProgressDialog *pngProgress(QWidget *window, const QString &path, const QString &title) {
    auto *progress = new QProgressDialog(window);
    auto *label =
        new QLabel(QProgressDialog::tr("Drawing %1").arg(printable(QFileInfo(path).fileName())));
    label->setTextFormat(Qt::PlainText);
    progress->setLabel(label);
    progress->setCancelButtonText(QProgressDialog::tr("Cancel"));
    // Equal minimum and maximum make the bar show activity instead of a percentage.
    progress->setRange(0, 0);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    return progress;
}

} // namespace vesk
