#pragma once
// One paragraph (one line of Markdown) to styled text for the editor: the same characters with
// fonts, colours, paragraph style, links, the inline keys (QHInlineKeys) and, while syntax is
// hidden, the hidden-Markdown marks. The renderer holds every font, colour and metric it needs,
// variants included, so it is an immutable value that renders on any thread, many paragraphs at
// once.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHRenderContext.h"
#include "QHPlatform/QHMutableAttributedString.h"
#include "QHPlatform/QHParagraphStyle.h"
#include "QHPlatform/QHRange.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

// One paragraph to render; range is where it stands in the text, carried for the caller.
struct QHBatchRenderInput {
    QString plainText;
    ParagraphType type;
    int tabLevel = 0;
    QHRange range;
    QHRenderContext context;
};

class QHBatchRenderer {
public:
    // What the renderer draws with; the caller that builds it chooses every value.
    struct Configuration {
        QFont bodyFont;
        QFont boldFont;
        QFont italicFont;
        QFont boldItalicFont;
        // Code lines, fences, rules, table rows, inline code.
        QFont codeFont;
        // Table header rows, callout markers.
        QFont boldCodeFont;
        // Task boxes.
        QFont taskFont;
        // By level: level n uses entry n - 1, deeper levels the last.
        QList<QFont> headingFonts;
        QFont commentFont;
        QColor bodyColor;
        // Headings (unless coloured by level), table header rows.
        QColor headingColor;
        // List and quote markers, task boxes, footnote definitions, fence info, table pipes.
        QColor lightTextColor;
        // Done and cancelled tasks, rules, table separator rows, task metadata, strikethrough.
        QColor doneTaskColor;
        QColor linkColor;
        QColor tagColor;
        // Date references, callouts of an unknown type.
        QColor accentColor;
        QColor highlightBgColor;
        // Behind inline code.
        QColor codeBlockBgColor;
        // Markdown delimiters; link targets too when urlValueColor is absent.
        QColor delimiterColor;
        std::optional<QColor> urlValueColor;
        // Heading colours by level while coloredHeadings is on.
        QList<QColor> headingLevelColors;
        QColor admonitionNoteColor;
        QColor admonitionTipColor;
        QColor admonitionImportantColor;
        QColor admonitionWarningColor;
        QColor admonitionCautionColor;
        // Wrap indents of bullets, quote levels, open and done tasks.
        qreal unorderedOffset = 0;
        qreal blockQuoteOffset = 0;
        qreal taskOffset = 0;
        qreal doneTaskOffset = 0;
        // One space of the body font, for the indents of numbered items.
        qreal spaceWidth = 0;
        // Half of it goes between the lines of a paragraph.
        qreal lineSpacing = 0;
        qreal paragraphSpacing = 0;
        bool strikethroughTasks = false;
        bool coloredHeadings = false;
        // Added to both indents of code-block lines.
        qreal codeBlockIndent = 0;
        // One indentation level.
        qreal tabWidth = 28;
        // Stored on links under the cursor key; invalid: no cursor attribute.
        QVariant cursorPointer;
        QFont footnoteFont;
        qreal footnoteBaselineOffset = 0;
        // Relative paths in parentheses count as link targets.
        bool allowsRelativeLinks = false;
        // Quote marks are hidden, so a nested quote's first line is indented too.
        bool hidesQuoteMarks = false;
        // Handed to the code highlighter.
        bool codeColorsAreDark = false;
    };

    // The batch pass, or the rules of the editor's own paragraph renderer, which differs in a few
    // places: bold and italic convert the paragraph's own font (a heading's, a table row's code
    // font), callout markers take the bold body font, tags stay spell-checked, comment tokens take
    // the comment font, pictures stay out of spell checking, a context's spell-check suppression
    // holds for the whole line, and an unpaired fence is dimmed. The preview dialect styles lines
    // of a note shown read-only: emphasis converts the body font on every line, tags, dates and
    // inline code are only coloured, wiki links are coloured without a link, footnotes always
    // point at their note, a line break is never struck, and only automatic links follow the
    // token pass.
    enum class Dialect { batch, editor, preview };

    explicit QHBatchRenderer(Configuration configuration, Dialect dialect = Dialect::batch);

    const Configuration &configuration() const { return m_config; }
    Dialect dialect() const { return m_dialect; }
    // 22 left tab stops, one indentation level apart.
    const QList<QHTextTab> &tabStops() const { return m_tabStops; }
    // Where links keep their cursor and spell checking its exclusion.
    static QString spellCheckKey();
    static QString cursorKey();

    // The paragraph styled; its characters are exactly the text's.
    QHMutableAttributedString render(
        const QString &text, const ParagraphType &paragraphType, int tabLevel, const QHRenderContext &context) const;
    // Every input rendered, concurrently on a thread pool of the renderer's own; result i belongs
    // to input i. Blocks the caller until all are done.
    static QList<QHMutableAttributedString> renderParallel(
        const QList<QHBatchRenderInput> &inputs, const QHBatchRenderer &renderer);

    // A note link's address made canonical ("id" becomes "uuid"); none unless the address is
    // "quillhive://open" with a non-empty "uuid", "id" or "title".
    static std::optional<QUrl> noteLinkComponents(const QUrl &url);

private:
    friend class QHParagraphTokenPass;

    QHParagraphStyle paragraphStyle(int tabLevel, const ParagraphType &type, int quoteLevel) const;
    QColor headingColor(qint64 level) const;
    // The heading font of the level; none without heading fonts or below level 1.
    std::optional<qsizetype> headingFontIndex(qint64 level) const;
    void styleFenceInfo(QHMutableAttributedString &result) const;
    void styleHeadingMarks(QHMutableAttributedString &result, qint64 level) const;
    void styleTablePipes(QHMutableAttributedString &result) const;
    void applyAutolinks(QHMutableAttributedString &result) const;
    void styleComment(QHMutableAttributedString &result) const;

    Configuration m_config;
    Dialect m_dialect = Dialect::batch;
    QList<QHTextTab> m_tabStops;
    // Made once here, so that rendering touches no font or colour machinery.
    QList<QFont> m_headingItalicFonts;
    QList<QFont> m_headingMarkerFonts;
    QFont m_bodyMarkerFont;
    QColor m_dimHeadingColor;
    QList<QColor> m_dimHeadingLevelColors;
    QColor m_commentColor;
};
