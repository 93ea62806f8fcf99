/*
 * Works out the tint and icon of tag pills and caches the icons for as long as the theme stays the
 * same. style() reads the theme and the shared cache directly, while provider() calls it ahead of
 * time for the tags of a set of notes and returns a function that needs neither.
 */
#include "Quillhive/Whiteboards/QHWhiteboardTagStyles.h"

#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QHash>

namespace {

struct IconCache {
    // Empty until the first style() call, so that call finds a difference and fills in the theme
    // and its text colour.
    std::optional<QHMacThemeName> theme;
    QColor lightText;
    QHash<QString, QImage> icons;
};

IconCache &cache()
{
    static IconCache icons;
    return icons;
}

} // namespace

QHCanvasTagStyle QHWhiteboardTagStyles::style(const QHCanvasTag &tag)
{
    const QHTheme &theme = QHTheme::shared();
    IconCache &icons = cache();
    // One cache for every board, emptied when the theme changes.
    if (icons.theme != theme.name() || icons.lightText != theme.lightText()) {
        icons.icons.clear();
        icons.theme = theme.name();
        icons.lightText = theme.lightText();
    }
    const std::optional<QColor> tint = QHIconPickerPopover::tintColor(tag.tintKey);
    QHCanvasTagStyle style { tint ? *tint : theme.lightText(), std::nullopt };
    const QString key = tag.symbol + QLatin1Char('|') + tag.tintKey;
    auto icon = icons.icons.constFind(key);
    if (icon == icons.icons.cend()) {
        // 64 points at twice the pixels: 128 × 128.
        const QImage image = QHIconPickerPopover::iconImage(tag.symbol, style.tint, 64, 2).pixmap.toImage();
        // An image that came out null is stored too, so a symbol without an icon is not tried
        // again for every pill.
        icon = icons.icons.insert(key, image);
    }
    if (!icon->isNull())
        style.icon = *icon;
    return style;
}

QHWhiteboardTagStyles::Provider QHWhiteboardTagStyles::provider(const QHash<QString, QHWhiteboardNoteInfo> &notes)
{
    // Keyed like the icon cache, by symbol and tint key; the lookup below has to build the same
    // key.
    QHash<QString, QHCanvasTagStyle> styles;
    for (const QHWhiteboardNoteInfo &note : notes)
        for (const QHCanvasTag &tag : note.content.tags) {
            const QString key = tag.symbol + QLatin1Char('|') + tag.tintKey;
            if (!styles.contains(key))
                styles.insert(key, style(tag));
        }
    if (styles.isEmpty())
        return {};
    // The hash is captured by value and holds QImages, which unlike pixmaps may be used off the
    // main thread. A tag that was not among the notes gets no style.
    return [styles](const QHCanvasTag &tag) -> std::optional<QHCanvasTagStyle> {
        const auto found = styles.constFind(tag.symbol + QLatin1Char('|') + tag.tintKey);
        if (found == styles.cend())
            return std::nullopt;
        return *found;
    };
}
