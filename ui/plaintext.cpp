/*
 * Rewrites strings so that Qt displays them literally; both printable overloads end in the same
 * escaping routine.
 */
#include "ui/plaintext.h"

#include "base/printabletext.h"

#include <QTextDocument>

namespace vesk {

QString printable(const std::string &text) {
    return QString::fromStdString(printableText(text));
}

QString printable(const QString &text) {
    return printable(text.toStdString());
}

QString plainToolTip(const QString &text) {
    // Converting even an empty text would yield paragraph tags, and so a tooltip that is not
    // empty.
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString literalTitle(const QString &text) {
    QString title = text;
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

} // namespace vesk
