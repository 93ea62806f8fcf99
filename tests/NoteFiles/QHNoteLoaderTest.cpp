/*
 * Checks how QHNoteLoader turns a saved note into paragraphs, folded sections, task details and a
 * linked paragraph index. Small helpers build the input and run loadNow() with the plain renderer
 * and a verifier that records what it is asked; the last test uses the asynchronous load() of a
 * loader object instead. Paragraph numbers in folds, links and task records start at zero and
 * refer to the note before folding, while the indexes checked in a result refer to the list after
 * it.
 */
#include "QHCore/NoteFiles/QHNoteLoader.h"

#include "tests/Rendering/QHPlainRenderer.h"

#include <QPromise>

#include <gtest/gtest.h>

namespace {
// Writes down each question with an id: or ref: prefix, which shows which overload the loader
// chose, and answers at once with the unknown state.
class RecordingVerifier : public QHBacklinkVerifier {
public:
    QStringList asked;
    QFuture<QHBacklinkState> verify(const QUuid &noteID) override
    {
        asked.append(QStringLiteral("id:") + noteID.toString(QUuid::WithoutBraces));
        return ready();
    }
    QFuture<QHBacklinkState> verify(const QString &reference) override
    {
        asked.append(QStringLiteral("ref:") + reference);
        return ready();
    }

private:
    static QFuture<QHBacklinkState> ready()
    {
        // A QPromise destroyed without finish() cancels its future, and this one dies on return,
        // so it is finished before the future is handed out.
        QPromise<QHBacklinkState> promise;
        promise.start();
        promise.addResult(QHBacklinkState::unknown());
        promise.finish();
        return promise.future();
    }
};

QHNoteLoadResult load(const QHNoteLoadInput &input, RecordingVerifier *verifier = nullptr)
{
    RecordingVerifier own;
    return QHNoteLoader::loadNow(input, QHPlainRenderer(), verifier ? *verifier : own);
}

QHNoteLoadInput note(const QString &text, QList<qint64> folds = {})
{
    QHNoteLoadInput input;
    input.id = QUuid::createUuid();
    input.title = QStringLiteral("Title");
    input.text = text;
    input.foldedParagraphNumbers = std::move(folds);
    return input;
}

QHBackLinkRecord link(qint64 sourceIndex, std::optional<QUuid> target = std::nullopt, const QString &reference = {})
{
    return { QUuid::createUuid(), target, reference, sourceIndex, {} };
}

QStringList texts(const QHNoteLoadResult &result)
{
    QStringList out;
    for (const Paragraph &p : result.paragraphs)
        out.append(p.attrText ? p.attrText->string() : QString());
    return out;
}

// Headings and a nested list; every line ends with a line feed, as the plain renderer's output does.
const QString kOutline
    = QStringLiteral("# One\n## Two\nabcd\nabcdef\n### Three\n## Four\n- list\n\t- child\n\t\t- deeper\n"
                     "\t- sibling\nend\n");
} // namespace

TEST(QHNoteLoader, ClassifiesRendersAndFoldsSavedSections)
{
    // Paragraph 1 is "## Two" and 6 is "- list". The heading hides 2 to 4 and the list item 7 to
    // 9, which leaves 0, 1, 5, 6 and 10.
    const auto result = load(note(kOutline, { 6, 1 }));
    EXPECT_EQ(result.renderedText.string(), kOutline);
    EXPECT_EQ(result.documentTitle, u"Title");
    // The level-2 heading folds down to the next level-2 heading, the level-3 one inside; the
    // list item folds its deeper children and stops at its own level.
    EXPECT_EQ(texts(result), (QStringList { "# One", "## Two", "## Four", "- list", "end" }));
    ASSERT_EQ(result.foldedSections.size(), 2);
    EXPECT_EQ(result.foldedSections[0].paragraphs().size(), 3);
    EXPECT_EQ(result.foldedSections[0].paragraphs()[0].tabLevel, 1);
    // Later paragraphs move back by the hidden characters.
    EXPECT_EQ(result.paragraphs[2].range.location, 35 - (4 + 6 + 9));
    // The count leaves out the line feeds: "abcd", "abcdef" and "### Three" make 4 + 6 + 9 = 19.
    // "## Four" began at 35, so it now begins at 16.
    EXPECT_EQ(result.foldedSections[1].characters, 4 + 6 + 9);
    EXPECT_EQ(result.paragraphs[1].type, ParagraphType::heading(2));
    EXPECT_TRUE(result.paragraphs[1].childrenAreFolded);
    EXPECT_EQ(result.paragraphs[3].type, ParagraphType::unordered());
    ASSERT_TRUE(result.paragraphs[0].attrText);
    EXPECT_EQ(result.paragraphs[0].attrText->string(), u"# One");

    // Order of the saved numbers does not matter; out-of-range ones are skipped.
    EXPECT_EQ(texts(load(note(kOutline, { 1, 6, 11, -1 }))), texts(result));
}

TEST(QHNoteLoader, LinkedParagraphKeepsItsSectionOpenAndFollowsFolds)
{
    // Paragraph 3 lies under "## Two", so that section stays open. The list still folds, but
    // further down, so the index remains 3.
    QHNoteLoadInput inside = note(kOutline, { 1, 6 });
    inside.backLinks = { link(3) };
    inside.targetBacklinkID = inside.backLinks[0].uniqueIdentifier;
    const auto open = load(inside);
    EXPECT_EQ(open.linkedParagraphIndex, 3);
    EXPECT_EQ(open.foldedSections.size(), 1);

    // The fold hides paragraphs 2 to 4, so the link in 7 moves to 7 - 3 = 4. The record for
    // paragraph 0 shows that the identifier decides, not the position in the list.
    QHNoteLoadInput after = note(kOutline, { 1 });
    after.backLinks = { link(0), link(7) };
    after.targetBacklinkID = after.backLinks[1].uniqueIdentifier;
    EXPECT_EQ(load(after).linkedParagraphIndex, 4);

    QHNoteLoadInput noMatch = note(kOutline);
    noMatch.backLinks = { link(2) };
    noMatch.targetBacklinkID = QUuid::createUuid();
    EXPECT_EQ(load(noMatch).linkedParagraphIndex, -1);

    // With no paragraphs to map to, the source index comes back unchanged, so a caller must not
    // assume that it fits the paragraph list.
    QHNoteLoadInput empty = note(QString());
    empty.backLinks = { link(5) };
    empty.targetBacklinkID = empty.backLinks[0].uniqueIdentifier;
    const auto emptyResult = load(empty);
    EXPECT_TRUE(emptyResult.paragraphs.isEmpty());
    EXPECT_EQ(emptyResult.linkedParagraphIndex, 5);
}

TEST(QHNoteLoader, TaskRecordsAndVerifierCalls)
{
    QHNoteLoadInput input = note(QStringLiteral("- [ ] a\n- [/] b\n- [ ] c\n"));
    const auto record = [&](qint64 paragraph, qint64 percent, QUuid owner) {
        QHTaskRecord r;
        r.paragraphNumber = paragraph;
        r.noteUpdateIdentifier = owner;
        r.isComplete = true;
        r.percentComplete = percent;
        r.priority = qint64(1) << 40;
        r.text = QStringLiteral("t");
        return r;
    };
    // All records have isComplete set, yet only 100 percent on an open task makes it done:
    // paragraph 1 stays in progress and 99 leaves paragraph 2 open. The record of another owner,
    // which would have closed paragraph 2, and the one for paragraph 9, past the end, are passed
    // over.
    input.tasks = { record(0, 100, input.id), record(1, 100, input.id), record(2, 99, input.id),
        record(2, 100, QUuid::createUuid()), record(9, 100, input.id) };
    const QUuid target = QUuid::createUuid();
    input.backLinks = { link(0, std::nullopt, QStringLiteral("Plan")), link(1, target) };
    RecordingVerifier verifier;
    const auto result = load(input, &verifier);
    ASSERT_EQ(result.paragraphs.size(), 3);
    EXPECT_EQ(result.paragraphs[0].type, ParagraphType::doneTask());
    EXPECT_EQ(result.paragraphs[1].type, ParagraphType::inProgressTask());
    EXPECT_EQ(result.paragraphs[2].type, ParagraphType::task());
    ASSERT_TRUE(result.paragraphs[2].taskDetail);
    EXPECT_EQ(result.paragraphs[2].taskDetail->percentComplete, 99);
    EXPECT_EQ(result.paragraphs[0].taskDetail->priority, std::numeric_limits<qint32>::max());
    EXPECT_EQ(verifier.asked,
        (QStringList { QStringLiteral("ref:Plan"), QStringLiteral("id:") + target.toString(QUuid::WithoutBraces) }));
}

TEST(QHNoteLoader, EachLoadStartsClean)
{
    QHNoteLoader loader(std::make_shared<RecordingVerifier>());
    const auto renderer = std::make_shared<QHPlainRenderer>();
    QHNoteLoadInput first = note(kOutline, { 1 });
    first.backLinks = { link(2) };
    first.targetBacklinkID = first.backLinks[0].uniqueIdentifier;
    // The second load starts before the first is waited for. The first note's target is in
    // paragraph 2, inside its only fold, so it has no folded section either; a leftover target
    // would show in the second as an index other than -1.
    auto one = loader.load(first, renderer);
    auto two = loader.load(note(QStringLiteral("plain\n")), renderer);
    two.waitForFinished();
    EXPECT_EQ(one.result().foldedSections.size(), 0);
    EXPECT_EQ(two.result().foldedSections.size(), 0);
    EXPECT_EQ(two.result().linkedParagraphIndex, -1);
    EXPECT_EQ(two.result().paragraphs.size(), 1);
}
