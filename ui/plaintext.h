#pragma once

#include <QString>

#include <string>

namespace vesk {

// Texts that come from a file or a name, made to show as they are wherever
// Qt would take a tag-like text for rich text or a title's "[*]" for the
// modified mark.

// Control characters and bytes that are not UTF-8 as escapes, so no name
// breaks a line or forges one.
QString printable(const std::string &text);
QString printable(const QString &text);

// A tooltip that shows text literally: Qt takes a tooltip that looks like
// markup for rich text, so the text is given as escaped rich text, its runs
// of blanks kept.
QString plainToolTip(const QString &text);

// A window title that shows text literally: "[*]" doubled, since a single
// one stands for the modified mark and is hidden.
QString literalTitle(const QString &text);

} // namespace vesk
