#pragma once
// The text of a menu item made from data or a title (a note's title, a collection's, query's or
// theme's name, a file name): an "&" in it is shown as itself, not taken for a mnemonic's mark.

#include <QString>

namespace QHMenuText {

inline QString escaped(const QString &text)
{
    QString menuText = text;
    return menuText.replace(u'&', QStringLiteral("&&"));
}

} // namespace QHMenuText
