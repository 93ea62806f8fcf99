/*
 * Turns Markdown paragraphs into attributed strings by laying a paragraph style, with hanging
 * indents measured from real marker widths, over the output of a batch renderer. Fonts, colours,
 * offsets and modes are gathered into a configuration, which takeSnapshot() bundles with measured
 * widths and spacing into one snapshot; refresh() swaps it in under a lock. render() takes the
 * current snapshot and works from that alone. renderText(), headingColor(), admonitionColor() and
 * paragraphStyle() bypass the snapshot and read settings and theme directly. Both rendering routes
 * and paragraphStyle() get their indents from styleFrom(), so marker geometry is decided in one
 * place.
 */
#include "macOSMarkupRenderer.h"

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHZenStyle.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QFontMetricsF>
#include <QThread>

#include <cmath>

namespace A = QHTextAttributes;

namespace {

// Serves both as the distance between tab stops and as the indent per tab level in styleFrom().
// The two uses must stay equal, or wrapped lines drift away from text that leading tabs push in.
constexpr qreal kTabWidth = 28;
constexpr int kTabStops = 22;
// Goes into the batch configuration and is added again to the style render() builds, because that
// style is applied over the renderer's result.
constexpr qreal kCodeBlockIndent = 30;
// Numbers measured whole; longer lists are rare.
constexpr int kMeasuredNumbers = 100;

// Replaces the colour's own alpha instead of scaling it; callers that want to keep existing
// transparency multiply first. An invalid colour is returned still invalid.
QColor withAlpha(QColor color, qreal alpha)
{
    if (color.isValid())
        color.setAlphaF(float(alpha));
    return color;
}

qreal sizeOf(const QFont &font)
{
    // Qt reports a point size of -1 for a font specified in pixels, so the pixel size stands in
    // for it.
    return font.pointSizeF() > 0 ? font.pointSizeF() : qreal(font.pixelSize());
}

QFont systemFont(qreal size)
{
    QFont font;
    // Qt rejects point sizes of zero or less, so the size is held at 1 or above.
    font.setPointSizeF(std::max<qreal>(1, size));
    return font;
}

// The hanging amount of a drawn task box and the space after it, in a font of this size.
qreal drawnTaskWidth(qreal size, qreal space)
{
    // For size 14 and a space of 3.9: 15.4 rounds to 15, three quarters of that is 11.25 and
    // rounds to 11, and 11 + 1 + 3.9 = 15.9 gives 16. batchConfiguration() and styleFrom() both
    // use this, which keeps their task indents alike.
    return std::ceil(std::round(std::round(size * 1.1) * 0.75) + 1 + space);
}

} // namespace

// Everything render() needs, fixed at one moment. It is shared as const, so a change of settings
// means building a new one, not editing this one.
struct macOSMarkupRenderer::Snapshot {
    QHRenderTheme themeValues;
    std::unique_ptr<QHBatchRenderer> renderer;
    QFont baseFont;
    Metrics metrics;
    QList<QHTextTab> tabStops;
    qreal lineSpacing = 0;
    qreal paragraphSpacing = 0;
    bool hidesMarkdown = true;
};

// Widths are stored unrounded; the users round them up where they form an indent. Whole strings
// are measured where possible, because the advance of a string can differ from the sum of its
// characters.
macOSMarkupRenderer::Metrics macOSMarkupRenderer::Metrics::measure(const QFont &font)
{
    const QFontMetricsF fm(font);
    const auto width = [&](const QString &text) { return fm.horizontalAdvance(text); };
    Metrics m;
    m.fontSize = sizeOf(font);
    m.space = width(QStringLiteral(" "));
    m.bullet = width(QStringLiteral("* "));
    m.quote = width(QStringLiteral("> "));
    m.openTask = width(QStringLiteral("- [ ] "));
    m.doneTask = width(QStringLiteral("- [x] "));
    for (int n = 0; n <= kMeasuredNumbers; ++n)
        m.numbers.append(width(QString::number(n) + u'.'));
    // Single digits and the point are the fallback for numbers outside the measured table; the
    // point sits at index 10, after the ten digits.
    for (int d = 0; d < 10; ++d)
        m.digitsAndPoint[size_t(d)] = width(QString::number(d));
    m.digitsAndPoint[10] = width(QStringLiteral("."));
    return m;
}

// Includes the trailing point. With 0 to 100 measured whole, 12 is looked up as "12.", while 250
// is the point plus the widths of 2, 5 and 0. A negative number also takes the slow path, where
// its minus sign counts as wide as a point.
qreal macOSMarkupRenderer::Metrics::numberWidth(qint64 number) const
{
    if (number >= 0 && number < numbers.size())
        return numbers[number];
    qreal total = digitsAndPoint[10];
    for (const QChar c : QString::number(number))
        total += c.isDigit() ? digitsAndPoint[size_t(c.digitValue())] : digitsAndPoint[10];
    return total;
}

macOSMarkupRenderer::macOSMarkupRenderer(macOSRenderTheme theme)
    : m_theme(std::move(theme))
{
    // Runs before any observer is registered, so a snapshot exists from construction on and
    // render() needs no null check.
    refresh();
    auto &center = QHNotificationCenter::defaultCenter();
    const auto renew = [this](const QHNotification &) { refresh(); };
    using Delivery = QHNotificationCenter::Delivery;
    center.addObserver(qhThemeChanged, &m_observer, Delivery::mainThread, renew);
    center.addObserver(qhEditorSettingsChanged, &m_observer, Delivery::mainThread, renew);
    center.addObserver(QStringLiteral("QHShowMarkdownChanged"), &m_observer, Delivery::mainThread, renew);
}

macOSMarkupRenderer::~macOSMarkupRenderer() = default;

void macOSMarkupRenderer::setZenMode(bool on)
{
    // The flag has to be set before refresh(), since building the snapshot reads it. The other two
    // setters keep the same order.
    m_zenMode = on;
    refresh();
}

void macOSMarkupRenderer::setAllowsRelativeLinks(bool on)
{
    m_allowsRelativeLinks = on;
    refresh();
}

void macOSMarkupRenderer::setExternalDocument(bool external)
{
    m_isExternalDocument = external;
    refresh();
}

void macOSMarkupRenderer::refresh()
{
    // Built before the lock is taken, so that a thread asking for the snapshot waits only for the
    // pointer exchange and not for font measuring.
    std::shared_ptr<const Snapshot> fresh = takeSnapshot();
    const std::lock_guard guard(m_lock);
    // Kept, so that a theme() reference handed out before stays valid.
    if (m_snapshot)
        m_retired.push_back(std::move(m_snapshot));
    m_snapshot = std::move(fresh);
}

// Returns a counted copy of the pointer. The lock covers just the copy; afterwards the caller's
// snapshot stays alive even if refresh() replaces it.
std::shared_ptr<const macOSMarkupRenderer::Snapshot> macOSMarkupRenderer::snapshot() const
{
    const std::lock_guard guard(m_lock);
    return m_snapshot;
}

QHBatchRenderer::Configuration macOSMarkupRenderer::batchConfiguration() const
{
    const QHEditorSettings &settings = QHEditorSettings::shared();
    const QHTheme &theme = QHTheme::shared();
    const QFont body = m_theme.bodyFont();
    const qreal size = sizeOf(body);
    const Metrics metrics = Metrics::measure(body);
    const bool hides = QHHiddenMarkdown::hides(m_isExternalDocument);

    // Focus mode shows up below as a choice between two colours: headings drop to the body colour,
    // while links, delimiters and highlights fade.
    QHBatchRenderer::Configuration c;
    c.bodyFont = body;
    c.boldFont = m_theme.boldFont();
    c.italicFont = m_theme.italicFont();
    // Derived from the bold font, so a distinct bold family carries over to bold italic.
    c.boldItalicFont = c.boldFont;
    c.boldItalicFont.setItalic(true);
    c.codeFont = settings.codeFont();
    c.boldCodeFont = c.codeFont;
    c.boldCodeFont.setBold(true);
    c.taskFont = systemFont(std::round(size * 1.1));
    for (int level = 1; level <= 6; ++level)
        c.headingFonts.append(settings.headingFont(level, body));
    c.commentFont = settings.commentFont();
    c.bodyColor = theme.bodyText();
    c.codeColorsAreDark = QHMacThemeNames::isDark(theme.name());
    c.headingColor = m_zenMode ? theme.bodyText() : theme.headingText();
    c.lightTextColor = theme.lightText();
    c.doneTaskColor = theme.lightText();
    c.linkColor = m_zenMode ? withAlpha(theme.linkText(), QHZenStyle::linkAlpha()) : theme.linkText();
    c.tagColor = theme.tagText();
    c.accentColor = theme.accentText();
    const QColor highlight = theme.highlightBackground();
    // Scales the highlight's own alpha, as withAlpha() would otherwise overwrite it: a highlight
    // at 0.5 with a link alpha of 0.6 would end at 0.3.
    c.highlightBgColor = m_zenMode ? withAlpha(highlight, QHZenStyle::linkAlpha() * highlight.alphaF()) : highlight;
    c.codeBlockBgColor = theme.codeBlockBackground();
    c.delimiterColor = m_zenMode ? withAlpha(theme.delimiterColor(), QHZenStyle::urlAlpha()) : theme.delimiterColor();
    // Outside focus mode this field keeps the configuration's default.
    if (m_zenMode)
        c.urlValueColor = withAlpha(theme.delimiterColor(), QHZenStyle::affordanceAlpha());
    for (int level = 1; level <= 6; ++level)
        c.headingLevelColors.append(m_zenMode ? theme.bodyText() : theme.headingColor(level));
    c.admonitionNoteColor = theme.admonitionNote();
    c.admonitionTipColor = theme.admonitionTip();
    c.admonitionImportantColor = theme.admonitionImportant();
    c.admonitionWarningColor = theme.admonitionWarning();
    c.admonitionCautionColor = theme.admonitionCaution();
    // Marker widths are rounded up to whole units, as styleFrom() does, so the offsets here and
    // the paragraph style agree for the same font.
    c.unorderedOffset = std::ceil(metrics.bullet);
    c.blockQuoteOffset = std::ceil(metrics.quote);
    // With Markdown hidden a drawn box replaces the typed marker, so open and done tasks hang
    // equally; with it shown, each follows the width of its own characters.
    c.taskOffset = hides ? drawnTaskWidth(size, metrics.space) : std::ceil(metrics.openTask);
    c.doneTaskOffset = hides ? drawnTaskWidth(size, metrics.space) : std::ceil(metrics.doneTask);
    c.spaceWidth = std::ceil(metrics.space);
    c.lineSpacing = settings.lineSpacing();
    c.paragraphSpacing = settings.paragraphSpacing();
    c.strikethroughTasks = settings.strikethroughDoneTasks();
    c.coloredHeadings = settings.coloredHeadings();
    c.codeBlockIndent = kCodeBlockIndent;
    c.tabWidth = kTabWidth;
    c.cursorPointer = QVariant::fromValue(Qt::PointingHandCursor);
    // Footnote marks scale with the body: at size 14 the font is 9.8 rounded to 10, raised by 4.2.
    c.footnoteFont = systemFont(std::round(size * 0.7));
    c.footnoteBaselineOffset = size * 0.3;
    c.allowsRelativeLinks = m_allowsRelativeLinks;
    c.hidesQuoteMarks = hides;
    return c;
}

// Reads settings, theme and this renderer's mode flags, so they must be up to date before the
// call. The result is filled in while mutable and becomes const on return.
std::shared_ptr<const macOSMarkupRenderer::Snapshot> macOSMarkupRenderer::takeSnapshot() const
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->themeValues = m_theme.values();
    snapshot->renderer = std::make_unique<QHBatchRenderer>(batchConfiguration(), QHBatchRenderer::Dialect::editor);
    snapshot->baseFont = m_theme.bodyFont();
    snapshot->metrics = Metrics::measure(snapshot->baseFont);
    snapshot->tabStops = snapshot->renderer->tabStops();
    snapshot->lineSpacing = QHEditorSettings::shared().lineSpacing();
    snapshot->paragraphSpacing = QHEditorSettings::shared().paragraphSpacing();
    snapshot->hidesMarkdown = QHHiddenMarkdown::hides(m_isExternalDocument);
    return snapshot;
}

const QHRenderTheme &macOSMarkupRenderer::theme() const
{
    // The snapshot a reader holds lives as long as this renderer keeps it or a newer one; the
    // values are only read on the main thread, where snapshots are replaced.
    return snapshot()->themeValues;
}

QHAttributedString macOSMarkupRenderer::render(
    const QString &text, const ParagraphType &paragraphType, int tabLevel) const
{
    return render(text, paragraphType, tabLevel, QHRenderContext::defaultContext()).toAttributedString();
}

namespace {

// The hanging indents of a paragraph, from widths measured in the paragraph's font.
QHParagraphStyle styleFrom(const macOSMarkupRenderer::Metrics &m, int tabLevel, const ParagraphType &type,
    int quoteLevel, bool hides, const QList<QHTextTab> &tabStops, qreal lineSpacing, qreal paragraphSpacing)
{
    qreal first = 0;
    qreal hanging = 0;
    switch (type.kind) {
    case ParagraphType::Case::ordered:
        // Space and number are rounded up separately, so the sum can exceed the rounded total by
        // one unit.
        hanging = std::ceil(m.space) + std::ceil(m.numberWidth(type.payload));
        break;
    case ParagraphType::Case::unordered:
        hanging = std::ceil(m.bullet);
        break;
    case ParagraphType::Case::blockQuote: {
        // With a quote width of 12 and level 3, hidden marks shift the whole paragraph by 24, one
        // step fewer than the level; visible marks leave the first line at 0 and hang wrapped
        // lines at 36. A level of 0 counts as 1.
        const qreal w = std::ceil(m.quote);
        const int levels = std::max(quoteLevel, 1);
        if (hides)
            first = w * (levels - 1);
        else
            hanging = w * levels;
        break;
    }
    case ParagraphType::Case::task:
    case ParagraphType::Case::inProgressTask:
        // In-progress tasks share the open marker's width, and cancelled tasks share the done
        // marker's.
        hanging = hides ? drawnTaskWidth(m.fontSize, m.space) : std::ceil(m.openTask);
        break;
    case ParagraphType::Case::doneTask:
    case ParagraphType::Case::cancelledTask:
        hanging = hides ? drawnTaskWidth(m.fontSize, m.space) : std::ceil(m.doneTask);
        break;
    default:
        break;
    }
    QHParagraphStyle style;
    style.firstLineHeadIndent = first;
    // Only wrapped lines get the tab levels added, as the first line is moved by its own tab
    // characters. A bullet of width 11 at tab level 2 gives 2 * 28 + 11 = 67.
    style.headIndent = tabLevel * kTabWidth + hanging + first;
    style.tabStops = tabStops;
    // Half the setting is used here, whereas the batch configuration receives the full value.
    style.lineSpacing = lineSpacing * 0.5;
    style.paragraphSpacing = paragraphSpacing;
    style.lineBreakMode = QHParagraphStyle::LineBreakMode::byWordWrapping;
    return style;
}

QList<QHTextTab> editorTabStops()
{
    QList<QHTextTab> stops;
    // Starts at 1, so the stops run 28, 56 and so on up to 616, with none at the margin.
    for (int i = 1; i <= kTabStops; ++i)
        stops.append({ QHTextTab::Alignment::left, kTabWidth * i });
    return stops;
}

} // namespace

QHMutableAttributedString macOSMarkupRenderer::render(
    const QString &text, const ParagraphType &paragraphType, int tabLevel, const QHRenderContext &context) const
{
    // Held for the whole call, so the text and its indents come from the same settings even if
    // refresh() runs meanwhile.
    const std::shared_ptr<const Snapshot> s = snapshot();
    QHMutableAttributedString result = s->renderer->render(text, paragraphType, tabLevel, context);
    // An empty result has no range to carry a paragraph style.
    if (result.length() == 0)
        return result;
    // Hanging indents measured in the base font: numbers as drawn, not as spaces.
    QHParagraphStyle style = styleFrom(s->metrics, tabLevel, paragraphType, context.quoteLevel, s->hidesMarkdown,
        s->tabStops, s->lineSpacing, s->paragraphSpacing);
    // Both indents move by the same amount, which shifts the block right without changing how far
    // wrapped lines hang.
    if (context.isInsideCodeBlock) {
        style.firstLineHeadIndent += kCodeBlockIndent;
        style.headIndent += kCodeBlockIndent;
    }
    result.addAttribute(A::paragraphStyle(), QVariant::fromValue(style), { 0, result.length() });
    return result;
}

namespace {

// A line's type and quote level, from the token after its indentation.
std::pair<ParagraphType, int> previewLineType(const QString &line)
{
    Lexer lexer(line);
    LToken token = lexer.nextToken();
    // Leading tabs come as a token of their own, so the marker is the token after it.
    if (token.kind == LToken::Kind::tabLevel)
        token = lexer.nextToken();
    switch (token.kind) {
    case LToken::Kind::heading:
        return { ParagraphType::heading(token.number), 0 };
    case LToken::Kind::blockQuote:
    case LToken::Kind::admonition:
        // The depth is the number of ">" characters in the marker token, so a token of ">>" gives
        // level 2.
        return { ParagraphType::blockQuote(), int(token.text.count(u'>')) };
    case LToken::Kind::unordered:
        return { ParagraphType::unordered(), 0 };
    case LToken::Kind::ordered:
        return { ParagraphType::ordered(token.number), 0 };
    case LToken::Kind::task:
        return { ParagraphType::task(), 0 };
    case LToken::Kind::doneTask:
        return { ParagraphType::doneTask(), 0 };
    case LToken::Kind::inProgressTask:
        return { ParagraphType::inProgressTask(), 0 };
    case LToken::Kind::cancelledTask:
        return { ParagraphType::cancelledTask(), 0 };
    case LToken::Kind::codeBlockFence:
        return { ParagraphType::codeBlockFence(), 0 };
    // Plain text and all other tokens end up here and get no hanging indent from styleFrom().
    default:
        return { ParagraphType::undefined(), 0 };
    }
}

} // namespace

// Each run of equal attributes becomes one insertion. Font, foreground and background are carried
// over; paragraph styles and other attributes are not, so indents do not reach the target
// document.
void macOSMarkupRenderer::insert(QTextCursor &cursor, const QHMutableAttributedString &rendered)
{
    rendered.enumerateAttributes({ 0, rendered.string().size() }, [&](const QVariantMap &attributes, QHRange range, bool &) {
        QTextCharFormat format;
        if (const QVariant font = attributes.value(QHTextAttributes::font()); font.canConvert<QFont>())
            format.setFont(font.value<QFont>());
        if (const QVariant colour = attributes.value(QHTextAttributes::foregroundColor()); colour.canConvert<QColor>())
            format.setForeground(colour.value<QColor>());
        if (const QVariant colour = attributes.value(QHTextAttributes::backgroundColor()); colour.canConvert<QColor>())
            format.setBackground(colour.value<QColor>());
        cursor.insertText(rendered.string().mid(range.location, range.length), format);
    });
}

QHMutableAttributedString macOSMarkupRenderer::renderText(const QString &text, const std::optional<QFont> &font) const
{
    const QHEditorSettings &settings = QHEditorSettings::shared();
    const QHTheme &theme = QHTheme::shared();
    const QFont base = font ? *font : settings.bodyFont();
    // Starts from the editor's configuration and replaces the text fonts and heading colours.
    // Whatever is not replaced, such as code fonts and focus-mode link fading, stays as the editor
    // has it.
    QHBatchRenderer::Configuration c = batchConfiguration();
    c.bodyFont = base;
    c.boldFont = base;
    c.boldFont.setBold(true);
    c.italicFont = base;
    c.italicFont.setItalic(true);
    c.boldItalicFont = c.boldFont;
    c.boldItalicFont.setItalic(true);
    // The lists already hold six entries from batchConfiguration(); appending without clearing
    // would leave the old ones at the front.
    c.headingFonts.clear();
    c.headingLevelColors.clear();
    for (int level = 1; level <= 6; ++level) {
        c.headingFonts.append(settings.headingFont(level, base));
        c.headingLevelColors.append(theme.headingColor(level));
    }
    // Previews keep the heading colours in focus mode.
    c.headingColor = theme.headingText();
    const QHBatchRenderer lines(c, QHBatchRenderer::Dialect::preview);
    const Metrics metrics = Metrics::measure(base);
    const bool hides = QHHiddenMarkdown::hides(m_isExternalDocument);

    QHMutableAttributedString result;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype feed = text.indexOf(u'\n', from);
        // The line keeps its newline, so "a\nb" is cut into "a\n" and "b". The end is always past
        // the start, which guarantees progress, and a final newline adds no empty extra line.
        const qsizetype end = feed < 0 ? text.size() : feed + 1;
        const QString line = text.mid(from, end - from);
        const auto [type, quoteLevel] = previewLineType(line);
        int tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        QHMutableAttributedString styled = lines.render(line, type, tabs, QHRenderContext::defaultContext());
        // The quote level goes in here because the context passed to the line renderer is the
        // default one. Widths come from the preview's font, not the editor's.
        const QHParagraphStyle style = styleFrom(metrics, tabs, type, quoteLevel, hides, editorTabStops(),
            settings.lineSpacing(), settings.paragraphSpacing());
        styled.addAttribute(A::paragraphStyle(), QVariant::fromValue(style), { 0, styled.length() });
        result.append(styled);
        from = end;
    }
    return result;
}

// Does not consult focus mode, unlike the heading colours in batchConfiguration().
QColor macOSMarkupRenderer::headingColor(int level) const
{
    if (QHEditorSettings::shared().coloredHeadings())
        return QHTheme::shared().headingColor(level);
    return QHTheme::shared().headingText();
}

// The match is exact and case-sensitive: "note" or an unknown type gets the accent colour.
QColor macOSMarkupRenderer::admonitionColor(const QString &type) const
{
    const QHTheme &theme = QHTheme::shared();
    if (type == u"NOTE")
        return theme.admonitionNote();
    if (type == u"TIP")
        return theme.admonitionTip();
    if (type == u"IMPORTANT")
        return theme.admonitionImportant();
    if (type == u"WARNING")
        return theme.admonitionWarning();
    if (type == u"CAUTION")
        return theme.admonitionCaution();
    return theme.accentText();
}

// Measures the given font on each call and takes the external flag from its argument, not from
// this renderer's own setting. No code block indent is added; render() does that itself.
QHParagraphStyle macOSMarkupRenderer::paragraphStyle(
    int tabLevel, const ParagraphType &paragraphType, const QFont &font, int quoteLevel, bool isExternalDocument) const
{
    const QHEditorSettings &settings = QHEditorSettings::shared();
    return styleFrom(Metrics::measure(font), tabLevel, paragraphType, quoteLevel,
        QHHiddenMarkdown::hides(isExternalDocument), editorTabStops(), settings.lineSpacing(),
        settings.paragraphSpacing());
}
