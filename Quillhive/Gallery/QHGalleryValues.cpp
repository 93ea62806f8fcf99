/*
 * Holds the gallery's rules on plain values: when two requests are equal, which card size and sort
 * order are stored, which icon a tag gets, how tall a card will be and what colour lies behind the
 * cards. noteData turns a fetched row into card data and resolves each tag's icon through a memo
 * that the caller keeps. The preview text and tag names it sets are what estimatedCardHeight later
 * measures.
 */
#include "Quillhive/Gallery/QHGalleryValues.h"

#include "QHCore/NoteFiles/QHIconPalette.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QJsonValue>

#include <cmath>

// The daily notes order counts only under the daily notes filter, so changing it elsewhere does
// not make a request look new. Both filters are known to be equal by then, so testing the kind of
// one is enough.
bool operator==(const QHGalleryFetchParams &a, const QHGalleryFetchParams &b)
{
    if (!(a.filter == b.filter) || a.sort != b.sort || a.searchQuery != b.searchQuery || a.regexMode != b.regexMode)
        return false;
    return a.filter.kind() != QHDocListFilter::Kind::dailyNotes || a.dailyNotesNewestFirst == b.dailyNotesNewestFirst;
}

namespace QHGallery {

int cardScaleIndex(const QHUserDefaults &defaults)
{
    // A missing value, a string or 2.5 gives the default 4, while whole numbers are clamped: 9
    // becomes 5 and -1 becomes 0.
    const std::optional<QJsonValue> stored = defaults.object(cardScaleIndexKey);
    // JSON keeps every number as a double: only a whole number counts as an integer.
    if (!stored || !stored->isDouble() || stored->toDouble() != std::trunc(stored->toDouble()))
        return 4;
    return static_cast<int>(std::clamp(stored->toDouble(), 0.0, 5.0));
}

int cardScaleIndex()
{
    return cardScaleIndex(QHUserDefaults::standard());
}

double cardScale()
{
    return cardScales.at(cardScaleIndex());
}

int scalePercent(double scale)
{
    // Rounded, not cut off: 1.15 * 100 is slightly below 115 in binary and would otherwise show as
    // 114.
    return static_cast<int>(std::round(scale * 100));
}

QString cardSizeTitle(int index)
{
    const int percent = scalePercent(cardScales.at(std::clamp(index, 0, 5)));
    if (percent == 100)
        return QStringLiteral("100% (Regular)");
    return QString::number(percent) + u'%';
}

QHDocSortOrder storedSortOrder()
{
    return QHDocSort::loadStored(QHUserDefaults::standard());
}

GalleryGrouping groupingFromRawValue(const QString &text)
{
    return text == QStringLiteral("tag") ? GalleryGrouping::tag : GalleryGrouping::none;
}

// Walks from the tag up through its parents until one has a symbol or a tint: "work/client/acme",
// then "work/client", then "work". The first level with either one decides, and halves from
// different levels are never mixed.
ResolvedTagIcon resolveTagIcon(
    const QString &tag, const QHash<QString, QHGalleryTagIcon> &tagIcons, const TagIconLookup &store)
{
    const TagIconLookup lookUp
        = store ? store : [](const QString &text) { return QHTagIconStore::shared().entry(text); };
    const auto colourOf = [](const QString &key) { return QHIconPickerPopover::tintColor(key); };
    QString path = tag;
    while (true) {
        const QHGalleryTagIcon own = tagIcons.value(path);
        const std::optional<QHTagIconEntry> stored = lookUp(path);
        // Symbol and tint are chosen separately, so a tag row that stores only a symbol can still
        // take its tint from the icon store at the same level.
        const std::optional<QString> symbol
            = own.symbolName ? own.symbolName : (stored ? stored->symbolName : std::nullopt);
        const std::optional<QString> tint
            = own.tintColorName ? own.tintColorName : (stored ? stored->tintColorName : std::nullopt);
        if (symbol && tint)
            return { *symbol, colourOf(*tint) };
        // The automatic colour comes from the level that owns the symbol, so child tags that
        // inherit the symbol share its colour too.
        if (symbol)
            return { *symbol, colourOf(QHIconPalette::autoColorKey(path)) };
        if (tint)
            return { QStringLiteral("tag"), colourOf(*tint) };
        const qsizetype slash = path.lastIndexOf(u'/');
        // Nothing was found up to the root, so the colour comes from the full tag and not from its
        // top parent.
        if (slash < 0)
            return { QStringLiteral("tag"), colourOf(QHIconPalette::autoColorKey(tag)) };
        path = path.left(slash);
    }
}

// Estimates the height from the text alone, without layout. At scale 1 and width 240 a line holds
// 30 bytes, so a 70-byte paragraph takes 3 lines of 22, and with 16 of padding the preview is 82.
// Adding 37 and 10 gives 129, or 163 with tags.
double estimatedCardHeight(const GalleryNoteData &data, double columnWidth, double scale)
{
    const double maxPreview = 480 * scale;
    const double minPreview = 80 * scale;
    double estimate = 44 * scale;
    const QString &text = data.textPreview;
    if (!text.isEmpty()) {
        const qint64 charsPerLine = std::max<qint64>(static_cast<qint64>(columnWidth / scale * 0.125), 1);
        estimate = 16 * scale;
        // Lines are measured in UTF-8 bytes, read straight from the text: the waterfall asks this
        // of every card, and the estimate stops long before most texts end.
        qsizetype start = 0;
        const qsizetype size = text.size();
        while (start < size && estimate < maxPreview) {
            qint64 bytes = 0;
            qsizetype i = start;
            for (; i < size && text.at(i) != u'\n'; ++i) {
                const char16_t unit = text.at(i).unicode();
                if (unit < 0x80)
                    bytes += 1;
                else if (unit < 0x800)
                    bytes += 2;
                else if (QChar::isHighSurrogate(unit) && i + 1 < size
                    && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                    // A surrogate pair is one character of 4 bytes, so its second half is skipped.
                    // A lone half falls to the branch below and counts 3.
                    bytes += 4;
                    ++i;
                } else {
                    bytes += 3;
                }
            }
            // A paragraph that starts with "#" is counted as a heading with taller lines. An empty
            // one still takes up one line through the max below.
            const double lineHeight = (bytes > 0 && text.at(start) == u'#') ? 40 : 22;
            estimate += std::max<qint64>((bytes + charsPerLine - 1) / charsPerLine, 1) * lineHeight * scale;
            start = i + 1;
        }
    }
    const double preview = std::min(maxPreview, std::max(estimate, minPreview));
    return 37 * scale + preview + 10 * scale + (data.tagNames.isEmpty() ? 0 : 34 * scale);
}

// The memo is keyed by tag name alone, so it holds only for one set of tagIcons and one store; the
// caller must start a fresh one when either changes.
GalleryNoteData noteData(const QHGalleryRow &row, const QHash<QString, QHGalleryTagIcon> &tagIcons,
    QHash<QString, ResolvedTagIcon> &memo, const TagIconLookup &store)
{
    GalleryNoteData data;
    data.id = row.id;
    data.displayTitle = row.title;
    data.dateString = row.dateString;
    data.activeTaskCount = row.activeTaskCount;
    data.doneTaskCount = row.doneTaskCount;
    data.overdueTaskCount = row.overdueTaskCount;
    data.tagNames = row.tagNames;
    for (const QString &name : row.tagNames) {
        auto found = memo.find(name);
        if (found == memo.end())
            found = memo.insert(name, resolveTagIcon(name, tagIcons, store));
        data.tagSymbols.insert(name, found->symbol);
        if (found->tint)
            data.tagTints.insert(name, *found->tint);
    }
    data.isFavourite = row.isFavourite;
    data.contentHash = row.contentHash;
    data.fileURL = row.fileURL;
    data.textPreview = row.text;
    return data;
}

// Darkens the theme's text background by 7 percent in the light themes listed and by 30 percent in
// the others: a channel of 0.5 becomes 0.465 or 0.35. Alpha is kept, and an invalid colour is
// returned as it is.
QColor backgroundColor()
{
    const QHTheme &theme = QHTheme::shared();
    const QColor base = theme.backgroundText();
    if (!base.isValid())
        return base;
    const QHMacThemeName name = theme.name();
    const bool light = name == QHMacThemeName::light || name == QHMacThemeName::solarizedLight
        || name == QHMacThemeName::dynamic || name == QHMacThemeName::catppuccinLatte
        || name == QHMacThemeName::gruvboxLight || name == QHMacThemeName::seaShell;
    const double fraction = light ? 0.07 : 0.3;
    const QColor rgb = base.toRgb();
    return QColor::fromRgbF(float(rgb.redF() * (1 - fraction)), float(rgb.greenF() * (1 - fraction)),
        float(rgb.blueF() * (1 - fraction)), float(rgb.alphaF()));
}

} // namespace QHGallery
