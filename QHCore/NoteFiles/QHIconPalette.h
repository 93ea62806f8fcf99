#pragma once
// The icons and tint colours the icon picker offers for tags, collections and similar items,
// and the stable automatic tint an item gets from its name. Symbol names are stored values; the
// application maps them to its bundled icons.

#include <QList>
#include <QString>
#include <QStringList>

class QHIconPalette {
public:
    struct IconCategory {
        QString name;
        QStringList symbols;
    };

    struct TintColor {
        QString key;
        QString label;
    };

    static const QList<IconCategory> &categories();
    // Every category's symbols in category order; no name occurs twice.
    static const QStringList &allSymbols();
    static const QList<TintColor> &tintColors();
    // A colour key from a djb2 hash of the name's UTF-8 bytes; never "default".
    static QString autoColorKey(const QString &name);
};
