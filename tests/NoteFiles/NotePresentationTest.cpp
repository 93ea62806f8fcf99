/*
 * Tests how a way of opening a note becomes a character offset, how the kinds of opening are told
 * apart, and how offsets and selections carry over from an old text to an edited one. The first
 * two parts go through NotePresentation, with estimatedAnchor() asking a QHAnchorContext whose
 * lookups are canned lambdas from context(), so no editor or file is involved. The last part calls
 * QHOffsetMapping::map with pairs of short strings. The expectations sit mostly in tables whose
 * rows share no changing state, so a row can be added or moved freely.
 */
#include "QHCore/NoteFiles/NotePresentation.h"

#include <gtest/gtest.h>

namespace {
// Paragraph 0 answers 0, task T answers 40, text "Plan" answers 70, heading "Goals" answers 90;
// nothing else is found.
QHAnchorContext context(qsizetype length, std::optional<QString> text = std::nullopt)
{
    QHAnchorContext c;
    c.textLength = length;
    c.fullText = std::move(text);
    const QUuid task = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    // The id is captured by value because the lambda is called after this function has returned.
    c.offsetForTaskID = [task](const QUuid &id) { return id == task ? std::optional<qsizetype>(40) : std::nullopt; };
    // A paragraph id is not found here, so the paragraph cases have to go on to the text hint or
    // the index.
    c.offsetForParagraphID = [](const QUuid &) { return std::nullopt; };
    c.offsetForParagraphText
        = [](const QString &text) { return text == u"Plan" ? std::optional<qsizetype>(70) : std::nullopt; };
    // Any index is answered, at ten characters a paragraph, so index 3 gives 30 whatever the text
    // length is.
    c.offsetForParagraphIndex = [](qsizetype index) { return std::optional<qsizetype>(index * 10); };
    c.offsetForBikeRowID = [](const QString &) { return std::nullopt; };
    c.offsetForHeading
        = [](const QString &text) { return text == u"Goals" ? std::optional<qsizetype>(90) : std::nullopt; };
    return c;
}
} // namespace

TEST(NotePresentation, EstimatedAnchors)
{
    const QUuid task = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    using P = NotePresentation;
    struct Case {
        const char *name;
        P presentation;
        QHAnchorContext context;
        // No value means that the place was not found, which differs from offset 0, the top of the
        // text.
        std::optional<qsizetype> expected;
    };
    QHAnchorContext gated = context(120);
    gated.restoreGateEnabled = true;
    // The cursor lies well past the 120 characters, so the expected 120 shows the result being
    // held to the text length.
    gated.frontMatterCursorIndex = 500;
    // Copied once the gate is on, so the two contexts differ in the cursor alone.
    QHAnchorContext gatedZero = gated;
    gatedZero.frontMatterCursorIndex = 0;
    // The expected offsets count from here: "hello" starts at 4, "then" at 11 and "(again" at 22.
    // The capitalised "Hello" at 16 comes later, so a search that heeded case would give 16
    // instead of 4.
    const QString text = QStringLiteral("say hello, then Hello (again");
    // Offsets outside the text are pulled to its nearest end: -5 becomes 0, and "Plan" at 70
    // becomes 60 in a text of 60. Paragraph index 0 counts as a fallback for a task but not for a
    // paragraph, so the first gives 0 and the second gives nothing.
    const Case cases[] = {
        { "top of empty text", P::top(), context(0), 0 },
        { "restore, gate off", P::restoreLastPosition(), context(100), 0 },
        { "restore, gate on, cursor beyond text", P::restoreLastPosition(), gated, 120 },
        { "restore, gate on, cursor 0", P::restoreLastPosition(), gatedZero, 0 },
        { "restore a saved position", P::restoreLastPosition(QHEditorPosition { 300, 0, 0, 0, false }), context(50),
            50 },
        { "cursor before the text", P::cursor(-5), context(50), 0 },
        { "cursor beyond the text", P::cursor(80), context(50), 50 },
        { "preserve", P::preserve({ 20, 3, 0, 0, true }), context(50), 20 },
        { "task found", P::task(task, 2), context(100), 40 },
        { "task falls back to paragraph 0", P::task(QUuid::createUuid(), 0), context(100), 0 },
        { "task without fallback", P::task(QUuid::createUuid()), context(100), std::nullopt },
        { "paragraph by text hint", P::paragraph(QUuid::createUuid(), QStringLiteral("Plan"), 3), context(100), 70 },
        { "paragraph by index", P::paragraph(std::nullopt, QString(), 3), context(100), 30 },
        { "paragraph index 0 is no fallback", P::paragraph(std::nullopt, std::nullopt, 0), context(100), std::nullopt },
        { "bike row by hint, clamped", P::bikeRow(QStringLiteral("r1"), QStringLiteral("Plan")), context(60), 60 },
        { "bike row, empty hint", P::bikeRow(QStringLiteral("r1"), QString()), context(60), std::nullopt },
        { "plain match ignores case", P::textMatch(QStringLiteral("Hello"), false), context(text.size(), text), 4 },
        { "plain match not found", P::textMatch(QStringLiteral("bye"), false), context(text.size(), text),
            std::nullopt },
        { "empty search text", P::textMatch(QString(), false), context(text.size(), text), std::nullopt },
        { "no text to search", P::textMatch(QStringLiteral("hello"), false), context(10), std::nullopt },
        { "pattern", P::textMatch(QStringLiteral("th[e]n"), true), context(text.size(), text), 11 },
        { "pattern that does not compile", P::textMatch(QStringLiteral("(again"), true), context(text.size(), text),
            std::nullopt },
        // From a link the text is searched literally, never compiled.
        { "link search is literal", P::textMatchFromLink(QStringLiteral("(again")), context(text.size(), text), 22 },
        { "heading", P::heading(QStringLiteral("Goals")), context(100), 90 },
        { "heading, clamped", P::heading(QStringLiteral("Goals")), context(60), 60 },
        { "heading not found", P::heading(QStringLiteral("Dates")), context(100), std::nullopt },
        { "empty heading", P::heading(QString()), context(100), std::nullopt },
    };
    // The row's name is printed on a mismatch, and the remaining rows still run.
    for (const Case &c : cases)
        EXPECT_EQ(c.presentation.estimatedAnchor(c.context), c.expected) << c.name;
}

TEST(NotePresentation, Classification)
{
    using P = NotePresentation;
    // Jumps lead to a task, a match or a heading; putting a cursor back or preserving a position
    // is not one.
    EXPECT_TRUE(P::task(QUuid::createUuid()).isJump());
    EXPECT_TRUE(P::textMatch(QStringLiteral("x"), true).isJump());
    EXPECT_TRUE(P::heading(QStringLiteral("Goals")).isJump());
    EXPECT_FALSE(P::heading(QStringLiteral("Goals")).wantsFindBar());
    EXPECT_FALSE(P::cursor(3).isJump());
    EXPECT_FALSE(P::preserve({}).isJump());
    // The find bar goes with literal searches, including those from a link, and not with a
    // pattern.
    EXPECT_TRUE(P::textMatch(QStringLiteral("x"), false).wantsFindBar());
    EXPECT_FALSE(P::textMatch(QStringLiteral("x"), true).wantsFindBar());
    EXPECT_TRUE(P::textMatchFromLink(QStringLiteral("x")).wantsFindBar());
    // Opening at the top or at the last position leaves nothing to apply again on reattaching,
    // while a cursor survives with its offset.
    EXPECT_FALSE(P::top().normalizedForReattach());
    EXPECT_FALSE(P::restoreLastPosition().normalizedForReattach());
    // Has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(P::cursor(7).normalizedForReattach());
    EXPECT_EQ(std::get<P::Cursor>(P::cursor(7).normalizedForReattach()->value()).at, 7);
}

TEST(QHOffsetMapping, OffsetsFollowTheEdit)
{
    const QString old = QStringLiteral("0123456789");
    const QString inserted = QStringLiteral("0123abc456789");
    const QString replaced = QStringLiteral("012xyz6789");
    struct Case {
        QString to;
        qsizetype offset;
        qsizetype expected;
    };
    // Inserting "abc" at 4 moves the end from 10 to 13 but leaves offset 4 in front of the new
    // text. Where "345" becomes "xyz", offset 5 falls inside the replaced part and goes to its
    // start, 3, while 7 lies behind it and stays. Offsets outside the old text are first brought
    // into it, so 25 gives 10.
    const Case cases[] = {
        { inserted, 10, 13 },
        { inserted, 3, 3 },
        { inserted, 4, 4 },
        { replaced, 5, 3 },
        { replaced, 7, 7 },
        { old, 6, 6 },
        { old, 25, 10 },
        { old, -2, 0 },
        { QString(), 5, 0 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHOffsetMapping::map(c.offset, old, c.to), c.expected) << c.to.toStdString() << " " << c.offset;
}

TEST(QHOffsetMapping, SelectionsCollapseOnlyWhenTheyHoldTheEdit)
{
    const QString old = QStringLiteral("0123456789");
    const QString inserted = QStringLiteral("0123abc456789");
    // The selection covers 2 to 6 and the insertion at 4 falls inside it, so only its start
    // remains.
    EXPECT_EQ(QHOffsetMapping::map(QHRange { 2, 4 }, old, inserted), (QHRange { 2, 0 }));
    // Starts behind the insertion, so it moves by the three new characters and keeps its length.
    EXPECT_EQ(QHOffsetMapping::map(QHRange { 5, 3 }, old, inserted), (QHRange { 8, 3 }));
    EXPECT_EQ(QHOffsetMapping::map(QHRange { 0, 2 }, old, inserted), (QHRange { 0, 2 }));
    EXPECT_EQ(QHOffsetMapping::map(QHRange { 3, 0 }, old, inserted), (QHRange { 3, 0 }));
    EXPECT_EQ(QHOffsetMapping::map(QHRange { 1, 5 }, old, old), (QHRange { 1, 5 }));
}
