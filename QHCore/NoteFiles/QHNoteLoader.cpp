/*
 * Turns a note's text and its saved task, backlink and fold records into paragraphs, rendered text
 * and folded sections, on a worker thread that hands the result back through a future. The text is
 * split into lines while a lexer runs beside it; the lexer's tokens then give each line its type
 * and indentation, which the renderer needs. Task details and the linked paragraph are looked up
 * by index in the full, unfolded list, so folding comes last because it takes paragraphs out. The
 * worker blocks until each backlink has been answered, and a later load waits behind it.
 */
#include "QHNoteLoader.h"

#include "QHCore/Lexer/Lexer.h"

#include <QPromise>

#include <algorithm>
#include <future>
#include <limits>

namespace {

// The lines as the platform enumerates them: a line ends at LF, CR, CR LF, U+0085, U+2028 or
// U+2029, and a final line break starts no empty line.
QList<Paragraph> lineParagraphs(const QString &text)
{
    QList<Paragraph> paragraphs;
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029) {
            paragraphs.append(Paragraph(QHRange { start, i - start }, std::nullopt));
            // CR LF is stepped over as one break; taken singly, "a\r\nb" would give three
            // paragraphs instead of two, and each later type and saved paragraph number would land
            // one line off.
            i += (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Catches a last line with no break after it. "a\n" gives one paragraph and an empty text
    // gives none, so callers must cope with an empty list.
    if (start < size)
        paragraphs.append(Paragraph(QHRange { start, size - start }, std::nullopt));
    return paragraphs;
}

// Walks tokens and paragraphs in step: the index moves on only at an eol token, so the lexer has
// to end lines where lineParagraphs does. When several tokens of a line set a type, the last one
// stands.
void classify(QList<Paragraph> &paragraphs, const QList<LToken> &tokens)
{
    qsizetype line = 0;
    for (const LToken &token : tokens) {
        // After a final line break the index equals the paragraph count, as no empty line follows
        // it; tokens from there on have no paragraph to go to.
        if (line >= paragraphs.size())
            break;
        Paragraph &paragraph = paragraphs[line];
        using K = LToken::Kind;
        switch (token.kind) {
        case K::tabLevel:
            paragraph.tabLevel = int(token.number);
            break;
        case K::heading:
            paragraph.type = ParagraphType::heading(token.number);
            break;
        case K::blockQuote:
        case K::admonition:
            paragraph.type = ParagraphType::blockQuote();
            break;
        case K::unordered:
            paragraph.type = ParagraphType::unordered();
            break;
        case K::ordered:
            paragraph.type = ParagraphType::ordered(token.number);
            break;
        case K::codeBlockFence:
            paragraph.type = ParagraphType::codeBlockFence();
            break;
        case K::task:
            paragraph.type = ParagraphType::task();
            break;
        case K::doneTask:
            paragraph.type = ParagraphType::doneTask();
            break;
        case K::inProgressTask:
            paragraph.type = ParagraphType::inProgressTask();
            break;
        case K::cancelledTask:
            paragraph.type = ParagraphType::cancelledTask();
            break;
        case K::eol:
            ++line;
            break;
        default:
            break;
        }
    }
}

// Clamps rather than casts, since a plain cast wraps: 3000000000 becomes 2147483647 here, not
// -1294967296.
qint32 toInt32(qint64 value)
{
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Needs the list before any fold, because paragraphNumber counts from zero over all lines. Records
// of another note or outside the list are skipped, and a second record for the same paragraph
// replaces the first one's detail.
void attachTaskDetails(QList<Paragraph> &paragraphs, const QHNoteLoadInput &input)
{
    for (const QHTaskRecord &record : input.tasks) {
        if (record.noteUpdateIdentifier != input.id || record.paragraphNumber < 0
            || record.paragraphNumber >= paragraphs.size())
            continue;
        Paragraph &paragraph = paragraphs[record.paragraphNumber];
        QHTaskDetail detail(record.text);
        detail.dateCreated = record.dateCreated;
        detail.dateCompleted = record.dateCompleted;
        detail.dateDue = record.dateDue;
        detail.startDate = record.startDate;
        detail.priority = toInt32(record.priority);
        detail.isComplete = record.isComplete;
        detail.comments = record.comments;
        detail.reminderSet = record.reminderSet;
        detail.percentComplete = toInt32(record.percentComplete);
        paragraph.taskDetail = std::move(detail);
        // Only an open task is turned into a done one; a paragraph the lexer typed otherwise, such
        // as a cancelled task, keeps its type.
        if (record.isComplete && record.percentComplete == 100 && paragraph.type == ParagraphType::task())
            paragraph.type = ParagraphType::doneTask();
    }
}

// The end (exclusive) of the section a paragraph folds: a heading's runs to the next heading of
// its level or a higher one, any other paragraph's over the deeper-indented ones below it.
qsizetype sectionEnd(const QList<Paragraph> &paragraphs, qsizetype at)
{
    // With heading levels 2, none, 3, 2 the section of the first paragraph ends at index 3: the
    // deeper heading is inside it, the equal one stops it.
    const Paragraph &parent = paragraphs[at];
    qsizetype end = at + 1;
    if (const auto level = parent.type.headingLevel()) {
        while (end < paragraphs.size()) {
            const auto other = paragraphs[end].type.headingLevel();
            if (other && *other <= *level)
                break;
            ++end;
        }
    } else {
        while (end < paragraphs.size() && paragraphs[end].tabLevel > parent.tabLevel)
            ++end;
    }
    return end;
}

void restoreFolds(QList<Paragraph> &paragraphs, QList<FoldedSection> &sections, qint64 &linked, QList<qint64> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // A number saved twice would fold its paragraph twice, leaving a second, empty section
    // under the same id for the editor to unfold.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // Highest number first, so that a removal leaves the smaller numbers still to come pointing at
    // their paragraphs. An inner fold is therefore already made when an outer one takes its parent
    // in.
    for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
        const qint64 at = *it;
        if (at < 0 || at >= paragraphs.size())
            continue;
        const qsizetype end = sectionEnd(paragraphs, at);
        // A fold whose parent or hidden lines include the linked paragraph stays open, so the
        // link's target remains in the visible list. Outer folds around it fail the same test.
        if (linked >= at && linked < end)
            continue;
        Paragraph &parent = paragraphs[at];
        FoldedSection section(parent.id);
        // One at a time: the section's running count then totals every hidden paragraph.
        for (qsizetype i = at + 1; i < end; ++i)
            section.appendParagraph(paragraphs[i]);
        parent.hasChildren = true;
        parent.childrenAreFolded = true;
        qsizetype removedCharacters = 0;
        for (const Paragraph &child : section.paragraphs())
            removedCharacters += child.range.length;
        const qsizetype removedCount = end - at - 1;
        paragraphs.remove(at + 1, removedCount);
        for (qsizetype i = at + 1; i < paragraphs.size(); ++i)
            paragraphs[i].range.location -= removedCharacters;
        // Keeps the index on the same paragraph: folding 2 with end 5 removes two entries, so a
        // link to 7 becomes 5.
        if (linked >= end)
            linked -= removedCount;
        sections.append(std::move(section));
    }
}

} // namespace

QHNoteLoader::QHNoteLoader(std::shared_ptr<QHBacklinkVerifier> backlinkVerifier)
    : m_backlinkVerifier(std::move(backlinkVerifier))
{
    // One thread makes loads run one after another, so this loader never has two of them using the
    // shared verifier at once.
    m_queue.setMaxThreadCount(1);
}

QHNoteLoader::~QHNoteLoader()
{
    // Lets queued and running loads finish, so their futures are completed before the loader is
    // gone.
    m_queue.waitForDone();
}

QFuture<QHNoteLoadResult> QHNoteLoader::load(QHNoteLoadInput input, std::shared_ptr<const QHMarkupRenderer> renderer)
{
    // Held by shared pointer because QPromise can only be moved, while the pool's task must be
    // copyable. The task also holds the input, renderer and verifier itself, and the renderer must
    // not be null.
    auto promise = std::make_shared<QPromise<QHNoteLoadResult>>();
    QFuture<QHNoteLoadResult> future = promise->future();
    promise->start();
    m_queue.start([promise, input = std::move(input), renderer = std::move(renderer), verifier = m_backlinkVerifier] {
        promise->addResult(loadNow(input, *renderer, *verifier));
        promise->finish();
    });
    return future;
}

QHNoteLoadResult QHNoteLoader::loadNow(
    const QHNoteLoadInput &input, const QHMarkupRenderer &renderer, QHBacklinkVerifier &verifier)
{
    // The two passes over the whole text run side by side.
    auto lexing = std::async(std::launch::async, [&text = input.text] { return Lexer(text).lex(); });
    QList<Paragraph> paragraphs = lineParagraphs(input.text);
    // Waits for the lexer, which reads input.text by reference; rendering below depends on the
    // types set here.
    classify(paragraphs, lexing.get());

    QHNoteLoadResult result;
    for (const Paragraph &paragraph : std::as_const(paragraphs))
        result.renderedText.append(renderer.render(
            input.text.mid(paragraph.range.location, paragraph.range.length), paragraph.type, paragraph.tabLevel));
    if (result.renderedText.length() != input.text.size())
        paragraphs = lineParagraphs(input.text);

    attachTaskDetails(paragraphs, input);

    for (const QHBackLinkRecord &record : input.backLinks) {
        QFuture<QHBacklinkState> answer
            = record.targetNoteID ? verifier.verify(*record.targetNoteID) : verifier.verify(record.targetNoteReference);
        answer.waitForFinished();
        if (input.targetBacklinkID && *input.targetBacklinkID == record.uniqueIdentifier)
            result.linkedParagraphIndex = record.sourceParagraphIndex;
    }

    // Done before folding, so that paragraphs moved into a folded section carry their attributed
    // text along. A range reaching past the rendered text gets none.
    for (Paragraph &paragraph : paragraphs)
        if (paragraph.range.end() <= result.renderedText.length())
            paragraph.attrText = std::make_shared<const QHAttributedString>(
                result.renderedText.attributedSubstring(paragraph.range).toAttributedString());

    restoreFolds(paragraphs, result.foldedSections, result.linkedParagraphIndex, input.foldedParagraphNumbers);

    result.paragraphs = std::move(paragraphs);
    result.documentTitle = input.title;
    result.noteID = input.id;
    return result;
}
