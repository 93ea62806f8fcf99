/*
 * Turns a paragraph of Markdown into an attributed string whose characters are the input's own.
 * render() first builds base attributes from the paragraph's type, indent and context; the token
 * pass then walks the lexer's tokens and lays one run after another over the text, and later
 * passes write over that result for fences, heading marks, table pipes, bare addresses and
 * comments. The order of those passes decides which colour or font wins where two of them touch
 * the same characters. The dialect chosen at construction decides how much is added, with the
 * preview leaving off most of the extra keys and passes. Derived fonts, colours and tab stops are
 * computed once in the constructor, so render() just reads the renderer and renderParallel() can
 * share one between threads.
 */
#include "QHBatchRenderer.h"

#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/QHLineSeparators.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/Rendering/QHAutolinkDetector.h"
#include "QHCore/Rendering/QHCodeHighlighter.h"
#include "QHCore/Rendering/QHHiddenMarkdown.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHCore/Rendering/QHZenStyle.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUnicode.h"
#include "QHPlatform/QHUserDefaults.h"
#include "QHPlatform/QHUuidText.h"

#include <QThread>
#include <QThreadPool>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace A = QHTextAttributes;
namespace K = QHInlineKeys;
using Kind = LToken::Kind;

namespace {

// The constructor puts this many left stops at multiples of the tab width: with a width of 20 they
// run from 20 to 440.
constexpr int kTabStopCount = 22;

QFont italicVariant(const QFont &font)
{
    QFont italic = font;
    italic.setItalic(true);
    return italic;
}

// A QFont is sized in points or in pixels, and the getter of the unit not in use gives -1, so the
// branch keeps the unit the font came with. Pixel sizes are whole and must be above zero: 15
// pixels at a factor of 0.5 gives 7.5, which rounds to 8, and a tiny result is held at 1.
QFont scaledFont(const QFont &font, qreal factor)
{
    QFont scaled = font;
    if (font.pointSizeF() > 0)
        scaled.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        scaled.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    return scaled;
}

// Replaces the alpha instead of multiplying it, so a colour that was already translucent gets
// exactly the new value. An invalid colour comes back as it was, so "not set" stays recognisable.
QColor withAlpha(const QColor &color, qreal alpha)
{
    if (!color.isValid())
        return color;
    QColor changed = color;
    changed.setAlphaF(float(alpha));
    return changed;
}

// The address of the note a wiki link names, with the heading it lands on when it names one.
QUrl noteLink(const QHWikiLink &link)
{
    QUrl url;
    url.setScheme(QStringLiteral("quillhive"));
    url.setHost(QStringLiteral("open"));
    QUrlQuery query;
    // A name that parses as a UUID is sent as "uuid", any other as "title". For a target Plan with
    // the heading Goals the query is title=Plan&heading=Goals.
    const QString &name = link.target;
    query.addQueryItem(QHUuidText::parse(name) ? QStringLiteral("uuid") : QStringLiteral("title"), name);
    if (!link.heading.isEmpty())
        query.addQueryItem(QStringLiteral("heading"), link.heading);
    url.setQuery(query);
    return url;
}

// Within a definition the link goes to the "footnoteref" host, elsewhere to "footnote". The slash
// before the label is needed because a QUrl with a host is valid only when its path is empty or
// starts with one.
QUrl footnoteLink(const QString &label, bool inDefinition)
{
    QUrl url;
    url.setScheme(QStringLiteral("quillhive"));
    url.setHost(inDefinition ? QStringLiteral("footnoteref") : QStringLiteral("footnote"));
    url.setPath(u'/' + label);
    return url;
}

// A link target as an address; none when it does not parse as one.
std::optional<QUrl> urlFrom(const QString &text)
{
    // Strict mode refuses text with characters that may not stand raw in an address, such as a
    // space, where the default mode would quietly repair them.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    return url;
}

// Tells applyAutolinks() that characters are already spoken for. The keys are the ones the token
// pass puts on link text, link targets, wiki links, pictures and inline code, so a new link-like
// token needs its key in this list too.
bool carriesLinkAttribute(const QVariantMap &attributes)
{
    for (const QString &key : { A::link(), K::qhURL(), K::qhBacklink(), K::qhImage(), K::qhInlineCode() }) {
        if (attributes.contains(key))
            return true;
    }
    return false;
}

// Adds the attributes over range, when it holds any characters.
void addAll(QHMutableAttributedString &string, const QVariantMap &attributes, QHRange range)
{
    if (range.length > 0)
        string.addAttributes(attributes, range);
}

} // namespace

// The token pass: walks the lexer's tokens, keeps the running emphasis, link, image and done
// state, and gives every token's characters their attributes. Characters come from the text
// itself, never from the tokens' text forms, so a form the lexer writes differently (spaces
// for indentation, "X" in a task box, a carriage return) keeps its characters.
class QHParagraphTokenPass {
public:
    // Keeps references to the renderer, its configuration and the text, so all must outlive the
    // pass. headingFont must be a valid index into headingFonts; the italic list has the same
    // length and order, so one index serves both.
    QHParagraphTokenPass(const QHBatchRenderer &renderer, const QString &text, const ParagraphType &type,
        const QVariantMap &base, std::optional<qsizetype> headingFont)
        : m_r(renderer)
        , m_c(renderer.m_config)
        , m_text(text)
        , m_type(type)
        , m_cur(base)
        , m_baseFont(base.value(A::font()))
        , m_editor(renderer.m_dialect != QHBatchRenderer::Dialect::batch)
        , m_preview(renderer.m_dialect == QHBatchRenderer::Dialect::preview)
    {
        if (headingFont) {
            m_headingFont = m_c.headingFonts[*headingFont];
            m_headingItalicFont = m_r.m_headingItalicFonts[*headingFont];
        }
    }

    // Gives the finished string. It consumes m_runs and moves m_units to the end, so one object is
    // good for one call.
    QHMutableAttributedString run()
    {
        Lexer lexer(m_text);
        qsizetype scalars = 0;
        for (;;) {
            const LToken token = lexer.nextToken();
            const qsizetype from = m_units;
            // The lexer counts its position in code points while the runs need UTF-16 units. The
            // difference between two positions is the length of the token in code points, and
            // m_units is moved on by that many.
            advanceScalars(lexer.position() - scalars);
            scalars = lexer.position();
            if (token.kind == Kind::end) {
                appendWhole(from, m_units, m_cur);
                break;
            }
            style(token, { from, m_units - from });
        }
        // Whatever the lexer left (it leaves nothing) keeps the running attributes.
        appendWhole(m_units, m_text.size(), m_cur);

        // The runs have to become a string before m_later can be applied, since those attributes
        // are merged into characters already laid and replace equal keys there.
        QHMutableAttributedString result(QHAttributedString(m_text, std::move(m_runs)));
        for (const auto &[range, attributes] : m_later)
            addAll(result, attributes, range);
        return result;
    }

private:
    // A stretch of a token's text form, measured in UTF-16 units. The pieces of a token are listed
    // from left to right.
    struct Piece {
        qsizetype length;
        QVariantMap attributes;
    };

    // A surrogate pair counts as one code point and two units: for "a", an emoji outside the basic
    // plane and "b", a count of 2 moves m_units from 0 to 3. A lone surrogate counts as one unit,
    // and the walk stops at the end of the text even when count is larger.
    void advanceScalars(qsizetype count)
    {
        for (; count > 0 && m_units < m_text.size(); --count) {
            const bool pair = m_text[m_units].isHighSurrogate() && m_units + 1 < m_text.size()
                && m_text[m_units + 1].isLowSurrogate();
            m_units += pair ? 2 : 1;
        }
    }

    // Empty ranges are dropped. Callers come in text order and each token covers its own range
    // once, which keeps the runs sorted, without gaps or overlaps.
    void appendWhole(qsizetype from, qsizetype to, const QVariantMap &attributes)
    {
        if (to > from)
            m_runs.append({ { from, to - from }, attributes });
    }

    // The pieces of a token laid over its characters; where the characters differ from the
    // token's text form in length, the whole token takes the attributes of its main piece.
    void lay(QHRange source, const QList<Piece> &pieces, qsizetype mainPiece)
    {
        const qsizetype total = std::accumulate(
            pieces.begin(), pieces.end(), qsizetype(0), [](qsizetype sum, const Piece &p) { return sum + p.length; });
        // For "[docs]" the pieces 1 + 4 + 1 match the 6 characters, so each gets its own
        // attributes. With any other total the piece borders cannot be trusted to fall on the
        // right characters, and a single run over the whole source keeps the coverage complete.
        if (total != source.length) {
            appendWhole(source.location, source.end(), pieces[mainPiece].attributes);
            return;
        }
        qsizetype at = source.location;
        for (const Piece &piece : pieces) {
            appendWhole(at, at + piece.length, piece.attributes);
            at += piece.length;
        }
    }

    // The common path: one piece, struck through after a done task's box.
    void common(QHRange source, QVariantMap attributes)
    {
        // The map was passed by value, so the strike goes on this token alone and m_cur stays free
        // of it. It replaces the style 0 that the base attributes start with.
        if (m_done && m_c.strikethroughTasks) {
            attributes.insert(A::strikethroughStyle(), 1);
            attributes.insert(A::strikethroughColor(), m_c.doneTaskColor);
        }
        appendWhole(source.location, source.end(), attributes);
    }

    // Works on a copy of the running attributes: a token's own colour or key ends with the token,
    // while open emphasis and highlights still show through.
    QVariantMap with(std::initializer_list<std::pair<QString, QVariant>> changes) const
    {
        QVariantMap attributes = m_cur;
        for (const auto &[key, value] : changes)
            attributes.insert(key, value);
        return attributes;
    }

    QVariantMap delimiter() const { return with({ { A::foregroundColor(), m_c.delimiterColor } }); }

    void addLinkAttributes(QVariantMap &attributes) const
    {
        attributes.insert(A::foregroundColor(), m_c.linkColor);
        if (m_c.cursorPointer.isValid())
            attributes.insert(A::cursor(), m_c.cursorPointer);
    }

    // The font for the current bold and italic depths, so callers must change the depth first.
    // Editor and preview add the traits to a font, which for the editor is the paragraph's own and
    // for the preview the body font. The batch dialect picks from ready-made fonts: in a heading,
    // bold changes nothing and italic selects the italic heading font.
    QVariant fontForDepths() const
    {
        if (m_editor) {
            QFont font = m_baseFont.isValid() && !m_preview ? m_baseFont.value<QFont>() : m_c.bodyFont;
            if (m_bold > 0)
                font.setBold(true);
            if (m_italic > 0)
                font.setItalic(true);
            return font;
        }
        if (m_headingFont)
            return m_italic > 0 ? *m_headingItalicFont : *m_headingFont;
        if (m_bold > 0 && m_italic > 0)
            return m_c.boldItalicFont;
        if (m_bold > 0)
            return m_c.boldFont;
        if (m_italic > 0)
            return m_c.italicFont;
        // The paragraph's own font: the body font, or the code font of a table row, which a
        // closed span must not leave in the body font.
        return m_baseFont;
    }

    QColor admonitionColor(const QString &type) const
    {
        // Compared in upper case, so "note" and "NOTE" get the same colour. An unknown type falls
        // through to the accent colour.
        const QString upper = type.toUpper();
        if (upper == QLatin1String("NOTE"))
            return m_c.admonitionNoteColor;
        if (upper == QLatin1String("TIP"))
            return m_c.admonitionTipColor;
        if (upper == QLatin1String("IMPORTANT"))
            return m_c.admonitionImportantColor;
        if (upper == QLatin1String("WARNING"))
            return m_c.admonitionWarningColor;
        if (upper == QLatin1String("CAUTION"))
            return m_c.admonitionCautionColor;
        return m_c.accentColor;
    }

    void style(const LToken &token, QHRange source)
    {
        // Link text waits for a target only while nothing else comes between: any token other than
        // a bracket or a URL drops it, so a later URL cannot claim it.
        if (token.kind != Kind::bracket && token.kind != Kind::url)
            m_pendingLink.reset();
        // Read and cleared before the switch, so the flag reaches just the token directly after
        // the image marker. The image case sets it again for the token that follows.
        const bool imagePending = m_imagePending;
        m_imagePending = false;

        switch (token.kind) {
        case Kind::eol:
            // Goes round common() so that the preview does not strike the line end of a done task.
            if (m_preview) {
                appendWhole(source.location, source.end(), m_cur);
                break;
            }
            common(source, m_cur);
            break;
        case Kind::tabLevel:
        case Kind::string:
        case Kind::heading:
        case Kind::codeBlockFence:
        case Kind::end:
        case Kind::ignore:
            common(source, m_cur);
            break;
        case Kind::tag:
            // In a heading a tag looks like the text around it and gets no key. Elsewhere the
            // preview adds the colour alone, the editor also stores the tag's text, and the batch
            // dialect turns spell checking off as well.
            if (m_type.isHeading())
                common(source, m_cur);
            else if (m_preview)
                common(source, with({ { A::foregroundColor(), m_c.tagColor } }));
            else if (m_editor)
                common(source, with({ { K::qhTag(), token.text }, { A::foregroundColor(), m_c.tagColor } }));
            else
                common(source,
                    with({ { K::qhTag(), token.text }, { A::foregroundColor(), m_c.tagColor },
                        { A::spellCheckerIdentifier(), A::spellCheckingDisabled() } }));
            break;
        case Kind::blockQuote:
        case Kind::unordered:
        case Kind::ordered:
            common(source, with({ { A::foregroundColor(), m_c.lightTextColor } }));
            break;
        case Kind::admonition:
            common(source,
                with({ { A::foregroundColor(), admonitionColor(token.value) },
                    { A::font(), m_editor ? m_c.boldFont : m_c.boldCodeFont }, { K::qhAdmonition(), true } }));
            break;
        case Kind::dateRef:
            if (m_preview) {
                common(source, with({ { A::foregroundColor(), m_c.accentColor } }));
                break;
            }
            common(source, with({ { K::qhDateRef(), token.text }, { A::foregroundColor(), m_c.accentColor } }));
            break;
        case Kind::inlineCode:
            if (m_preview) {
                common(source, with({ { A::font(), m_c.codeFont }, { A::backgroundColor(), m_c.codeBlockBgColor } }));
                break;
            }
            // The inline code key also matters later: it makes applyAutolinks() leave an address
            // inside the code alone.
            common(source,
                with({ { A::font(), m_c.codeFont }, { A::backgroundColor(), m_c.codeBlockBgColor },
                    { K::qhInlineCode(), true }, { A::spellCheckerIdentifier(), A::spellCheckingDisabled() } }));
            break;
        case Kind::taskMeta:
            // Name and value are stored as one string, so a text of "due" with the value "friday"
            // becomes "due:friday".
            common(source,
                with(
                    { { K::qhTaskMeta(), token.text + u':' + token.value }, { A::foregroundColor(), m_c.doneTaskColor },
                        { A::spellCheckerIdentifier(), A::spellCheckingDisabled() } }));
            break;
        case Kind::htmlComment: {
            QVariantMap comment = with({ { A::foregroundColor(), m_r.m_commentColor },
                { A::spellCheckerIdentifier(), A::spellCheckingDisabled() } });
            if (m_editor)
                comment.insert(A::font(), m_c.commentFont);
            common(source, comment);
            break;
        }
        case Kind::task:
        case Kind::inProgressTask:
            common(source, with({ { A::font(), m_c.taskFont }, { A::foregroundColor(), m_c.lightTextColor } }));
            break;
        case Kind::doneTask:
        case Kind::cancelledTask:
            common(source, with({ { A::font(), m_c.taskFont }, { A::foregroundColor(), m_c.doneTaskColor } }));
            // Set after the box has been laid, so the box itself is not struck through. Nothing
            // resets it, so it holds for the rest of the paragraph.
            m_done = true;
            break;
        case Kind::image:
            if (m_editor)
                common(source,
                    with({ { A::foregroundColor(), m_c.delimiterColor },
                        { A::spellCheckerIdentifier(), A::spellCheckingDisabled() } }));
            else
                common(source, delimiter());
            m_imagePending = true;
            break;
        case Kind::bracket:
            lay(source, { { 1, delimiter() }, { token.text.size(), m_cur }, { 1, delimiter() } }, 1);
            // The range of the text between the brackets, in the whole string: a bracket token at
            // 10 with the text "docs" gives location 11 and length 4. linkTarget() uses it if a
            // URL comes next.
            m_pendingLink = QHRange { source.location + 1, token.text.size() };
            break;
        case Kind::url:
            linkTarget(token.text, source, imagePending);
            // One pair of brackets serves one target, so a second URL straight after finds nothing
            // waiting.
            m_pendingLink.reset();
            break;
        case Kind::backLink: {
            // What the link shows is its name; "Target|" before an alias is syntax, like the brackets.
            const QHWikiLink link = QHWikiLink::parse(token.text);
            QVariantMap syntax = delimiter();
            QVariantMap name;
            if (m_preview) {
                name = with({ { A::foregroundColor(), m_c.linkColor } });
            } else {
                const QUrl url = noteLink(link);
                name = with({ { K::qhBacklink(), url } });
                addLinkAttributes(name);
                // The backlink key is set whatever the address is like, the clickable link only
                // when it is valid.
                if (url.isValid())
                    name.insert(A::link(), url);
                // The characters around the name carry the note's address too, but no link
                // attribute. The key is enough to keep applyAutolinks() from linking an address
                // that overlaps them.
                syntax.insert(K::qhBacklink(), url);
            }
            // For a text of "Plan|my plan" with the shown range at 5 and 7 long, the pieces are 2,
            // 5, 7 and 2, together the 16 characters with the brackets. Without an alias the piece
            // before the name is left out.
            QList<Piece> pieces { { 2, delimiter() } };
            if (link.shownRange.location > 0)
                pieces.append({ link.shownRange.location, syntax });
            pieces.append({ link.shownRange.length, name });
            // Taken right after the name is appended, because its index is 1 or 2 depending on
            // whether syntax stands before it. lay() falls back to this piece when the lengths
            // disagree.
            const qsizetype mainPiece = pieces.size() - 1;
            if (const qsizetype after = token.text.size() - link.shownRange.end(); after > 0)
                pieces.append({ after, syntax });
            pieces.append({ 2, delimiter() });
            lay(source, pieces, mainPiece);
            break;
        }
        case Kind::footnoteRef: {
            // Inside a definition the reference leads back to where the note is used. The preview
            // does not make that distinction and links as in ordinary text.
            const QUrl url
                = footnoteLink(token.text, !m_preview && m_type.kind == ParagraphType::Case::footnoteDefinition);
            QVariantMap label
                = with({ { A::font(), m_c.footnoteFont }, { A::baselineOffset(), m_c.footnoteBaselineOffset } });
            addLinkAttributes(label);
            if (url.isValid())
                label.insert(A::link(), url);
            const QVariantMap marks = with({ { A::foregroundColor(), m_c.delimiterColor },
                { A::font(), m_c.footnoteFont }, { A::baselineOffset(), m_c.footnoteBaselineOffset } });
            // Two characters of mark, the label, and one closing mark: "[^1]" is 2 + 1 + 1. The
            // marks share the label's small font and offset so that the group sits on one line.
            lay(source, { { 2, marks }, { token.text.size(), label }, { 1, marks } }, 1);
            break;
        }
        case Kind::leftEmphasis:
            // The depth goes up and the font changes before the marker is laid, so the opening
            // marker already has the font of its span.
            ++m_italic;
            m_cur.insert(A::font(), fontForDepths());
            common(source, marker(K::beginItalic()));
            break;
        case Kind::rightEmphasis:
            // The reverse order of the opening: the marker is laid first and so still has the
            // span's font, then the depth drops. A closer without an opener leaves the depth at 0.
            common(source, marker(K::endItalic()));
            m_italic = std::max(0, m_italic - 1);
            m_cur.insert(A::font(), fontForDepths());
            break;
        case Kind::leftBold:
            ++m_bold;
            m_cur.insert(A::font(), fontForDepths());
            common(source, marker(K::beginBold()));
            break;
        case Kind::rightBold:
            common(source, marker(K::endBold()));
            m_bold = std::max(0, m_bold - 1);
            m_cur.insert(A::font(), fontForDepths());
            break;
        case Kind::leftHighlight:
        case Kind::legacyLeftHighlight:
            // Both highlight forms share one depth and one colour, and only the marker keys
            // differ, so either form of closer ends the last one opened.
            ++m_highlight;
            m_cur.insert(A::backgroundColor(), m_c.highlightBgColor);
            common(source, marker(token.kind == Kind::leftHighlight ? K::beginHighlight() : K::beginLegacyHighlight()));
            break;
        case Kind::rightHighlight:
        case Kind::legacyRightHighlight:
            common(source, marker(token.kind == Kind::rightHighlight ? K::endHighlight() : K::endLegacyHighlight()));
            close(m_highlight, A::backgroundColor());
            break;
        case Kind::leftStrikethrough:
            ++m_strike;
            m_cur.insert(A::strikethroughStyle(), 1);
            common(source, marker(K::beginStrikethrough()));
            break;
        case Kind::rightStrikethrough:
            common(source, marker(K::endStrikethrough()));
            close(m_strike, A::strikethroughStyle());
            break;
        }
    }

    QVariantMap marker(const QString &key) const
    {
        return with({ { A::foregroundColor(), m_c.delimiterColor }, { key, true } });
    }

    // A closing highlight or strikethrough: the last one open takes its attribute away.
    void close(int &depth, const QString &key)
    {
        // At a depth of 2 one closer leaves the attribute on and the depth at 1; at 1, or at 0 for
        // a stray closer, the key goes. It is removed outright, so it must not be one whose
        // earlier value has to come back.
        if (depth <= 1) {
            m_cur.remove(key);
            depth = 0;
        } else {
            --depth;
        }
    }

    void linkTarget(const QString &target, QHRange source, bool afterImage)
    {
        // A picture's target takes the link look and the picture key itself, and returns before
        // the code that would turn waiting bracket text into a link.
        if (afterImage) {
            QVariantMap image = with({ { K::qhImage(), target } });
            addLinkAttributes(image);
            if (m_editor)
                image.insert(A::spellCheckerIdentifier(), A::spellCheckingDisabled());
            lay(source, { { 1, delimiter() }, { target.size(), image }, { 1, delimiter() } }, 1);
            return;
        }
        const bool isLink
            = QHLinkText::isValidURL(target) || (m_c.allowsRelativeLinks && QHLinkText::isRelativeLink(target));
        // The waiting text must lie wholly before this target, since its attributes are added to
        // characters already laid. A target that is neither a valid URL nor an allowed relative
        // link leaves the text plain but is still coloured as a target below.
        if (isLink && m_pendingLink && m_pendingLink->end() <= source.location) {
            if (const std::optional<QUrl> url = urlFrom(target)) {
                // Starts from an empty map, not from m_cur: this is merged over the text's runs
                // later, and a font or highlight in it would overwrite what those characters
                // already have.
                QVariantMap link { { A::link(), *url } };
                addLinkAttributes(link);
                // An address that opens a note by UUID or title also gets the backlink key, as a
                // wiki link does, with its "id" renamed to "uuid".
                if (const std::optional<QUrl> note = QHBatchRenderer::noteLinkComponents(*url))
                    link.insert(K::qhBacklink(), *note);
                m_later.append({ *m_pendingLink, link });
            }
        }
        // The key goes on the target even when it is no usable link, which also keeps
        // applyAutolinks() from linking it again. Without a colour of its own the target looks
        // like the delimiters.
        const QVariantMap value = with(
            { { A::foregroundColor(), m_c.urlValueColor.value_or(m_c.delimiterColor) }, { K::qhURL(), target } });
        lay(source, { { 1, delimiter() }, { target.size(), value }, { 1, delimiter() } }, 1);
    }

    const QHBatchRenderer &m_r;
    const QHBatchRenderer::Configuration &m_c;
    const QString &m_text;
    const ParagraphType m_type;
    // The attributes of plain text at this point. Opening and closing tokens change it; everything
    // else goes through a copy from with().
    QVariantMap m_cur;
    const QVariant m_baseFont;
    std::optional<QFont> m_headingFont;
    std::optional<QFont> m_headingItalicFont;
    // True for the preview as well as the editor, in other words for all but the batch dialect.
    // Where the two differ, m_preview has to be tested first or in addition.
    const bool m_editor;
    const bool m_preview;
    int m_bold = 0;
    int m_italic = 0;
    int m_highlight = 0;
    int m_strike = 0;
    bool m_done = false;
    std::optional<QHRange> m_pendingLink;
    bool m_imagePending = false;

    // Where the next token starts, in UTF-16 units of m_text.
    qsizetype m_units = 0;
    QList<QHAttributedString::Run> m_runs;
    // Attributes that a later token adds to characters already laid (a link's text).
    QList<std::pair<QHRange, QVariantMap>> m_later;
};

QHBatchRenderer::QHBatchRenderer(Configuration configuration, Dialect dialect)
    : m_config(std::move(configuration))
    , m_dialect(dialect)
{
    for (int i = 1; i <= kTabStopCount; ++i)
        m_tabStops.append({ QHTextTab::Alignment::left, m_config.tabWidth * i });
    // Both lists get one entry per heading font, in the same order, so an index from
    // headingFontIndex() is valid in all three. The dim level colours follow headingLevelColors in
    // the same way.
    for (const QFont &font : std::as_const(m_config.headingFonts)) {
        m_headingItalicFonts.append(italicVariant(font));
        m_headingMarkerFonts.append(scaledFont(font, QHHeadingMarkerStyle::sizeRatio));
    }
    m_bodyMarkerFont = scaledFont(m_config.bodyFont, QHHeadingMarkerStyle::sizeRatio);
    m_dimHeadingColor = withAlpha(m_config.headingColor, QHHeadingMarkerStyle::dimAlpha);
    for (const QColor &color : std::as_const(m_config.headingLevelColors))
        m_dimHeadingLevelColors.append(withAlpha(color, QHHeadingMarkerStyle::dimAlpha));
    m_commentColor = withAlpha(m_config.bodyColor, 0.5);
}

QString QHBatchRenderer::spellCheckKey()
{
    return A::spellCheckerIdentifier();
}

QString QHBatchRenderer::cursorKey()
{
    return A::cursor();
}

// firstLineHeadIndent places the first line, and headIndent the lines it wraps to. A type without
// a case gets no extra indent beyond its tabs.
QHParagraphStyle QHBatchRenderer::paragraphStyle(int tabLevel, const ParagraphType &type, int quoteLevel) const
{
    qreal wrap = 0;
    qreal firstLine = 0;
    switch (type.kind) {
    case ParagraphType::Case::ordered: {
        // The indent grows with the printed number: for 12 and a space width of 3.5 it is 3.5 +
        // ceil(3.5 * 3), which is 14.5.
        const qsizetype digits = QString::number(type.payload).size();
        wrap = m_config.spaceWidth + std::ceil(m_config.spaceWidth * qreal(digits + 1));
        break;
    }
    case ParagraphType::Case::unordered:
        wrap = m_config.unorderedOffset;
        break;
    case ParagraphType::Case::blockQuote:
        // With the marks hidden, the indent alone shows the nesting, so the first line moves too:
        // level 3 at an offset of 10 puts all lines at 20. With the marks shown, the first line
        // stays at 0 and wrapped lines go to 30. A level below 1 counts as 1.
        if (m_config.hidesQuoteMarks)
            firstLine = m_config.blockQuoteOffset * (std::max(quoteLevel, 1) - 1);
        else
            wrap = m_config.blockQuoteOffset * std::max(quoteLevel, 1);
        break;
    case ParagraphType::Case::task:
    case ParagraphType::Case::inProgressTask:
        wrap = m_config.taskOffset;
        break;
    case ParagraphType::Case::doneTask:
    case ParagraphType::Case::cancelledTask:
        wrap = m_config.doneTaskOffset;
        break;
    default:
        break;
    }
    QHParagraphStyle style;
    style.firstLineHeadIndent = firstLine;
    // The tab width is added here but not to the first line, whose own tab characters already push
    // it to the matching tab stop. Two tabs of 20 and a wrap of 15 put the wrapped lines at 55.
    style.headIndent = m_config.tabWidth * tabLevel + wrap + firstLine;
    style.tabStops = m_tabStops;
    style.lineSpacing = m_config.lineSpacing * 0.5;
    style.paragraphSpacing = m_config.paragraphSpacing;
    style.lineBreakMode = QHParagraphStyle::LineBreakMode::byWordWrapping;
    return style;
}

// Levels beyond the list use its last colour: with three colours, level 5 reads index 2. A level
// below 1 or an empty list gives the plain heading colour.
QColor QHBatchRenderer::headingColor(qint64 level) const
{
    if (m_config.coloredHeadings && !m_config.headingLevelColors.isEmpty() && level >= 1)
        return m_config.headingLevelColors[std::min<qint64>(m_config.headingLevelColors.size(), level) - 1];
    return m_config.headingColor;
}

// Clamped to the last font in the same way, so four fonts and level 6 give index 3. None means
// there is no font to pick, and callers stay with the body font or its marker size.
std::optional<qsizetype> QHBatchRenderer::headingFontIndex(qint64 level) const
{
    if (m_config.headingFonts.isEmpty() || level < 1)
        return std::nullopt;
    return std::min<qint64>(m_config.headingFonts.size(), level) - 1;
}

QHMutableAttributedString QHBatchRenderer::render(
    const QString &text, const ParagraphType &paragraphType, int tabLevel, const QHRenderContext &context) const
{
    QHParagraphStyle style = paragraphStyle(tabLevel, paragraphType, context.quoteLevel);

    // Code never reaches the lexer, so Markdown signs in it stay ordinary characters, and none of
    // the passes below run.
    if (context.isInsideCodeBlock) {
        QVariantMap attributes { { A::font(), m_config.codeFont }, { A::foregroundColor(), m_config.bodyColor } };
        // Added to both indents so that wrapped code lines stay level with their first line. With
        // an indent of 0 spell checking is left on as well.
        if (m_config.codeBlockIndent > 0) {
            style.firstLineHeadIndent += m_config.codeBlockIndent;
            style.headIndent += m_config.codeBlockIndent;
            attributes.insert(A::spellCheckerIdentifier(), A::spellCheckingDisabled());
        }
        // The variant holds a copy of the style, so this must come after the indents have been
        // changed.
        attributes.insert(A::paragraphStyle(), QVariant::fromValue(style));
        QHMutableAttributedString code(text, attributes);
        QHCodeHighlighter::colour(code, context.codeLanguage, context.codeLineState, m_config.codeColorsAreDark);
        return code;
    }

    // Everything the token pass starts from. The blocks below replace entries in this map, so the
    // last insert of a key wins.
    QVariantMap base { { A::font(), m_config.bodyFont }, { A::foregroundColor(), m_config.bodyColor },
        { A::paragraphStyle(), QVariant::fromValue(style) }, { A::strikethroughStyle(), 0 } };
    if (m_dialect == Dialect::editor && context.suppressSpellCheck)
        base.insert(A::spellCheckerIdentifier(), A::spellCheckingDisabled());
    std::optional<qsizetype> headingFont;
    switch (paragraphType.kind) {
    case ParagraphType::Case::heading:
        headingFont = headingFontIndex(paragraphType.payload);
        if (headingFont)
            base.insert(A::font(), m_config.headingFonts[*headingFont]);
        base.insert(A::foregroundColor(), headingColor(paragraphType.payload));
        break;
    case ParagraphType::Case::doneTask:
    case ParagraphType::Case::cancelledTask:
        base.insert(A::foregroundColor(), m_config.doneTaskColor);
        break;
    case ParagraphType::Case::codeBlockFence:
        // A previewed fence keeps the line's font; only its info words turn light.
        if (m_dialect == Dialect::preview)
            break;
        base.insert(A::font(), m_config.codeFont);
        base.insert(A::spellCheckerIdentifier(), A::spellCheckingDisabled());
        break;
    case ParagraphType::Case::horizontalRule:
        base.insert(A::font(), m_config.codeFont);
        base.insert(A::foregroundColor(), m_config.doneTaskColor);
        break;
    case ParagraphType::Case::footnoteDefinition:
        base.insert(A::foregroundColor(), m_config.lightTextColor);
        break;
    default:
        break;
    }
    // Comes after the switch on purpose: inside a table the role's font and colour replace those
    // chosen for the paragraph type.
    if (context.isInsideTable) {
        base.insert(A::spellCheckerIdentifier(), A::spellCheckingDisabled());
        switch (context.tableRole) {
        case TableRole::header:
            base.insert(A::font(), m_config.boldCodeFont);
            base.insert(A::foregroundColor(), m_config.headingColor);
            break;
        case TableRole::separator:
            base.insert(A::font(), m_config.codeFont);
            base.insert(A::foregroundColor(), m_config.doneTaskColor);
            break;
        case TableRole::none:
        case TableRole::data:
            base.insert(A::font(), m_config.codeFont);
            base.insert(A::foregroundColor(), m_config.bodyColor);
            break;
        }
    }

    QHMutableAttributedString result
        = QHParagraphTokenPass(*this, text, paragraphType, base, paragraphType.isHeading() ? headingFont : std::nullopt)
              .run();

    // The preview ends here, with no heading marks, table pipes, comment styling or marker tags.
    // It also links bare addresses in table rows, which the path below does not.
    if (m_dialect == Dialect::preview) {
        if (paragraphType.kind == ParagraphType::Case::codeBlockFence)
            styleFenceInfo(result);
        applyAutolinks(result);
        return result;
    }
    if (paragraphType.kind == ParagraphType::Case::codeBlockFence)
        styleFenceInfo(result);
    // Has to follow the token pass, which gave the marks the full heading font and colour.
    if (paragraphType.isHeading())
        styleHeadingMarks(result, paragraphType.payload);
    if (context.isInsideTable)
        styleTablePipes(result);
    else
        applyAutolinks(result);
    // Comes after the autolinks, so the dim colour covers a link within the comment while its link
    // attribute stays.
    if (context.isInsideComment)
        styleComment(result);
    // Dims the whole line, including the info words that styleFenceInfo() has just coloured.
    if (m_dialect == Dialect::editor && context.isUnpairedFence && result.length() > 0)
        result.addAttribute(A::foregroundColor(), m_commentColor, { 0, result.length() });
    // The setting is read on each call, so a change shows at the next render. Tagging comes last,
    // when all other attributes are in place.
    if (!QHUserDefaults::standard().boolForKey(QHHiddenMarkdown::showMarkdownKey()))
        QHHiddenMarkdown::tagMarkers(result, paragraphType, context.isInsideTable, context.isInsideComment);
    return result;
}

// On a fence line that names a language and then more words, the words are light.
void QHBatchRenderer::styleFenceInfo(QHMutableAttributedString &result) const
{
    const QString text = result.string();
    const qsizetype length = text.size();
    if (length < 4)
        return;
    const auto isWhitespace = [&](qsizetype i) { return QHUnicode::isWhitespace(text[i].unicode()); };
    // The first three characters are taken to be the fence. When "js main.c" follows them
    // directly, p stays at 3, q stops at the space at 5, and the range of 7 characters from there,
    // space included, turns light.
    qsizetype p = 3;
    while (p < length && isWhitespace(p))
        ++p;
    // With nothing or a single character left there can be no second word.
    if (p + 1 >= length)
        return;
    qsizetype q = p + 1;
    while (q < length && !isWhitespace(q))
        ++q;
    if (q < length)
        result.addAttribute(A::foregroundColor(), m_config.lightTextColor, { q, length - q });
}

void QHBatchRenderer::styleHeadingMarks(QHMutableAttributedString &result, qint64 level) const
{
    if (result.length() < 1)
        return;
    // The marks and the character after them: level 2 covers the first 3 characters of "## Plan".
    // A line of just "##" is cut to its 2 characters, so the range never passes the end.
    const QHRange marks { 0, std::min<qsizetype>(result.length(), std::max<qint64>(level, 0) + 1) };
    const std::optional<qsizetype> font = headingFontIndex(level);
    QColor color = m_dimHeadingColor;
    if (m_config.coloredHeadings && !m_dimHeadingLevelColors.isEmpty() && level >= 1)
        color = m_dimHeadingLevelColors[std::min<qint64>(m_dimHeadingLevelColors.size(), level) - 1];
    result.addAttributes(
        { { A::font(), font ? m_headingMarkerFonts[*font] : m_bodyMarkerFont }, { A::foregroundColor(), color } },
        marks);
}

void QHBatchRenderer::styleTablePipes(QHMutableAttributedString &result) const
{
    const QString text = result.string();
    for (qsizetype at = text.indexOf(u'|'); at >= 0; at = text.indexOf(u'|', at + 1))
        result.addAttribute(A::foregroundColor(), m_config.lightTextColor, { at, 1 });
}

// Bare addresses become links, unless the text there already is a link, a target, a picture's
// source or inline code.
void QHBatchRenderer::applyAutolinks(QHMutableAttributedString &result) const
{
    // Must run after the token pass, whose keys show what is already a link. Attributes do not
    // change the characters, so ranges found in this copy stay valid throughout the loop.
    const QString text = result.string();
    if (text.isEmpty())
        return;
    for (const QHLinkDetector::Match &match : QHAutolinkDetector::matches(text)) {
        // A range outside the text, or a match without a usable address, is passed over before
        // anything is looked up or written.
        if (match.range.location < 0 || match.range.end() > text.size() || !match.url.isValid() || match.url.isEmpty())
            continue;
        bool linked = false;
        // One linked run anywhere in the match is enough to reject all of it, and the walk stops
        // there. An address is therefore never linked in part.
        result.enumerateAttributes(match.range, [&](const QVariantMap &attributes, QHRange, bool &stop) {
            if (carriesLinkAttribute(attributes))
                linked = stop = true;
        });
        if (linked)
            continue;
        QVariantMap link { { A::link(), match.url }, { A::foregroundColor(), m_config.linkColor } };
        if (m_config.cursorPointer.isValid())
            link.insert(A::cursor(), m_config.cursorPointer);
        // Merges link, colour and cursor into what is there, so an address in bold or highlighted
        // text keeps its font and background.
        result.addAttributes(link, match.range);
    }
}

// A comment line is dim up to the end of its first "-->", or whole when it has none.
void QHBatchRenderer::styleComment(QHMutableAttributedString &result) const
{
    if (result.length() < 1)
        return;
    // In "<!-- a --> b" the closing sign is found at 7, so the first 10 characters turn dim and "
    // b" keeps its look.
    const qsizetype close = result.string().indexOf(QLatin1String("-->"));
    const qsizetype end = close < 0 ? result.length() : close + 3;
    result.addAttributes({ { A::foregroundColor(), m_commentColor }, { A::font(), m_config.commentFont },
                             { A::spellCheckerIdentifier(), A::spellCheckingDisabled() } },
        { 0, end });
}

// Blocks until all inputs are done and returns the results in input order. The renderer and the
// inputs are shared by reference and must not change during the call.
QList<QHMutableAttributedString> QHBatchRenderer::renderParallel(
    const QList<QHBatchRenderInput> &inputs, const QHBatchRenderer &renderer)
{
    if (inputs.isEmpty())
        return {};
    // A pool of our own: a caller that is itself a thread of the global pool cannot starve it.
    static QThreadPool *const pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        return threads;
    }();
    // Sized in full beforehand, so workers write to separate slots without a lock and nothing is
    // reallocated. Unlike a QList, a std::vector has no shared data that a write could detach.
    std::vector<QHMutableAttributedString> results(size_t(inputs.size()));
    std::vector<qsizetype> indexes(size_t(inputs.size()));
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    QtConcurrent::blockingMap(pool, indexes, [&](qsizetype i) {
        const QHBatchRenderInput &input = inputs[i];
        results[size_t(i)] = renderer.render(input.plainText, input.type, input.tabLevel, input.context);
    });
    return QList<QHMutableAttributedString>(
        std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
}

// Recognises an address that opens a note and gives it in one form. A query of id=7&heading=Goals
// becomes uuid=7&heading=Goals, with order and other items kept. None is returned for another
// scheme or host, or when neither a UUID nor a title has a value, as in "title=" alone.
std::optional<QUrl> QHBatchRenderer::noteLinkComponents(const QUrl &url)
{
    if (url.scheme() != QLatin1String("quillhive") || url.host() != QLatin1String("open"))
        return std::nullopt;
    QList<std::pair<QString, QString>> items;
    bool named = false;
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const QString canonical = name == QLatin1String("id") ? QStringLiteral("uuid") : name;
        if ((canonical == QLatin1String("uuid") || canonical == QLatin1String("title")) && !value.isEmpty())
            named = true;
        items.append({ canonical, value });
    }
    if (!named)
        return std::nullopt;
    QUrlQuery query;
    query.setQueryItems(items);
    QUrl components = url;
    components.setQuery(query);
    return components;
}
