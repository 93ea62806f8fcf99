#pragma once
// The pictures a paragraph references, drawn as a stack below its last line inside the editor's
// text: which images a paragraph has (parsed once per distinct paragraph text), how much room they
// take, drawing them or their placeholders, and the picture under a point. Sizes and bitmaps come
// from the inline image store, file presence from its presence checker. It installs itself as the
// layout's picture hooks and lives as long as the layout. Main thread only.

#include "QHCore/Rendering/QHInlineImage.h"
#include "QHPlatform/QHRange.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QUrl>

#include <functional>
#include <optional>

class QPainter;
class macOSLayoutManager;

class QHInlinePictures : public QObject {
    Q_OBJECT
public:
    // The paragraph text cache is emptied when it passes this many texts.
    static constexpr qsizetype cacheLimit = 512;
    // Outline attachment modes without an explicit size: the width they draw at.
    static constexpr qreal inlineModeWidth = 44;
    static constexpr qreal thumbnailModeWidth = 220;
    static constexpr qreal placeholderMaxWidth = 240;
    static constexpr qreal missingOutlineHeight = 28;

    // A picture found under a point, with its frame in view coordinates.
    struct Hit {
        QHInlineImage image;
        QRectF frame;
        qsizetype paragraph = 0;
    };
    // Where the asset of an outline package lives: the path for a reference, none when the
    // package has no such asset.
    using AssetResolver = std::function<std::optional<QString>(const QString &reference, const QUrl &package)>;

    // Installs the layout's picture hooks; the layout must outlive nothing of this object's use.
    explicit QHInlinePictures(macOSLayoutManager &layout, QObject *parent = nullptr);

    QList<QHInlineImage> inlineImages(qsizetype paragraph);
    // The images without the document links whose file is not known to be there.
    QList<QHInlineImage> visibleInlineImages(qsizetype paragraph);
    // The room below the paragraph's line; none without pictures taking any.
    std::optional<qreal> inlineImageHeight(qsizetype paragraph, qreal availableWidth);
    // Draws the pictures of the paragraphs met by the characters; the painter in view coordinates.
    void drawInlineImages(QPainter &painter, QHRange characters);
    // The picture whose frame holds the point (view coordinates).
    std::optional<Hit> inlineImage(QPointF point);
    // The paragraphs whose images (the shown ones only, when asked) name one of the references.
    QList<qsizetype> paragraphsShowing(const QSet<QString> &references, bool shownOnly);

    void setAssetResolver(AssetResolver resolver) { m_assetResolver = std::move(resolver); }
    qsizetype cachedTextCount() const { return m_cache.size(); }

private:
    // A paragraph's shown pictures and where their stack starts below its last line.
    struct Stack {
        QList<QHInlineImage> images;
        qreal x = 0;
        qreal y = 0;
        qreal placeholderWidth = 0;
        qreal availableWidth = 0;
    };
    // None for a paragraph without shown pictures or without room for them.
    std::optional<Stack> stackOf(qsizetype paragraph);
    QList<QHInlineImage> parsedImages(qsizetype paragraph, const QString &text);

    macOSLayoutManager &m_layout;
    QHash<QString, QList<QHInlineImage>> m_cache;
    // The paragraphs each reference was last seen in: where a load's notice looks first.
    QHash<QString, QSet<qsizetype>> m_seenIn;
    AssetResolver m_assetResolver;
};
