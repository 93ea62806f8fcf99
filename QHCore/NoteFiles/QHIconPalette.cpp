/*
 * Supplies the fixed choices for icons and tints: symbol names grouped into categories, the same
 * names as one flat list, and the tint colours. Each table is built on first use and then handed
 * out by constant reference, so calls after the first cost nothing and callers share the same
 * data. The flat list is derived from the categories, which makes those the single place to add or
 * remove a symbol.
 */
#include "QHIconPalette.h"

#include "QHCore/Properties/QHAutoTint.h"

const QList<QHIconPalette::IconCategory> &QHIconPalette::categories()
{
    // A local static is initialised once even when several threads arrive together, and the
    // returned reference stays valid after the call.
    static const QList<IconCategory> list {
        { QStringLiteral("Writing"),
            { "pencil", "pencil.tip", "pencil.and.outline", "highlighter", "text.quote", "quote.bubble", "doc.richtext",
                "note.text", "text.book.closed", "book.closed", "books.vertical", "character", "textformat",
                "signature", "graduationcap", "list.bullet", "checklist", "text.append" } },
        { QStringLiteral("General"),
            { "tag", "folder", "doc.text", "bookmark", "pin", "flag", "star", "tray", "archivebox",
                "checkmark.seal" } },
        { QStringLiteral("Objects"),
            { "briefcase", "book", "newspaper", "envelope", "cart", "gift", "cup.and.saucer", "creditcard", "bag",
                "shippingbox", "camera", "paperclip" } },
        { QStringLiteral("Nature"),
            { "leaf", "tree", "flame", "drop", "snowflake", "sun.max", "moon", "cloud", "pawprint", "bird", "fish",
                "carrot" } },
        { QStringLiteral("Symbols"),
            { "heart", "bolt", "lightbulb", "bell", "key", "lock", "shield", "crown", "sparkles", "wand.and.stars",
                "brain", "eye" } },
        { QStringLiteral("Travel"),
            { "airplane", "car", "bus", "tram", "ferry", "bicycle", "scooter", "map", "mappin.and.ellipse", "suitcase",
                "bed.double", "globe.americas" } },
        { QStringLiteral("Activity"),
            { "figure.run", "figure.walk", "dumbbell", "music.note", "gamecontroller", "film", "paintbrush", "hammer",
                "guitars", "soccerball", "fork.knife", "camera.macro" } },
        { QStringLiteral("Tech"),
            { "desktopcomputer", "laptopcomputer", "iphone", "ipad", "network", "globe", "wifi", "terminal", "keyboard",
                "cpu", "externaldrive", "antenna.radiowaves.left.and.right" } },
        { QStringLiteral("Shapes"),
            { "circle", "square", "triangle", "diamond", "hexagon", "seal", "octagon", "capsule" } },
        { QStringLiteral("Search"),
            { "magnifyingglass", "line.3.horizontal.decrease.circle", "slider.horizontal.3", "text.magnifyingglass",
                "binoculars", "doc.text.magnifyingglass" } },
    };
    return list;
}

const QStringList &QHIconPalette::allSymbols()
{
    // Joins the categories in their order, so the list starts with "pencil". Duplicates are not
    // removed: a symbol entered in two categories would appear twice here.
    static const QStringList all = [] {
        QStringList out;
        for (const IconCategory &category : categories())
            out.append(category.symbols);
        return out;
    }();
    return all;
}

const QList<QHIconPalette::TintColor> &QHIconPalette::tintColors()
{
    // Each entry pairs a lowercase key with its capitalised form, and the order here is the order
    // callers receive.
    static const QList<TintColor> colors {
        { "default", "Default" },
        { "red", "Red" },
        { "orange", "Orange" },
        { "yellow", "Yellow" },
        { "green", "Green" },
        { "mint", "Mint" },
        { "blue", "Blue" },
        { "purple", "Purple" },
        { "pink", "Pink" },
        { "brown", "Brown" },
    };
    return colors;
}

QString QHIconPalette::autoColorKey(const QString &name)
{
    // The choice is left entirely to qhAutoTintKey; the colour list above is not consulted here.
    return qhAutoTintKey(name);
}
