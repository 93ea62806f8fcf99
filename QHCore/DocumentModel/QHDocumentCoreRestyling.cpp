// Restyling the row an edit touched with the editor's renderer, and the code-line memos that let
// a code line be coloured from the state the line above left open without rescanning its block.

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/DocumentModel/QHFoldIntegrityLog.h"
#include "QHCore/Rendering/QHCodeHighlighter.h"

namespace {

// Restyles one row through a renderer callback, writing attributes only, and keeps a memo per code
// line of the state it starts and ends in. performReplacements picks the context from the row's
// kind, renders, checks the result and applies its runs. When a code line's end state or a fence's
// language changes, the id of the next line goes into m_codeRecolourFrom. codeLinesToRecolour
// takes such an id and lists the lines below whose colours no longer hold.
bool isCodeLine(const Paragraph &row)
{
    return row.inCodeBlock;
}

QString describe(QHRange range)
{
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

// Sets and clears a flag around a scope.
class FlagScope {
public:
    explicit FlagScope(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    // Clears the flag instead of putting back an earlier value, so scopes on one flag must not
    // nest; performReplacements returns early when its flag is already set.
    ~FlagScope() { m_flag = false; }
    // A copy would clear the flag when it is destroyed, while the first scope is still running.
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace

// The index must be valid, as it is not checked here. A row whose range runs past the text gives
// an empty string.
QString QHDocumentCore::paragraphText(qsizetype index) const
{
    const QHRange range = m_paragraphs.rangeAt(index);
    if (range.end() > text().length())
        return QString();
    return text().substring(range);
}

// The first line of a block takes its language from the fence and the start state; later lines
// take the language and end state of the line above, so fenceLine is read only when above is null.
QHDocumentCore::CodeLineMemo QHDocumentCore::nextCodeLineMemo(
    const QString &line, const CodeLineMemo *above, const QString &fenceLine)
{
    const std::optional<QString> language = above ? above->language : QHCodeHighlighter::languageID(fenceLine);
    const QHCodeLineState start = above ? above->end : QHCodeLineState::start();
    return { qHash(line), language, start, QHCodeHighlighter::endState(line, language, start) };
}

QHRenderContext QHDocumentCore::codeLineContext(const CodeLineMemo &memo)
{
    QHRenderContext context = QHRenderContext::codeBlockContent();
    context.codeLanguage = memo.language;
    context.codeLineState = memo.start;
    return context;
}

// Computes and stores the memo of a row, which must be a valid index. The line itself is always
// computed afresh; only the memo of the line above is reused, and only while its text hash still
// matches.
QHDocumentCore::CodeLineMemo QHDocumentCore::codeLineMemo(qsizetype index)
{
    const QString line = paragraphText(index);
    std::optional<CodeLineMemo> above;
    QString fence;
    // The top of a block: the row above is the fence, and a block that begins at row 0 has an
    // empty fence line.
    if (index == 0 || !isCodeLine(m_paragraphs.at(index - 1))) {
        if (index > 0)
            fence = paragraphText(index - 1);
    } else {
        const auto found = m_codeLineMemos.constFind(m_paragraphs.at(index - 1).id);
        // The hash covers the text only, not the language, which is why performReplacements drops
        // a block's memos when its fence changes language.
        if (found != m_codeLineMemos.cend() && qHash(paragraphText(index - 1)) == found->textHash) {
            above = *found;
        } else {
            // The line above was never coloured or changed since: the block from its top.
            qsizetype first = index - 1;
            // With code lines in rows 4 to 9, index 8 and no usable memo for row 7, first goes
            // back to 4, row 3 is the opening line, and rows 4 to 7 are computed in order.
            while (first > 0 && isCodeLine(m_paragraphs.at(first - 1)))
                --first;
            const QString opening = first > 0 ? paragraphText(first - 1) : QString();
            for (qsizetype c = first; c < index; ++c) {
                above = nextCodeLineMemo(paragraphText(c), above ? &*above : nullptr, opening);
                // Each step is stored, so the next line asked for finds its predecessor without
                // this walk.
                m_codeLineMemos.insert(m_paragraphs.at(c).id, *above);
            }
        }
    }
    const CodeLineMemo memo = nextCodeLineMemo(line, above ? &*above : nullptr, fence);
    m_codeLineMemos.insert(m_paragraphs.at(index).id, memo);
    return memo;
}

QHRenderContext QHDocumentCore::codeBlockContext(qsizetype index)
{
    if (index < 0 || index >= m_paragraphs.size() || !isCodeLine(m_paragraphs.at(index)))
        return QHRenderContext::codeBlockContent();
    return codeLineContext(codeLineMemo(index));
}

// The row handed in may be a copy that no longer matches the list, so the row found at its
// location must also carry its id; otherwise the plain code context is used.
QHRenderContext QHDocumentCore::codeBlockContext(const Paragraph &paragraph)
{
    if (!isCodeLine(paragraph))
        return QHRenderContext::codeBlockContent();
    const std::optional<qsizetype> index = findParagraphIndex({ paragraph.range.location, 0 });
    if (!index || *index >= m_paragraphs.size() || m_paragraphs.at(*index).id != paragraph.id)
        return QHRenderContext::codeBlockContent();
    return codeBlockContext(*index);
}

// Lists the lines from the row with this id down to the first one that starts as it did before, or
// to the end of the block. An id that is gone, or no longer a code line, gives an empty list.
QList<QHDocumentCore::CodeLineRecolour> QHDocumentCore::codeLinesToRecolour(const QUuid &id)
{
    QList<CodeLineRecolour> lines;
    qsizetype i = 0;
    while (i < m_paragraphs.size() && m_paragraphs.at(i).id != id)
        ++i;
    for (; i < m_paragraphs.size() && isCodeLine(m_paragraphs.at(i)); ++i) {
        const auto found = m_codeLineMemos.constFind(m_paragraphs.at(i).id);
        // Copied by value before codeLineMemo overwrites the entry; afterwards there would be
        // nothing old to compare with.
        const std::optional<CodeLineMemo> old
            = found == m_codeLineMemos.cend() ? std::nullopt : std::optional<CodeLineMemo>(*found);
        const CodeLineMemo memo = codeLineMemo(i);
        // From here on the lines start as they did: their colours stand.
        if (!lines.isEmpty() && old && old->textHash == memo.textHash && old->language == memo.language
            && old->start == memo.start)
            break;
        // The first line is always listed, even if its memo is unchanged, because the stop test
        // above needs a line in the list.
        lines.append({ i, codeLineContext(memo) });
    }
    return lines;
}

void QHDocumentCore::queueCodeRecolour(qsizetype after)
{
    const qsizetype next = after + 1;
    if (next >= m_paragraphs.size() || !isCodeLine(m_paragraphs.at(next)))
        return;
    // The id is kept, not the index, so the entry still names the same line after rows are
    // inserted or removed above it.
    const QUuid id = m_paragraphs.at(next).id;
    if (!m_codeRecolourFrom.contains(id))
        m_codeRecolourFrom.append(id);
}

// Renders the row at the range and applies the attributes. Any check that fails leaves the text
// and its attributes as they were.
void QHDocumentCore::performReplacements(QHRange range, const RenderParagraph &renderParagraph)
{
    if (m_isPerformingReplacements)
        return;
    QHTextMutator &mutator = text();
    if (mutator.length() < 1)
        return;
    const std::optional<qsizetype> index = findParagraphIndex(range);
    if (!index)
        return;
    // A copy, so the range checked and written below stays the one read here even if the list
    // changes meanwhile.
    const Paragraph p = m_paragraphs.at(*index);

    QHRenderContext context;
    if (p.inCodeBlock) {
        // The old end state has to be taken before codeBlockContext replaces this line's memo. A
        // line with no memo counts as changed.
        const auto found = m_codeLineMemos.constFind(p.id);
        const std::optional<QHCodeLineState> oldEnd
            = found == m_codeLineMemos.cend() ? std::nullopt : std::optional<QHCodeLineState>(found->end);
        context = codeBlockContext(*index);
        if (!oldEnd || *oldEnd != m_codeLineMemos.value(p.id).end)
            queueCodeRecolour(*index);
    } else if (p.type.kind == ParagraphType::Case::codeBlockFence) {
        context = p.isUnpairedFence ? QHRenderContext::codeBlockFenceUnpaired() : QHRenderContext::codeBlockFence();
        const qsizetype next = *index + 1;
        if (next < m_paragraphs.size() && m_paragraphs.at(next).inCodeBlock) {
            const std::optional<QString> language = QHCodeHighlighter::languageID(paragraphText(*index));
            const auto found = m_codeLineMemos.constFind(m_paragraphs.at(next).id);
            const std::optional<QString> memoLanguage
                = found == m_codeLineMemos.cend() ? std::nullopt : found->language;
            // A missing memo and a memo without a language compare alike, so a fence without a
            // language above lines never coloured queues nothing.
            if (memoLanguage != language) {
                // The whole block is dropped, since each line's memo carries the language on to
                // the next.
                for (qsizetype j = next; j < m_paragraphs.size() && m_paragraphs.at(j).inCodeBlock; ++j)
                    m_codeLineMemos.remove(m_paragraphs.at(j).id);
                queueCodeRecolour(*index);
            }
        }
    } else if (p.inTable) {
        context = QHRenderContext::tableRow(p.tableRole);
    } else if (p.type.kind == ParagraphType::Case::blockQuote) {
        context = QHRenderContext::blockQuote(p.quoteLevel);
    } else if (p.inComment || p.type.kind == ParagraphType::Case::htmlCommentOpen
        || p.type.kind == ParagraphType::Case::htmlCommentClose) {
        context = QHRenderContext::htmlComment();
    }

    if (mutator.length() < p.range.end())
        return;
    const QHMutableAttributedString current = mutator.attributedSubstring(p.range);
    const QString line = current.string();
    // The rendering and the writes run under the flag: a restyle the storage's change report
    // triggers meanwhile does nothing.
    const FlagScope performing(m_isPerformingReplacements);
    const QHMutableAttributedString rendered = renderParagraph(line, p.type, p.tabLevel, context);
    // Equal text and attributes mean nothing is written, so the storage has no change to report.
    if (rendered == current)
        return;
    // The runs are placed by their offset in the row, so a result of another length would style
    // the wrong characters.
    if (rendered.length() != p.range.length) {
        qCCritical(qhFoldIntegrityLog).noquote()
            << QStringLiteral("performReplacements length mismatch — paragraph type=%1 paraRange.length=%2 "
                              "renderedLength=%3. Bailing out; rendered text not applied.")
                   .arg(toString(p.type))
                   .arg(p.range.length)
                   .arg(rendered.length());
        return;
    }
    // A renderer never changes characters: other characters of the same length would be saved
    // into the note, so they are logged and not written.
    if (rendered.string() != line) {
        qCCritical(qhFoldIntegrityLog).noquote()
            << QStringLiteral("performReplacements character mismatch — paragraph type=%1 paraRange.length=%2 "
                              "renderedLength=%3. Bailing out; rendered text not applied.")
                   .arg(toString(p.type))
                   .arg(p.range.length)
                   .arg(rendered.length());
        return;
    }
    // Measured again because the renderer has run since the first check.
    const qsizetype length = mutator.length();
    if (length < p.range.end()) {
        qCCritical(qhFoldIntegrityLog).noquote()
            << QStringLiteral("performReplacements stale paraRange — type=%1 paraRange=%2 docLen=%3. Attribute "
                              "update skipped.")
                   .arg(toString(p.type), describe(p.range))
                   .arg(length);
        return;
    }
    // Run positions count from the start of the row: run {4, 6} in a row at 120 is written to
    // {124, 6}.
    for (const QHAttributedString::Run &run : rendered.runs())
        mutator.setAttributes(run.attributes, { p.range.location + run.range.location, run.range.length });
}
