// The editor's model of an open note: the core's text, selection and undo through the active
// view, attaching and detaching documents shared by several views, reloading, and the cache kept
// in step with edits of the storage.

#include "QHCore/DocumentModel/QHEditScript.h"
#include "QHCore/DocumentModel/QHGuardedEdit.h"
#include "QHPlatform/QHTextAttributes.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "tests/Documents/macOSDocumentModelTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

// The change registered between the two begin calls and the two end calls must come out as one
// step: a single undo brings "alpha" back and leaves nothing more to undo. The name shown is that
// of the outer group, "Fold", although "Typing" was the group open when the change was made.
TEST(macOSDocumentModel, NestedUndoGroupsMakeOneEntryNamedByTheOutermost)
{
    OpenNote note(QStringLiteral("alpha beta\n"));
    macOSDocumentModel &model = *note.model;
    model.beginUndoGrouping(QStringLiteral("Fold"));
    model.beginUndoGrouping(QStringLiteral("Typing"));
    // The depth is read through the class, not through the model, so it is shared by every model.
    // An unbalanced begin in one test would still be counted in the next, which is why both groups
    // are closed and the zero checked below.
    EXPECT_EQ(macOSDocumentModel::undoGroupDepth(), 2);
    model.replaceCharacters({ 0, 5 }, QStringLiteral("gamma"));
    // The range is that of the new text as it now stands, and the string is what stood there
    // before. The last argument is the selection that the undo puts back.
    model.registerUndoForTextChange({ 0, 5 }, QHMutableAttributedString(QStringLiteral("alpha")), { 0, 0 });
    model.endUndoGrouping();
    model.endUndoGrouping();
    EXPECT_EQ(macOSDocumentModel::undoGroupDepth(), 0);
    QHUndoManager &undo = *note.document.undoManager();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Fold"));
    undo.undo();
    EXPECT_EQ(model.string(), QStringLiteral("alpha beta\n"));
    EXPECT_FALSE(undo.canUndo());

    // Without a view nothing reaches an undo manager and the depth is left alone.
    model.unregisterTextView(&note.view);
    undo.removeAllActions();
    model.beginUndoGrouping(QStringLiteral("Fold"));
    model.registerUndoAction([] {});
    model.registerUndoForTextChange({ 0, 1 }, QHMutableAttributedString(QStringLiteral("a")), { 0, 0 });
    model.endUndoGrouping();
    // Neither the begin nor the end was counted, since the model has no view to find an undo
    // manager through. The pair has to skip the count on both sides, or the shared depth would
    // drift away from zero.
    EXPECT_EQ(macOSDocumentModel::undoGroupDepth(), 0);
    EXPECT_FALSE(undo.canUndo());
    // With no view to ask, the selection falls back to the start of the text.
    EXPECT_EQ(model.selectedRange(), (QHRange { 0, 0 }));
    model.registerTextView(&note.view);
}

TEST(macOSDocumentModel, AReplacementUndoesAndRedoesWithTheCaretOfItsTime)
{
    OpenNote note(QStringLiteral("0123456789abcdefghij\n"));
    macOSDocumentModel &model = *note.model;
    QHUndoManager &undo = *note.document.undoManager();
    note.view.selection = { 13, 0 };
    // The original has to be copied out before the replacement, while "abc" is still at 10 to 12.
    const QHMutableAttributedString original = model.attributedSubstring({ 10, 3 });
    model.replaceCharacters({ 10, 3 }, QStringLiteral("WXYZ"));
    // Three characters gave way to four, so the undo must take out {10, 4} and not the {10, 3}
    // that was replaced. The caret of 13 is where it stood before the edit, 10 + 3.
    model.registerUndoForTextChange({ 10, 4 }, original, { 13, 0 });
    // This is the caret after the edit, 10 + 4. The redo below must bring it back, although only
    // the 13 was handed over at registration.
    note.view.selection = { 14, 0 };

    undo.undo();
    EXPECT_EQ(model.string(), QStringLiteral("0123456789abcdefghij\n"));
    EXPECT_EQ(note.view.selection, (QHRange { 13, 0 }));
    undo.redo();
    EXPECT_EQ(model.string(), QStringLiteral("0123456789WXYZdefghij\n"));
    EXPECT_EQ(note.view.selection, (QHRange { 14, 0 }));
    // The core's paragraphs must follow undo and redo just as the storage does, so the row is read
    // here as well as the string.
    EXPECT_EQ(note.model->core()->paragraphs().at(0).text, QStringLiteral("0123456789WXYZdefghij\n"));

    // A change made while the step runs is not registered a second time.
    undo.registerUndo(&undo, [&] {
        model.replaceCharacters({ 0, 1 }, QStringLiteral("#"));
        model.registerUndoForTextChange({ 0, 1 }, QHMutableAttributedString(QStringLiteral("0")), { 0, 0 });
    });
    undo.undo();
    // A registration made while an undo runs would land on the redo side. Nothing to redo
    // therefore shows that the model ignored the call made inside the step.
    EXPECT_FALSE(undo.canRedo());

    // A range that no longer fits: nothing happens and nothing is left to redo.
    undo.removeAllActions();
    // The text is now "#123456789WXYZdefghij\n", so 15 to 17 hold "efg", which becomes "123". The
    // deletion two lines on is deliberately not registered: it cuts the 22 characters down to the
    // 7 of "#13hij\n", while the recorded range {15, 3} needs at least 18.
    model.replaceCharacters({ 15, 3 }, QStringLiteral("123"));
    model.registerUndoForTextChange({ 15, 3 }, QHMutableAttributedString(QStringLiteral("efg")), { 15, 0 });
    model.deleteCharacters({ 2, 15 });
    const QString shortened = model.string();
    // The step is used up without touching the text. Had it registered its opposite before
    // checking the range, a redo would be left that could not be carried out either.
    undo.undo();
    EXPECT_EQ(model.string(), shortened);
    EXPECT_FALSE(undo.canRedo());
}

TEST(macOSDocumentModel, AnExtraUndoStepRunsOnlyWhenItsCheckAnswersTrueAndSomethingCanBeUndone)
{
    OpenNote note(QStringLiteral("one\n"));
    macOSDocumentModel &model = *note.model;
    QHUndoManager &undo = *note.document.undoManager();
    int calls = 0;
    // The comma operator counts the call and then gives the answer. Nothing has been registered
    // yet, so the check is asked once and its true answer finds nothing to undo.
    model.afterUndoStep([&] { return ++calls, true; });
    drainEvents();
    EXPECT_EQ(calls, 1);

    model.replaceCharacters({ 0, 3 }, QStringLiteral("two"));
    model.registerUndoForTextChange({ 0, 3 }, QHMutableAttributedString(QStringLiteral("one")), { 0, 0 });
    // There is a change to undo this time, but the check answers false, so "two" must stay.
    model.afterUndoStep([&] { return ++calls, false; });
    drainEvents();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(model.string(), QStringLiteral("two\n"));
    model.afterUndoStep([&] { return ++calls, true; });
    drainEvents();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(model.string(), QStringLiteral("one\n"));
    // The extra step goes through the undo manager like an ordinary undo, so the user can still
    // redo what it took back.
    EXPECT_TRUE(undo.canRedo());
}

// The character whose attributes count is the one after the caret, or the last one when the caret
// stands at the end of the text. An empty text has no character to read, so the view keeps the
// attributes it had and is given a font if it lacks one.
TEST(macOSDocumentModel, TypingAttributesComeFromTheTextAtTheCaret)
{
    // The braces matter: with round brackets, OpenNote note(QString()) would be read as the
    // declaration of a function.
    OpenNote note { QString() };
    macOSDocumentModel &model = *note.model;
    note.view.typing = { { QStringLiteral("kept"), 1 } };
    model.resetTypingAttributes();
    EXPECT_EQ(note.view.typing.value(QStringLiteral("kept")), 1);
    EXPECT_TRUE(note.view.typing.contains(QHTextAttributes::font()));

    model.replaceCharacters({ 0, 0 }, QStringLiteral("ab"));
    model.addAttributes({ { QStringLiteral("mark"), QStringLiteral("a") } }, { 0, 1 });
    model.addAttributes({ { QStringLiteral("mark"), QStringLiteral("b") } }, { 1, 1 });
    // Each pair is a caret and the character it must take its attributes from. In "ab" the carets
    // 0 and 1 read the characters 0 and 1, and caret 2, past the last character, falls back to 1.
    for (const auto &[caret, from] : { std::pair { 0, 0 }, std::pair { 1, 1 }, std::pair { 2, 1 } }) {
        note.view.selection = { caret, 0 };
        model.resetTypingAttributes();
        EXPECT_EQ(note.view.typing, model.attributes(from)) << caret;
        EXPECT_EQ(
            note.view.typing.value(QStringLiteral("mark")), from == 0 ? QStringLiteral("a") : QStringLiteral("b"));
    }
    // Positions outside the text, such as the length itself or a negative one, give an empty set,
    // so callers need no range check of their own.
    EXPECT_TRUE(model.attributes(2).isEmpty());
    EXPECT_TRUE(model.attributes(-1).isEmpty());
}

// Both reading and setting the selection go through whichever view has focus at that moment, so
// moving the focus is enough to switch; nothing has to be registered again.
TEST(macOSDocumentModel, TheFocusedViewIsTheActiveOne)
{
    OpenNote note(QStringLiteral("text\n"));
    HeadlessView other(note.document.undoManager());
    note.model->registerTextView(&other);
    other.selection = { 2, 0 };
    // Registering a second view does not make it the active one: the answer is still {0, 0}, not
    // the {2, 0} of the view that came last.
    EXPECT_EQ(note.model->selectedRange(), (QHRange { 0, 0 }));
    other.focused = true;
    EXPECT_EQ(note.model->selectedRange(), (QHRange { 2, 0 }));
    note.model->setSelectedRange({ 3, 1 });
    EXPECT_EQ(other.selection, (QHRange { 3, 1 }));
    // The second view is declared after the note and so is destroyed before it. It has to be taken
    // off the model first, or the model would keep the address of a view that is gone.
    note.model->unregisterTextView(&other);
}

// The document's text is a snapshot that edits of the storage do not touch. It is written back at
// a detach, and then only once no view is left, since the remaining view goes on editing the same
// model.
TEST(macOSDocumentModel, ClosingOneOfTwoViewsWritesNothingBackAndClosingBothWritesEverything)
{
    QHDocument document;
    document.documentText = QStringLiteral("# Plan\n- [ ] call\n");
    auto model = std::make_shared<macOSDocumentModel>();
    HeadlessView first(document.undoManager());
    HeadlessView second(document.undoManager());
    model->registerTextView(&first);
    model->registerTextView(&second);
    model->attachToDocument(&document);
    EXPECT_EQ(document.editorModel.get(), model.get());
    const quint64 generation = model->documentLoadGeneration();
    model->attachToDocument(&document);
    // Attaching again to the document the model already shows must not load it a second time; an
    // unchanged generation tells that no load took place.
    EXPECT_EQ(model->documentLoadGeneration(), generation);

    // From here on the storage and the document's text differ by the "Intro" line, which makes a
    // write-back visible.
    model->storage().replaceCharacters({ 0, 0 }, QStringLiteral("Intro\n"));
    second.selection = { 4, 0 };
    model->unregisterTextView(&first);
    model->detachFromDocument();
    EXPECT_EQ(document.documentText, QStringLiteral("# Plan\n- [ ] call\n"));
    EXPECT_EQ(document.editorModel.get(), model.get());

    // The view leaves before the detach, yet its caret of 4 still has to reach the document, so
    // the selection must outlive the registration.
    model->unregisterTextView(&second);
    model->detachFromDocument();
    EXPECT_EQ(document.documentText, QStringLiteral("Intro\n# Plan\n- [ ] call\n"));
    EXPECT_EQ(document.cursorIndex, 4);
    ASSERT_EQ(document.taskEntries.size(), 1);
    // The task was at paragraph 1 when the document was loaded. The inserted "Intro" line pushes
    // it to 2, so the entries are taken from the present rows and not kept from the load.
    EXPECT_EQ(document.taskEntries.first().paragraphIndex, 2);
    EXPECT_EQ(document.editorModel, nullptr);
    EXPECT_EQ(model->currentDocument(), nullptr);
}

TEST(macOSDocumentModel, FoldsAndTaskIdentitiesComeBackAtAttach)
{
    QHDocument document;
    document.documentText = QStringLiteral("# A\nunder a\n# B\n- [ ] task\n");
    // Fold and task indices count the paragraphs of the full text, hidden ones included. The task
    // is therefore stored under 3 but found in row 2 of the shown text, because "under a" is
    // folded away above it.
    document.foldedIndices = { 0 };
    const QUuid task = QUuid::createUuid();
    document.taskEntries = { { 3, task, std::nullopt } };
    auto model = std::make_shared<macOSDocumentModel>();
    model->attachToDocument(&document);
    EXPECT_EQ(model->string(), QStringLiteral("# A\n# B\n- [ ] task\n"));
    EXPECT_EQ(model->core()->paragraphs().at(2).id, task);
    // Putting stored folds back is not a change by the user, so it must not mark the fold state as
    // needing to be saved.
    EXPECT_FALSE(document.foldStateDirty);
    // The folded line is styled after the load, so that it comes back styled.
    drainEvents();
    const auto stashed = model->core()->foldedSections().first().paragraphs().first().attrText;
    ASSERT_TRUE(stashed);
    ASSERT_FALSE(stashed->runs().isEmpty());
    EXPECT_TRUE(stashed->runs().first().attributes.contains(QHTextAttributes::paragraphStyle()));
    model->detachFromDocument();
    // The hidden line is woven back under its heading, so a folded note never loses text when it
    // is written back.
    EXPECT_EQ(document.documentText, QStringLiteral("# A\nunder a\n# B\n- [ ] task\n"));
    EXPECT_EQ(document.foldedIndices, (QList<qint64> { 0 }));
}

// The view counts from the start of the hoisted part, while the document's cursor counts from the
// start of the full text. "# A\n" and "intro\n" are hidden and take 4 + 6 characters, so caret 2
// is written as 12.
TEST(macOSDocumentModel, TheCursorWrittenBackWhileHoistedCountsTheHiddenPrefix)
{
    OpenNote note(QStringLiteral("# A\nintro\n# B\nbody\n"));
    ASSERT_TRUE(note.model->core()->hoist(2));
    ASSERT_TRUE(note.model->isHoisted());
    note.view.selection = { 2, 0 };
    note.model->handStateToDocument();
    EXPECT_EQ(note.document.documentText, QStringLiteral("# A\nintro\n# B\nbody\n"));
    EXPECT_EQ(note.document.cursorIndex, 10 + 2);
}

// The new text puts "new\n", four characters, in front of the old one. A selection stays with the
// text it was in, so 17 becomes 21 and 2 becomes 6, and this holds for each registered view, not
// only for the active one.
TEST(macOSDocumentModel, AReloadMapsEachSelectionClearsUndoAndMarksFoldsOnlyWhenTheyChanged)
{
    OpenNote note(QStringLiteral("# A\nunder a\n# B\nend\n"));
    HeadlessView other(note.document.undoManager());
    note.model->registerTextView(&other);
    note.view.selection = { 17, 0 }; // in "end"
    other.selection = { 2, 0 };
    // An empty action is enough: it gives the undo manager something to lose. Recorded steps hold
    // ranges of the old text and would hit the wrong characters after a reload.
    note.document.undoManager()->registerUndo(&note, [] {});

    note.document.documentText = QStringLiteral("new\n# A\nunder a\n# B\nend\n");
    note.model->reloadFromDocument();
    EXPECT_EQ(note.model->string(), note.document.documentText);
    EXPECT_EQ(note.view.selection, (QHRange { 21, 0 }));
    EXPECT_EQ(other.selection, (QHRange { 6, 0 }));
    EXPECT_FALSE(note.document.undoManager()->canUndo());
    EXPECT_GE(note.view.breaks, 1);
    EXPECT_FALSE(note.document.foldStateDirty);

    // A folded heading whose text the reload keeps stays folded; a lost fold marks the state.
    note.model->core()->fold(1);
    drainEvents();
    // The fold itself marks the state, so the flag is cleared only after its events have run.
    // Otherwise the check after the reload could not tell the two apart.
    note.document.foldStateDirty = false;
    note.document.documentText = QStringLiteral("new\n# A\nunder a\n# B\nend\nmore\n");
    note.model->reloadFromDocument();
    EXPECT_EQ(note.document.foldedIndices, (QList<qint64> { 1 }));
    EXPECT_FALSE(note.document.foldStateDirty);
    // No heading is left to carry the fold. The document's own list of folds no longer agrees with
    // what is shown, and that has to be saved.
    note.document.documentText = QStringLiteral("plain\n");
    note.model->reloadFromDocument();
    EXPECT_TRUE(note.document.foldedIndices.isEmpty());
    EXPECT_TRUE(note.document.foldStateDirty);
    note.model->unregisterTextView(&other);
}

TEST(macOSDocumentModel, AnEditMarksTheDocumentEditedAndItsTextIsTakenWhenRead)
{
    OpenNote note(QStringLiteral("# A\nunder a\n"));
    note.model->core()->fold(0);
    drainEvents();
    EXPECT_TRUE(note.document.foldStateDirty);
    EXPECT_EQ(note.document.foldedIndices, (QList<qint64> { 0 }));
    // The insertion goes in front of a folded heading. The fold has to move along with its row, or
    // the hidden "under a" would come back in the wrong place when the state is handed over.
    note.model->storage().replaceCharacters({ 0, 0 }, QStringLiteral("top\n"));
    drainEvents();
    EXPECT_TRUE(note.document.isDocumentEdited());
    note.model->handStateToDocument();
    EXPECT_EQ(note.document.documentText, QStringLiteral("top\n# A\nunder a\n"));
}

// The core updates its rows from each edit instead of parsing the whole note again. Every step is
// compared with a build from scratch, which catches rows the update failed to reach. The seeds are
// fixed, so a failure can be repeated from the seed and step it prints.
TEST(macOSDocumentModel, RandomEditsKeepTheCacheEqualToAFreshBuild)
{
    const QStringList pieces { QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("- [ ] task\n"),
        QStringLiteral("# Head\n"), QStringLiteral("```\ncode\n```\n"), QStringLiteral("\tchild\n"),
        QStringLiteral("> quote\n| a | b |\n|---|---|\n") };
    for (quint32 seed = 1; seed <= 6; ++seed) {
        QRandomGenerator random(seed);
        OpenNote note(QStringLiteral("# Title\nline one\n\tline two\n- item\n"));
        macOSDocumentModel &model = *note.model;
        QHUndoManager &undo = *note.document.undoManager();
        for (int step = 0; step < 60; ++step) {
            const qsizetype length = model.length();
            // Kind 2 deletes, 3 undoes, 4 redoes, and 0 and 1 insert. An undo or redo that finds
            // nothing to do becomes an insertion, so early steps are not wasted.
            const quint32 kind = random.bounded(5u);
            if (kind == 3 && undo.canUndo()) {
                undo.undo();
            } else if (kind == 4 && undo.canRedo()) {
                undo.redo();
            } else {
                // The upper bound is exclusive, so the + 1 lets the edit fall at the very end of
                // the text. The span is bounded by what follows that position, and may be 0.
                const qsizetype at = random.bounded(int(length + 1));
                const qsizetype span = kind == 2 ? random.bounded(int(length - at + 1)) : 0;
                const QString text = kind == 2 ? QString() : pieces.at(random.bounded(int(pieces.size())));
                // The old text and the old selection are both taken before the replacement;
                // afterwards they could no longer be read.
                const QHMutableAttributedString original = model.attributedSubstring({ at, span });
                const QHRange selection = note.view.selection;
                model.replaceCharacters({ at, span }, text);
                model.registerUndoForTextChange({ at, text.size() }, original, selection);
                note.view.selection = { at + text.size(), 0 };
            }
            ASSERT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString())
                << "seed " << seed << " step " << step;
            note.model->handStateToDocument();
            // Nothing is folded or hoisted here, so the full text and the shown text must be the
            // same string.
            ASSERT_EQ(note.document.documentText, model.string()) << "seed " << seed << " step " << step;
        }
    }
}

namespace {

// Each line is one paragraph and line i says its own number i, so a row index can be read straight
// from the text. Every tenth line, beginning with 0, is a heading and the others hold some inline
// markup.
QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += (i % 10 == 0 ? QStringLiteral("# Heading %1\n") : QStringLiteral("line %1 with *words*\n")).arg(i);
    return text;
}

// Whether the paragraph got its style from the renderer (a plain load gives only font and colour).
bool isStyled(macOSDocumentModel &model, qsizetype index)
{
    const Paragraph &row = model.core()->paragraphs().at(index);
    return model.attributes(row.range.location).contains(QHTextAttributes::paragraphStyle());
}

// Turns the event loop until the condition holds, for at most a minute.
bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // The condition is asked once more, so one that came true in the last turn before the time ran
    // out still counts.
    return condition();
}

bool waitForPresentation(macOSDocumentModel &model)
{
    const bool ready = waitUntil([&] { return !model.presentationPending(); });
    // Work posted at the very end of the phase runs before the caller looks at the result. The
    // answer is the one taken before this, so a phase that never ended is reported as false.
    drainEvents();
    return ready;
}

// Counts the rows from the given one to the end that still lack the renderer's style; 0 means the
// rest of the note is done.
qsizetype plainParagraphs(macOSDocumentModel &model, qsizetype from)
{
    qsizetype plain = 0;
    for (qsizetype index = from; index < model.core()->paragraphs().size(); ++index)
        plain += !isStyled(model, index);
    return plain;
}

} // namespace

TEST(macOSDocumentModel, ALargeNoteStylesAWindowAtOnceAndTheRestOffTheMainThread)
{
    QHDocument document;
    document.documentText = numberedLines(50000);
    HeadlessView view(document.undoManager());
    auto model = std::make_shared<macOSDocumentModel>();
    model->registerTextView(&view);
    model->attachToDocument(&document, [] { return qsizetype(0); });
    // Only the first window may be rendered while the note opens. The time this takes then does
    // not grow with the length of the note.
    EXPECT_LE(model->paragraphsRenderedOnMainThread(), macOSDocumentModel::firstWindowSize);
    ASSERT_TRUE(model->presentationPending());
    EXPECT_TRUE(isStyled(*model, 0));
    EXPECT_FALSE(isStyled(*model, 40000));
    int fired = 0;
    model->whenPresentationReady([&] { ++fired; });

    // Typing while the rest is rendered: the phase starts over on the new text, the gate fires once.
    model->storage().replaceCharacters({ 0, 0 }, QStringLiteral("typed\n"));
    ASSERT_TRUE(waitForPresentation(*model));
    // Row 40000 is looked at first because it is cheap; the count over some 50,000 rows runs only
    // once that row is styled, and not at each turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return !isStyled(*model, 40000) ? false : plainParagraphs(*model, 0) == 0; }));
    EXPECT_EQ(fired, 1);
    // Every row is styled by now and the count has still not passed one window, so the rest was
    // rendered elsewhere.
    EXPECT_LE(model->paragraphsRenderedOnMainThread(), macOSDocumentModel::firstWindowSize);
    EXPECT_EQ(plainParagraphs(*model, 0), 0);
    model->unregisterTextView(&view);
    model->detachFromDocument();
}

// The window starts 100 rows before the anchor and is moved to stay inside the note. Anchor 500
// gives 400 to 599; anchor 950 would give 850 to 1049 and is pulled back to 800 to 999. A note of
// 200 lines fits in whole and defers nothing, while 201 lines already do. An anchor past the end
// of the text counts as the start.
TEST(macOSDocumentModel, TheFirstWindowIsTwoHundredParagraphsAroundTheAnchor)
{
    struct Case {
        int lines;
        qsizetype anchorLine;
        bool deferred;
        qsizetype firstStyled;
    };
    for (const Case &c : { Case { 200, 0, false, 0 }, Case { 201, 0, true, 0 }, Case { 1000, 950, true, 800 },
             Case { 1000, 500, true, 400 }, Case { 1000, 5000, true, 0 } }) {
        QHDocument document;
        document.documentText = numberedLines(c.lines);
        HeadlessView view(document.undoManager());
        auto model = std::make_shared<macOSDocumentModel>();
        model->registerTextView(&view);
        const qsizetype anchor = c.anchorLine < c.lines ? c.anchorLine * 10 : 1'000'000;
        model->attachToDocument(&document, [&] {
            // The anchor is a position in the text, not a row. The fifth case answers 1,000,000,
            // which lies beyond its 1000 short lines.
            return c.anchorLine < c.lines ? model->core()->paragraphs().at(c.anchorLine).range.location : anchor;
        });
        EXPECT_EQ(model->presentationPending(), c.deferred) << c.lines;
        EXPECT_EQ(model->paragraphsRenderedOnMainThread(), std::min(c.lines, 200)) << c.lines;
        if (c.firstStyled > 0) {
            EXPECT_FALSE(isStyled(*model, c.firstStyled - 1)) << c.anchorLine;
        }
        EXPECT_TRUE(isStyled(*model, c.firstStyled)) << c.anchorLine;
        EXPECT_TRUE(isStyled(*model, c.firstStyled + 199)) << c.anchorLine;
        // The row after the window is checked only where there is one: for the window that starts
        // at 800, 800 + 200 is already the end.
        if (c.firstStyled + 200 < c.lines) {
            EXPECT_FALSE(isStyled(*model, c.firstStyled + 200)) << c.anchorLine;
        }
        ASSERT_TRUE(waitForPresentation(*model));
        EXPECT_TRUE(isStyled(*model, c.lines - 1));
        model->unregisterTextView(&view);
        model->detachFromDocument();
    }
}

// The phase must end even when its last view goes away, or whoever waits for the gate would wait
// forever. What was rendered is then dropped: row 999 lies outside the first window and stays
// plain.
TEST(macOSDocumentModel, ClosingTheLastViewDuringTheDeferredPhaseFiresTheGateWithoutApplying)
{
    QHDocument document;
    document.documentText = numberedLines(1000);
    HeadlessView view(document.undoManager());
    auto model = std::make_shared<macOSDocumentModel>();
    model->registerTextView(&view);
    model->attachToDocument(&document);
    ASSERT_TRUE(model->presentationPending());
    model->unregisterTextView(&view);
    ASSERT_TRUE(waitForPresentation(*model));
    EXPECT_FALSE(isStyled(*model, 999));
    model->detachFromDocument();
}

TEST(macOSDocumentModel, AReloadBeforeTheFirstPaintKeepsWhatWasAskedOfIt)
{
    QHDocument document;
    document.documentText = numberedLines(1000);
    HeadlessView view(document.undoManager());
    auto model = std::make_shared<macOSDocumentModel>();
    model->registerTextView(&view);
    model->attachToDocument(&document);
    ASSERT_TRUE(model->presentationPending());
    int fired = 0;
    model->whenPresentationReady([&] {
        ++fired;
        // The caret is set from inside the callback, so the result shows when it ran. Set before
        // the reload, 40 would have been mapped past the 8 characters of "changed\n" to 48; it
        // stays 40 because the callback waits for the reloaded note.
        view.setSelectedRange({ 40, 0 });
    });
    // The file changed on disk before the note was painted: its place is still the one asked for.
    document.documentText = QStringLiteral("changed\n") + numberedLines(1000);
    model->reloadFromDocument();
    ASSERT_TRUE(waitForPresentation(*model));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(view.selectedRange(), (QHRange { 40, 0 }));
    // One line was added to the thousand, so row 1000 is the last one.
    EXPECT_TRUE(isStyled(*model, 1000));
    model->unregisterTextView(&view);
    model->detachFromDocument();
}

// Whether every row's styled text is the storage's styling of its line.
QString rowStylesDifferFromTheText(macOSDocumentModel &model)
{
    const QHParagraphList &rows = model.core()->paragraphs();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const Paragraph &row = rows.at(index);
        // A row without styled text counts as different too. The first such row is named, and an
        // empty answer means that all of them agree.
        if (!row.attrText || QHMutableAttributedString(*row.attrText) != model.attributedSubstring(row.range))
            return QStringLiteral("row %1").arg(index);
    }
    return {};
}

TEST(macOSDocumentModel, ALongNoteStyledBeforeItsRowsAreBuiltEndsAsALoadThatBuiltThemFirst)
{
    // Blocks that lines after the first window close (or open): the window is styled from the
    // lines up to it, and the rows of the whole note mend what they read differently.
    const QStringList blocks { QString(), QStringLiteral("```\n") + numberedLines(100) + QStringLiteral("```\n"),
        numberedLines(48) + QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n"),
        numberedLines(40) + QStringLiteral("<!--\n") + numberedLines(60) + QStringLiteral("-->\n"),
        numberedLines(49) + QStringLiteral("```\n") };
    // With the anchor at 0 the window covers rows 0 to 199 and the block begins at row 150. The
    // closing fence and the end of the comment fall at row 251, the table's header and rule are
    // rows 198 and 199 with its body at 200, and the last block opens a fence in row 199 that
    // nothing closes.
    for (const QString &block : blocks) {
        const QString text = numberedLines(150) + block + numberedLines(600);
        // The second anchor lies in the last 600 lines, well below the block. That window has to
        // be styled rightly although what decides its reading stands far above it.
        for (const qsizetype anchor : { qsizetype(0), text.indexOf(QStringLiteral("line 299 ")) }) {
            QHDocument early;
            QHDocument whole;
            early.documentText = text;
            whole.documentText = text;
            HeadlessView earlyView(early.undoManager());
            HeadlessView wholeView(whole.undoManager());
            auto styledFirst = std::make_shared<macOSDocumentModel>();
            auto builtFirst = std::make_shared<macOSDocumentModel>();
            styledFirst->registerTextView(&earlyView);
            builtFirst->registerTextView(&wholeView);
            styledFirst->attachToDocument(&early, [&] { return anchor; });
            // An anchor that reads the rows has them built before anything is styled.
            builtFirst->attachToDocument(
                &whole, [&] { return builtFirst->core()->paragraphs().isEmpty() ? 0 : anchor; });
            EXPECT_EQ(styledFirst->paragraphsRenderedOnMainThread(), macOSDocumentModel::firstWindowSize);
            ASSERT_TRUE(styledFirst->presentationPending());
            ASSERT_TRUE(waitForPresentation(*styledFirst));
            ASSERT_TRUE(waitForPresentation(*builtFirst));
            // Both the characters and their attributes are compared, so the order of styling and
            // building may leave no trace in the result.
            EXPECT_TRUE(styledFirst->storage().attributedString() == builtFirst->storage().attributedString())
                << block.size() << " " << anchor;
            EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*styledFirst->core()), QString());
            EXPECT_EQ(rowStylesDifferFromTheText(*styledFirst), QString());
            for (const auto &model : { styledFirst, builtFirst }) {
                model->unregisterTextView(model == styledFirst ? &earlyView : &wholeView);
                model->detachFromDocument();
            }
        }
    }
}

TEST(macOSDocumentModel, TheRowsOfALongNoteTakeInWhatChangedBeforeTheyArrived)
{
    const QString text = numberedLines(5000);
    // Line numbers and rows agree here, so this is the start of row 3001, far beyond the first
    // window. The space at the end of the search text keeps it to exactly this number.
    const qsizetype line = text.indexOf(QStringLiteral("line 3001 "));
    {
        // Attributes set before the rows are in are read into them.
        OpenNote note(text);
        note.model->storage().addAttributes({ { QStringLiteral("mark"), 1 } }, { line, 4 });
        // The rows are asked for only after the attributes were set. They must be built from the
        // storage as it is now, not from the text as it was loaded.
        EXPECT_TRUE(note.model->core()->paragraphs().at(3001).attrText->runs().first().attributes.contains(
            QStringLiteral("mark")));
        EXPECT_EQ(rowStylesDifferFromTheText(*note.model), QString());
    }
    {
        // Typing before the rows are in: the edit meets the rows of the text it was made in.
        OpenNote note(text);
        macOSDocumentModel &model = *note.model;
        int fired = 0;
        model.whenPresentationReady([&] { ++fired; });
        model.storage().replaceCharacters({ line, 0 }, QStringLiteral("# typed\n"));
        EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString());
        EXPECT_EQ(model.core()->paragraphs().at(3001).type, ParagraphType::heading(1));
        ASSERT_TRUE(waitForPresentation(model));
        EXPECT_TRUE(waitUntil([&] { return plainParagraphs(model, 0) == 0; }));
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(rowStylesDifferFromTheText(model), QString());
        model.handStateToDocument();
        EXPECT_EQ(note.document.documentText, model.string());
    }
}

TEST(macOSDocumentModel, EditsRestyleTheParagraphsTheyTouch)
{
    OpenNote note(QStringLiteral("plain\nbody\n"));
    macOSDocumentModel &model = *note.model;
    // Position 6 is the start of "body". Its font is the measure for plain text in the checks that
    // follow.
    const QVariant bodyFont = model.attributes(6).value(QHTextAttributes::font());

    // Typing turns a line into a heading: it takes the heading's style at once.
    model.storage().replaceCharacters({ 0, 0 }, QStringLiteral("# "));
    EXPECT_NE(model.attributes(0).value(QHTextAttributes::font()), bodyFont);
    // The two characters of "# " move "body" from 6 to 8. It must keep its font, since only the
    // first line became a heading.
    EXPECT_EQ(model.attributes(8).value(QHTextAttributes::font()), bodyFont);

    // A paste of several lines styles every line it brings.
    model.storage().replaceCharacters({ model.length(), 0 }, QStringLiteral("## one\n## two\n## three\n"));
    for (qsizetype index = 2; index < 5; ++index) {
        EXPECT_TRUE(isStyled(model, index)) << index;
        EXPECT_NE(model.attributes(model.core()->paragraphs().at(index).range.location).value(QHTextAttributes::font()),
            bodyFont)
            << index;
    }

    // A change of attributes alone leaves the rows as they were.
    const QList<Paragraph> before = model.core()->paragraphs().toList();
    model.storage().addAttributes({ { QStringLiteral("mark"), 1 } }, { 0, model.length() });
    const QList<Paragraph> after = model.core()->paragraphs().toList();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype index = 0; index < after.size(); ++index) {
        // A new identity would mean that the row was rebuilt, and whatever is remembered by
        // identity, such as a task, would lose its row.
        EXPECT_EQ(after.at(index).id, before.at(index).id);
        EXPECT_EQ(after.at(index).range, before.at(index).range);
    }
    EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString());
}

TEST(macOSDocumentModel, AnOutlineWithoutARoundTripTakesItsRowIdentitiesFromTheLoadedText)
{
    QHDocument document;
    document.isExternalBike = true;
    document.documentText = QStringLiteral("one\n\ttwo\nthree\n");
    auto model = std::make_shared<macOSDocumentModel>();
    model->attachToDocument(&document);
    ASSERT_TRUE(document.externalLineIDs);
    EXPECT_EQ(document.externalLineIDs->size(), 3);
    EXPECT_EQ(document.externalLineIDs->first(), model->core()->paragraphs().at(0).id);
    // The lengths include the tab and the line break: "one\n" is 4, "\ttwo\n" 5 and "three\n" 6.
    // Together they cover the whole text.
    EXPECT_EQ(document.externalLineLengths, (QList<qint64> { 4, 5, 6 }));
    model->detachFromDocument();
    EXPECT_EQ(document.externalLineLengths, (QList<qint64> { 4, 5, 6 }));
}

TEST(macOSDocumentModel, StructuralEditsHoldFocusStillAndAskForAFullRedisplay)
{
    OpenNote note(QStringLiteral("# A\nunder a\n# B\nbody\n"));
    macOSDocumentModel &model = *note.model;
    HeadlessView &view = note.view;
    drainEvents();
    // Opening the note leaves work of its own behind. It is run and flushed here, so that what is
    // counted below comes from the edits alone.
    model.flushPendingDisplayRefresh();

    // A fold: focus stands still for the edit only, table offsets are dropped, no image relayout.
    ASSERT_GT(model.core()->fold(0), 0);
    // Focus is held as soon as the fold is made, but let go only when the events run. Code that
    // folds and looks at the view at once still finds it held.
    EXPECT_EQ(view.suppressions, (QList<bool> { true }));
    drainEvents();
    EXPECT_EQ(view.suppressions, (QList<bool> { true, false }));
    EXPECT_EQ(view.tableOffsetDrops, 1);
    EXPECT_TRUE(model.needsFullDisplayRefresh());
    model.flushPendingDisplayRefresh();
    EXPECT_FALSE(model.needsFullDisplayRefresh());

    // An unfold brings its rows back styled.
    view.suppressions.clear();
    model.core()->unfold(0);
    drainEvents();
    EXPECT_EQ(view.suppressions, (QList<bool> { true, false }));
    EXPECT_TRUE(model.needsFullDisplayRefresh());
    EXPECT_TRUE(isStyled(model, 1));
    EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString());

    // A hoist and an unhoist lay the inline images out again once the edit is over.
    model.flushPendingDisplayRefresh();
    // After the unfold the rows are "# A", "under a", "# B" and "body" again, so 2 is the second
    // heading.
    ASSERT_TRUE(model.core()->hoist(2));
    EXPECT_EQ(view.imageRelayouts, 0);
    drainEvents();
    EXPECT_EQ(view.imageRelayouts, 1);
    EXPECT_TRUE(model.needsFullDisplayRefresh());
    model.core()->unhoist();
    drainEvents();
    EXPECT_EQ(view.imageRelayouts, 2);
    // The count is still the 1 of the fold: unfold, hoist and unhoist have not dropped the table
    // offsets.
    EXPECT_EQ(view.tableOffsetDrops, 1);

}

namespace {

QVariant colourAt(macOSDocumentModel &model, qsizetype location)
{
    return model.attributes(location).value(QHTextAttributes::foregroundColor());
}

} // namespace

TEST(macOSDocumentModel, CodeLinesAreColouredInTheirBlocksLanguageAsTheNoteOpens)
{
    // "let" is a keyword, the space after it plain code; both blocks of the long note are
    // coloured, the one in the first window and the one styled after it.
    const QString block = QStringLiteral("```swift\nlet a = 1\n```\n");
    for (const QString &text : { QStringLiteral("intro\n") + block, block + numberedLines(400) + block }) {
        QHDocument document;
        document.documentText = text;
        HeadlessView view(document.undoManager());
        auto model = std::make_shared<macOSDocumentModel>();
        model->registerTextView(&view);
        model->attachToDocument(&document);
        const qsizetype first = text.indexOf(QStringLiteral("let"));
        // This is checked before any waiting, so the first block must be coloured as part of
        // opening the note.
        EXPECT_NE(colourAt(*model, first), colourAt(*model, first + 3)) << text.size();
        ASSERT_TRUE(waitForPresentation(*model));
        // In the long note the last "let" is in row 404, outside the first window, so its colour
        // comes from the deferred phase. In the short note it is the same word as the first.
        const qsizetype last = text.lastIndexOf(QStringLiteral("let"));
        EXPECT_NE(colourAt(*model, last), colourAt(*model, last + 3)) << text.size();
        EXPECT_EQ(colourAt(*model, last), colourAt(*model, first)) << text.size();
        model->unregisterTextView(&view);
        model->detachFromDocument();
    }
}

TEST(macOSDocumentModel, CodeLinesAreColouredAgainFromTheLineWhoseStateChanged)
{
    OpenNote note(QStringLiteral("intro\n```swift\nlet a = 1\nlet b = 2\nlet c = 3\n```\nafter\n"));
    macOSDocumentModel &model = *note.model;
    drainEvents();
    // The colours of the keyword starting a line and of the space after it, as the text now is.
    const auto keyword = [&](const QString &line) { return colourAt(model, model.string().indexOf(line)); };
    const auto space = [&](const QString &line) { return colourAt(model, model.string().indexOf(line) + 3); };
    const QVariant keywordColour = keyword(QStringLiteral("let c"));
    const QVariant codeColour = space(QStringLiteral("let c"));
    ASSERT_NE(keywordColour, codeColour);

    // Opening a block comment on the first code line colours the lines after it as comment.
    const qsizetype lineA = model.string().indexOf(QStringLiteral("let a"));
    // The state at the end of this line changes, and with it the reading of each later code line,
    // although their own text stays the same. Colouring only the edited line again would leave
    // "let b" and "let c" as code.
    model.storage().replaceCharacters({ lineA, 0 }, QStringLiteral("/* "));
    drainEvents();
    const QVariant commentColour = keyword(QStringLiteral("let b"));
    EXPECT_NE(commentColour, keywordColour);
    EXPECT_NE(commentColour, codeColour);
    EXPECT_EQ(keyword(QStringLiteral("let c")), commentColour);
    EXPECT_EQ(space(QStringLiteral("let c")), commentColour);

    // Closing it gives the later lines their own colours back.
    const qsizetype endA = model.string().indexOf(QStringLiteral("\n"), lineA);
    model.storage().replaceCharacters({ endA, 0 }, QStringLiteral(" */"));
    drainEvents();
    EXPECT_EQ(keyword(QStringLiteral("let c")), keywordColour);
    EXPECT_EQ(space(QStringLiteral("let c")), codeColour);
    EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString());
}

TEST(macOSDocumentModel, ANewCodeBlockIsStyledWithoutSpellingMarksAndRefreshesDecorations)
{
    OpenNote note(QStringLiteral("intro\ncode line\nafter\n"));
    macOSDocumentModel &model = *note.model;
    HeadlessView &view = note.view;
    drainEvents();
    // The count starts again after the opening, so the refresh expected below belongs to the new
    // block.
    view.decorationRefreshes = 0;

    model.storage().replaceCharacters({ 6, 0 }, QStringLiteral("```\n"));
    // The position is searched for anew, since the first fence moved it by four. Until this second
    // fence is in, the block runs to the end of the note and takes "after" in as well.
    model.storage().replaceCharacters({ model.string().indexOf(QStringLiteral("after")), 0 }, QStringLiteral("```\n"));
    drainEvents();
    // The rows are now "intro", the fence, "code line", the fence and "after", so 2 is the line
    // that became code.
    const Paragraph code = model.core()->paragraphs().at(2);
    ASSERT_TRUE(code.inCodeBlock);
    EXPECT_TRUE(view.spellingCleared.contains(code.range));
    EXPECT_FALSE(view.spellingCleared.contains(model.core()->paragraphs().at(0).range));
    EXPECT_GE(view.decorationRefreshes, 1);
    EXPECT_TRUE(model.needsFullDisplayRefresh());
    EXPECT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString());
}

// Edits are made on the shown text while parts of the note are folded away. After each step the
// rows must equal a fresh build, and at the end the hidden and shown parts must still join to the
// full text.
TEST(macOSDocumentModel, RandomEditsIntoFoldedRowsKeepTheCacheAndTheFullText)
{
    const QStringList pieces { QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("# Head\n"),
        QStringLiteral("\tchild\n"), QStringLiteral("- [ ] task\n") };
    for (quint32 seed = 1; seed <= 6; ++seed) {
        QRandomGenerator random(seed);
        OpenNote note(QStringLiteral("# One\nunder one\n\tdeeper\n# Two\nunder two\n# Three\nlast\n"));
        macOSDocumentModel &model = *note.model;
        QString full = note.document.documentText;
        int stepsWithFolds = 0;
        for (int step = 0; step < 50; ++step) {
            const quint32 kind = random.bounded(4u);
            if (kind == 3) {
                // Fold a row that has something under it, when one is shown.
                const qsizetype index = random.bounded(int(model.core()->paragraphs().size()));
                model.core()->fold(index);
            } else {
                const qsizetype length = model.length();
                const qsizetype at = random.bounded(int(length + 1));
                const qsizetype span = kind == 2 ? random.bounded(int(length - at + 1)) : 0;
                const QString text = kind == 2 ? QString() : pieces.at(random.bounded(int(pieces.size())));
                // An edit next to hidden rows may need preparing first, so the range that comes
                // back is the one to edit, not the one asked for. The preparation must come right
                // before the replacement, as both refer to the same state of the text.
                const QHRange range = text.isEmpty() ? QHGuardedEdit::prepareDeletion(*model.core(), { at, span })
                                                     : QHGuardedEdit::prepareReplacement(*model.core(), { at, span }, text);
                model.replaceCharacters(range, text);
            }
            drainEvents();
            ASSERT_EQ(QHEditScript::differenceFromFreshBuild(*model.core()), QString())
                << "seed " << seed << " step " << step;
            model.handStateToDocument();
            full = note.document.documentText;
            // A bool adds 0 or 1. A run in which nothing was ever folded would prove little, so
            // each seed must have had folds after at least one step.
            stepsWithFolds += !model.core()->foldedSections().isEmpty();
        }
        EXPECT_GT(stepsWithFolds, 0) << "seed " << seed;
        // Opening every fold shows exactly the text the document was given.
        model.core()->unfoldAll();
        drainEvents();
        // This is the text handed over after the last step, when folds may still have been closed.
        // Equality shows that the hand-over had put the hidden rows where unfolding shows them.
        EXPECT_EQ(model.string(), full) << "seed " << seed;
        EXPECT_TRUE(model.core()->foldedSections().isEmpty()) << "seed " << seed;
    }
}
