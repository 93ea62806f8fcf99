#pragma once
// The gallery's values: one fetched note, one tag's stored icon, what one fetch asks for and the
// data of one card, with the rules that read them: the card sizes, the stored order, a tag's
// symbol and tint, and the height the waterfall gives a card. No views, no I/O beyond the user
// defaults and the tag icon store.

#include "QHCore/Properties/QHTagIconSource.h"
#include "Quillhive/DocList/QHDocListFilter.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

class QHUserDefaults;

struct QHGalleryTagIcon {
    std::optional<QString> symbolName;
    std::optional<QString> tintColorName;
    friend bool operator==(const QHGalleryTagIcon &, const QHGalleryTagIcon &) = default;
};

// One fetched note, built off the main thread.
struct QHGalleryRow {
    QUuid id;
    QString title;
    QString dateString;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    qint64 overdueTaskCount = 0;
    QStringList tagNames;
    bool isFavourite = false;
    QString contentHash;
    std::optional<QString> fileURL;
    // The note's first textPreviewLimit characters: the picture and the height estimate read
    // no further.
    QString text;
    friend bool operator==(const QHGalleryRow &, const QHGalleryRow &) = default;
};

struct QHGalleryFetchParams {
    QHDocListFilter filter = QHDocListFilter::allNotes();
    QHDocSortOrder sort = QHDocSortOrder::modifiedDate;
    QString searchQuery;
    bool regexMode = false;
    bool dailyNotesNewestFirst = true;
    // The daily order takes part only under the daily-notes filter.
    friend bool operator==(const QHGalleryFetchParams &a, const QHGalleryFetchParams &b);
};

// The card of one note, kept in the gallery's note cache.
struct GalleryNoteData {
    QUuid id;
    QString displayTitle;
    QString dateString;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    qint64 overdueTaskCount = 0;
    QStringList tagNames;
    QHash<QString, QString> tagSymbols;
    // Tags without an entry are drawn in the theme's colour.
    QHash<QString, QColor> tagTints;
    bool isFavourite = false;
    QString contentHash;
    std::optional<QString> fileURL;
    QString textPreview;
};

enum class GalleryGrouping { none, tag };

namespace QHGallery {

inline const QString cardScaleIndexKey = QStringLiteral("QHGalleryCardScaleIndex");
inline constexpr qsizetype textPreviewLimit = 16384;
inline constexpr std::array<double, 6> cardScales { 0.5, 0.65, 0.7, 0.8, 1.0, 1.2 };
inline constexpr double baseColumnWidth = 260;

// The stored index clamped to 0...5; 4 when the key is missing or holds no integer.
int cardScaleIndex(const QHUserDefaults &defaults);
int cardScaleIndex();
double cardScale();
// The scale as a whole percentage, halves away from zero.
int scalePercent(double scale);
// "50%" ... "120%", the regular size "100% (Regular)".
QString cardSizeTitle(int index);
// The order stored under "docListSortOrder"; modifiedDate when missing or unknown.
QHDocSortOrder storedSortOrder();

GalleryGrouping groupingFromRawValue(const QString &text);

struct ResolvedTagIcon {
    QString symbol;
    std::optional<QColor> tint;
    friend bool operator==(const ResolvedTagIcon &, const ResolvedTagIcon &) = default;
};
// The tag's own icon, else the nearest parent's; the symbol "tag" and the automatic colour of the
// full tag when none has one. The store defaults to the collection's tag icon store.
using TagIconLookup = std::function<std::optional<QHTagIconEntry>(const QString &tagText)>;
ResolvedTagIcon resolveTagIcon(
    const QString &tag, const QHash<QString, QHGalleryTagIcon> &tagIcons, const TagIconLookup &store = {});

// The card's height at the column width and scale: the text's rows estimated by UTF-8 bytes,
// between 80 s and 480 s of preview.
double estimatedCardHeight(const GalleryNoteData &data, double columnWidth, double scale);

// The card data of a row, with each tag's icon resolved once per distinct tag through the memo.
GalleryNoteData noteData(const QHGalleryRow &row, const QHash<QString, QHGalleryTagIcon> &tagIcons,
    QHash<QString, ResolvedTagIcon> &memo, const TagIconLookup &store = {});

// The ground under the cards: the theme's background blended towards black, more for dark themes.
QColor backgroundColor();

} // namespace QHGallery
