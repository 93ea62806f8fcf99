// What an open note tells the rest of the application while it is edited: the layout's answers,
// task changes that reach the index and the task views before a save, and wiki links checked
// against the index in the background.

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTask.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHOutlineFiles.h"
#include "Quillhive/Documents/macOSBacklinkVerifier.h"
#include "tests/Documents/macOSDocumentModelTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QSemaphore>

#include <gtest/gtest.h>

namespace {

// The live task changes posted while it lives.
struct HeardTaskChanges {
    // Changes are delivered on the posting thread, so each one is in the list as soon as it has
    // been posted. The tests can therefore tell a change posted at once from one that waits for
    // the event loop.
    HeardTaskChanges()
    {
        connection = QHNotificationCenter::defaultCenter().addObserver(qhTaskLiveChanged, nullptr,
            QHNotificationCenter::Delivery::postingThread, [this](const QHNotification &notification) {
                changes.append(notification.userInfo.value(QStringLiteral("change")).value<QHTaskLiveChange>());
            });
    }
    // The observer holds a pointer to this object, so it has to be removed before the object goes
    // away.
    ~HeardTaskChanges() { QHNotificationCenter::defaultCenter().removeObserver(connection); }
    // The changes of state, without the typed text a core edit of a task line is also told as.
    QList<QHTaskLiveChange> semantic() const
    {
        QList<QHTaskLiveChange> found;
        for (const QHTaskLiveChange &change : changes) {
            if (change.origin == QHTaskLiveChange::Origin::semantic)
                found.append(change);
        }
        return found;
    }
    QList<QHTaskLiveChange> changes;
    QMetaObject::Connection connection;
};

// Each call works in a context of its own and saves it, so the note can be read through other
// contexts afterwards. Without an id the note keeps the one it was created with.
std::shared_ptr<QHNote> addIndexedNote(const QString &title, std::optional<QUuid> id = std::nullopt)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    auto note = QHNote::create(title);
    if (id)
        note->setId(*id);
    context->insert(note);
    context->save();
    return note;
}

// Link rows of the indexed note, unresolved, in order.
void addLinkRows(const QUuid &noteID, const QStringList &references)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    QHFetchDescriptor<QHNote> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
    // The note must already be in the index, since first() on an empty result is not allowed.
    const std::shared_ptr<QHNote> note = context->fetch(descriptor).first();
    for (qsizetype i = 0; i < references.size(); ++i) {
        // The rows are numbered from 0 in the order of the references, and each starts without a
        // target id, which is what a later healing fills in.
        const auto row = QHBackLink::create(QStringLiteral("line"), i, std::nullopt, references.at(i));
        row->setNote(note);
        context->insert(row);
    }
    context->save();
}

// A new context for each call reads what has been saved by then, not the values of an object
// fetched earlier. The answer is null when no row has the id.
std::shared_ptr<QHTask> indexedTask(const QUuid &id)
{
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    QHFetchDescriptor<QHTask> descriptor;
    descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), id);
    const QList<std::shared_ptr<QHTask>> rows = context->fetch(descriptor);
    return rows.isEmpty() ? nullptr : rows.first();
}

// Each checked link of the storage: its range and the record it carries.
QList<std::pair<QHRange, QHBlTarget>> checkedLinks(macOSDocumentModel &model)
{
    QList<std::pair<QHRange, QHBlTarget>> found;
    model.storage().enumerateAttribute(QHInlineKeys::qhBacklink(), { 0, model.storage().length() },
        [&](const QVariant &value, QHRange range, bool &) {
            // The attribute can also hold values of another type, so only those carrying a
            // QHBlTarget count as checked.
            if (value.typeId() == qMetaTypeId<QHBlTarget>())
                found.append({ range, value.value<QHBlTarget>() });
        });
    return found;
}

// Holds the first lookup until released, then answers it as told; later lookups ask the index.
class GatedVerifier : public macOSBacklinkVerifier {
public:
    GatedVerifier(QHBacklinkState firstAnswer)
        : macOSBacklinkVerifier(QHModelContainer::shared().container())
        , firstAnswer(firstAnswer)
    {
    }
    QHBacklinkState lookupTarget(const QString &title) const override
    {
        // The exchange returns 1 to the first caller and 0 to later ones. Being atomic, it lets
        // exactly one lookup be held even if several run at once.
        if (first.fetchAndStoreOrdered(0) == 1) {
            // The lookup first signals that it has begun, then waits for the gate. A test waits
            // for entered, changes the note, and releases the gate. Without that release the
            // lookup would never end.
            entered.release();
            gate.acquire();
            return firstAnswer;
        }
        return macOSBacklinkVerifier::lookupTarget(title);
    }
    using macOSBacklinkVerifier::lookupTarget;

    QHBacklinkState firstAnswer;
    // The lookup is const, so the flag and the semaphores it changes have to be mutable.
    mutable QAtomicInt first = 1;
    mutable QSemaphore entered;
    mutable QSemaphore gate;
};

// An open note with an id, text and verifier of the test's choosing. The base opens an empty note
// first, and the constructor then attaches the model again with everything in place. Without a
// verifier given, the model keeps its own.
struct IndexedNote : OpenNote {
    explicit IndexedNote(const QString &text, std::shared_ptr<macOSBacklinkVerifier> verifier = nullptr,
        const QUuid &noteID = QUuid::createUuid())
        : OpenNote(QString())
    {
        // The model is taken off the empty document before its id and text are replaced, so the
        // second attach reads the new values as a fresh note.
        model->unregisterTextView(&view);
        model->detachFromDocument();
        document.noteID = noteID;
        document.documentText = text;
        // The verifier has to be set before attaching, because attaching starts the whole-note
        // check. Set later, it would miss the first lookup that the gated tests wait for.
        if (verifier)
            model->setBacklinkVerifier(std::move(verifier));
        model->registerTextView(&view);
        model->attachToDocument(&document);
    }
    // The checks finish through the event loop, so it has to run while waiting. The answer is
    // false if they do not finish within the waiting time.
    bool linksChecked() { return runEventsUntil([this] { return model->backlinkVerificationsFinished(); }); }
    // Gives the character offset of the first occurrence of the text, not a paragraph index, and
    // -1 when the text is absent.
    qsizetype rowOf(const QString &line) const { return model->string().indexOf(line); }
};

} // namespace

// ---- The layout's answers ----

TEST(macOSDocumentModelLayout, AModelWithoutTextGivesTheNeutralAnswers)
{
    auto model = std::make_shared<macOSDocumentModel>();
    EXPECT_TRUE(model->paragraphs().isEmpty());
    EXPECT_FALSE(model->paragraphIndex({ 0, 0 }));
    // The model was never attached and has no rows, so an index below zero, the first index and
    // one further on must all be answered without touching a row.
    for (qsizetype at : { qsizetype(-1), qsizetype(0), qsizetype(3) }) {
        EXPECT_FALSE(model->hasChildren(at));
        EXPECT_FALSE(model->childrenFolded(at));
        EXPECT_EQ(model->taskCounts(at), (macOSLayoutManagerDataSource::TaskCounts { 0, 0 }));
        EXPECT_FALSE(model->hasTaskComments(at));
        EXPECT_FALSE(model->isMeaningfullyHoistable(at));
        EXPECT_FALSE(model->estimateTotalText(at));
        EXPECT_TRUE(model->attachmentModes(at).isEmpty());
        EXPECT_FALSE(model->hasVisibleChits(at));
        EXPECT_TRUE(model->chits(at).isEmpty());
    }
    EXPECT_FALSE(model->suppressesGutterControls());
    EXPECT_FALSE(model->isHoisted());
    EXPECT_FALSE(model->hoistedRootID());
    EXPECT_FALSE(model->bikedPackageURL());
}

TEST(macOSDocumentModelLayout, RowsFoldsAndTaskCountsComeFromTheCore)
{
    const QString text = QStringLiteral("# P\n- [ ] a\n- [/] b\n- [x] c\n- [x] d\n- [-] e\n");
    // The text has five tasks: one open, one started, two done and one cancelled. A note gives 5
    // in total and 3 complete, with the cancelled one among the complete. An outline leaves it out
    // of both, giving 4 and 2.
    struct Case {
        bool outline;
        macOSLayoutManagerDataSource::TaskCounts counts;
    };
    // A note counts cancelled tasks as complete; an outline counts them in neither number.
    for (const Case &c : { Case { false, { 5, 3 } }, Case { true, { 4, 2 } } }) {
        QHDocument document;
        document.isExternalBike = c.outline;
        document.documentText = text;
        auto model = std::make_shared<macOSDocumentModel>();
        model->attachToDocument(&document);
        EXPECT_EQ(model->taskCounts(0), c.counts) << c.outline;
        EXPECT_TRUE(model->hasChildren(0));
        // The heading takes offsets 0 to 3 with its line break, so offset 5 lies in the first
        // task, which is paragraph 1.
        EXPECT_EQ(model->paragraphIndex({ 5, 0 }), 1);
        EXPECT_FALSE(model->bikedPackageURL());
        // The model is detached while the document of this round still exists.
        model->detachFromDocument();
    }

    OpenNote note(text);
    macOSDocumentModel &model = *note.model;
    const qsizetype count = model.paragraphs().size();
    // An index equal to the number of rows is one past the last, and must answer false instead of
    // reading there.
    EXPECT_FALSE(model.childrenFolded(count));
    ASSERT_TRUE(model.core()->fold(0));
    EXPECT_TRUE(model.childrenFolded(0));
    // The number of rows is asked for again, so the index is one past the end whatever the fold
    // did to the list.
    EXPECT_FALSE(model.childrenFolded(model.paragraphs().size()));
    model.core()->unfold(0);
    // Comments count when present, even empty.
    EXPECT_FALSE(model.hasTaskComments(1));
    // The comments are set to a null string, which still counts as a value being present. A test
    // for non-empty text would wrongly answer false here.
    model.core()->paragraphs().update(1, [](Paragraph &row) {
        row.taskDetail = QHTaskDetail(QStringLiteral("a"));
        row.taskDetail->comments = QString();
    });
    EXPECT_TRUE(model.hasTaskComments(1));
    EXPECT_FALSE(model.hasTaskComments(0));
}

TEST(macOSDocumentModelLayout, AFullRedrawAskedOnceHappensOnce)
{
    OpenNote note(QStringLiteral("one\ntwo\n"));
    CountingLayout layout(note.model);
    // Opening the note may leave a redraw pending. It is flushed and the counter set back to zero,
    // so that only the redraw asked for below is counted.
    note.model->flushPendingDisplayRefresh();
    layout.drawn = 0;
    note.model->setNeedsFullDisplayRefresh();
    note.model->flushPendingDisplayRefresh();
    // The first flush uses up the request, so this second one must draw nothing.
    note.model->flushPendingDisplayRefresh();
    EXPECT_EQ(layout.drawn, 1);
}

// ---- Live task changes ----

TEST(macOSDocumentModelLiveTasks, TickingATaskUpdatesItsRowAndTellsOnTheNextTurn)
{
    IndexedNote note(QStringLiteral("Plan\n- [ ] call Ann\n"));
    const QUuid task = note.model->paragraphs().at(1).id;
    {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        // The index row gets the paragraph's own id, which is what ties the task in the text to
        // its row.
        context->insert(QHTask::create(task, QStringLiteral("call Ann"), 1));
        context->save();
    }
    HeardTaskChanges heard;
    // The status is set at once, but the change is told only when the event loop next runs. The
    // empty list before drainEvents and the single change after it show both halves.
    ASSERT_TRUE(note.model->core()->setTaskStatus(task, 2));
    EXPECT_TRUE(heard.changes.isEmpty());
    drainEvents();
    const QList<QHTaskLiveChange> ticked = heard.semantic();
    ASSERT_EQ(ticked.size(), 1);
    EXPECT_EQ(ticked.first().taskID, task);
    EXPECT_EQ(ticked.first().noteID, *note.document.noteID);
    EXPECT_EQ(ticked.first().state.statusRaw, 2);
    // A change of state carries no text, which sets it apart from a typing change.
    EXPECT_FALSE(ticked.first().text);
    const auto row = indexedTask(task);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->statusRaw(), 2);
    EXPECT_TRUE(row->isComplete());
    ASSERT_TRUE(row->dateCompleted());
    // The first completion date is kept to compare with the dates after the later changes.
    const QDateTime stamped = *row->dateCompleted();

    // Done again keeps the first date; cancelled keeps it; reopened clears it.
    QHTaskDiscreteState done;
    done.statusRaw = 2;
    QHTaskDiscreteState cancelled;
    cancelled.statusRaw = 3;
    QHTaskDiscreteState started;
    started.statusRaw = 1;
    // Publishing directly updates the row before the call returns, so no events have to be run
    // between these steps.
    note.model->publishTaskLiveChange(task, *note.document.noteID, done, std::nullopt, {});
    EXPECT_EQ(indexedTask(task)->dateCompleted(), stamped);
    note.model->publishTaskLiveChange(task, *note.document.noteID, cancelled, std::nullopt, {});
    // Cancelling a done task leaves it complete, so its date stays the one from when it was first
    // done.
    EXPECT_EQ(indexedTask(task)->dateCompleted(), stamped);
    EXPECT_TRUE(indexedTask(task)->isComplete());
    note.model->publishTaskLiveChange(task, *note.document.noteID, started, std::nullopt, {});
    EXPECT_FALSE(indexedTask(task)->dateCompleted());
    EXPECT_FALSE(indexedTask(task)->isComplete());
    // A task the index does not know is still told.
    const qsizetype before = heard.changes.size();
    // There is no row to update for a new random id, yet the views must still hear of the change,
    // so the count goes up by one.
    note.model->publishTaskLiveChange(QUuid::createUuid(), *note.document.noteID, done, std::nullopt, {});
    EXPECT_EQ(heard.changes.size(), before + 1);
}

TEST(macOSDocumentModelLiveTasks, TypingInATaskIsToldOnceAMomentAfterTheLastKey)
{
    IndexedNote note(QStringLiteral("Plan\n- [ ] call\n- [ ] write\n"));
    const QUuid call = note.model->paragraphs().at(1).id;
    const QUuid write = note.model->paragraphs().at(2).id;
    {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        context->insert(QHTask::create(call, QStringLiteral("call"), 1));
        context->save();
    }
    HeardTaskChanges heard;
    QElapsedTimer sinceLastKey;
    // Five keys arrive about 40 ms apart, each starting the wait again. They must end in one
    // change holding the whole text, "call Anne", and not in one change per key.
    for (const QChar key : QStringLiteral(" Anne")) {
        // The end of the line is looked up for each key because the line grows by one character
        // every time.
        const qsizetype lineEnd = note.model->string().indexOf(u'\n', note.rowOf(QStringLiteral("call")));
        note.model->storage().replaceCharacters({ lineEnd, 0 }, QString(key));
        sinceLastKey.start();
        // The condition is never true, so this simply runs the event loop for the full 40 ms.
        runEventsUntil([] { return false; }, 40);
    }
    // Typing in a second task must not replace or drop the first one's waiting change. The offset
    // 5 is the length of "write", so the mark goes to the end of that word.
    note.model->storage().replaceCharacters({ note.rowOf(QStringLiteral("write")) + 5, 0 }, QStringLiteral("!"));
    // Six keys have been typed but only two changes wait, one for each task.
    EXPECT_EQ(note.model->pendingTaskTextEmits(), 2);
    ASSERT_TRUE(runEventsUntil([&] { return heard.changes.size() == 2; }, 2000));
    // The clock was last started at the final key of the first task, so the changes may not arrive
    // sooner than the full delay after it.
    EXPECT_GE(sinceLastKey.elapsed(), macOSDocumentModel::taskTextEmitDelayMS);
    // Running on for a while would let a surplus third change arrive and fail the next check.
    runEventsUntil([] { return false; }, 400);
    ASSERT_EQ(heard.changes.size(), 2);
    // The order in which the two tasks are told is not fixed, so the change is picked by its task
    // id.
    const QHTaskLiveChange &typed = heard.changes.first().taskID == call ? heard.changes.first() : heard.changes.last();
    EXPECT_EQ(typed.origin, QHTaskLiveChange::Origin::typing);
    EXPECT_EQ(typed.text, QStringLiteral("call Anne"));
    EXPECT_EQ(indexedTask(call)->text(), QStringLiteral("call Anne"));
    EXPECT_NE(heard.changes.first().taskID, heard.changes.last().taskID);
    EXPECT_TRUE(heard.changes.first().taskID == write || heard.changes.last().taskID == write);
    EXPECT_EQ(note.model->pendingTaskTextEmits(), 0);
}

TEST(macOSDocumentModelLiveTasks, ClosingTheNoteDropsPendingTypingAndUndoIsToldAsAChangeOfState)
{
    // Declared outside the block so that it still listens after the note in it has been closed.
    HeardTaskChanges heard;
    {
        IndexedNote note(QStringLiteral("- [ ] call\n"));
        // "- [ ] call" is 10 characters long, so offset 10 puts the letter at the end of the task,
        // before the line break.
        note.model->storage().replaceCharacters({ 10, 0 }, QStringLiteral("s"));
        EXPECT_EQ(note.model->pendingTaskTextEmits(), 1);
    }
    // The note is already gone here. The wait gives a change that was still scheduled the time to
    // show up.
    runEventsUntil([] { return false; }, 500);
    EXPECT_TRUE(heard.changes.isEmpty());

    IndexedNote note(QStringLiteral("- [ ] call\n"));
    const QUuid task = note.model->paragraphs().at(0).id;
    ASSERT_TRUE(note.model->core()->setTaskStatus(task, 2));
    drainEvents();
    ASSERT_EQ(heard.semantic().size(), 1);
    ASSERT_TRUE(note.document.undoManager()->canUndo());
    note.document.undoManager()->undo();
    drainEvents();
    // The first change is the tick itself, so only what follows it belongs to the undo.
    const QList<QHTaskLiveChange> undone = heard.semantic().mid(1);
    ASSERT_FALSE(undone.isEmpty());
    for (const QHTaskLiveChange &change : undone)
        EXPECT_EQ(change.taskID, task);
    // The undo may be told in more than one change. The last one decides what the task views end
    // up with, and it must be the open status.
    EXPECT_EQ(undone.last().state.statusRaw, 0);
}

// ---- Links checked against the index ----

TEST(macOSDocumentModelBacklinks, EachLinkCarriesWhereItPoints)
{
    const auto elsewhere = addIndexedNote(QStringLiteral("Elsewhere"));
    addIndexedNote(QStringLiteral("Twin"));
    // The two titles differ only in case, which makes a link to either of them ambiguous.
    addIndexedNote(QStringLiteral("twin"));
    const auto report = addIndexedNote(QStringLiteral("Report.md"));
    struct Case {
        QString link;
        QHBacklinkState state;
        QString title;
    };
    // A link holds the id without braces, so it is written that way here.
    const QString uuid = elsewhere->id().toString(QUuid::WithoutBraces);
    const QList<Case> cases {
        { uuid, QHBacklinkState::verified(elsewhere->id()), uuid },
        { QStringLiteral("Twin"), QHBacklinkState::multipleTargets(), QStringLiteral("Twin") },
        { QStringLiteral("Report"), QHBacklinkState::verified(report->id()), QStringLiteral("Report") },
        { QStringLiteral("Nowhere"), QHBacklinkState::noTarget(), QStringLiteral("Nowhere") },
    };
    // Each link gets a note of its own, so its result comes from the check that attaching starts
    // and there is one link to look at.
    for (const Case &c : cases) {
        IndexedNote note(QStringLiteral("See [[") + c.link + QStringLiteral("]] now\n"));
        ASSERT_TRUE(note.linksChecked());
        const auto links = checkedLinks(*note.model);
        ASSERT_EQ(links.size(), 1) << c.link.toStdString();
        // "See [[" takes six characters, so the link starts at 6 and covers only the text between
        // the brackets. For "Twin" that is location 6 and length 4.
        EXPECT_EQ(links.first().first, (QHRange { 6, c.link.size() }));
        const QHBlTarget &target = links.first().second;
        EXPECT_EQ(target.state, c.state) << c.link.toStdString();
        // A target id is present only for a verified link. Ambiguous and missing targets must not
        // name a note.
        EXPECT_EQ(target.targetNoteID.has_value(), c.state.kind == QHBacklinkState::Kind::verified);
        // The title is the text written in the link, even where that text is an id and the note
        // found is called "Elsewhere".
        EXPECT_EQ(target.targetNoteTitle, c.title);
        EXPECT_EQ(target.sourceParagraphID, note.model->paragraphs().at(0).id);
    }
}

TEST(macOSDocumentModelBacklinks, AWholeNoteCheckHealsTheNotesLinkRowsAndAnEditTimeCheckNeverDoes)
{
    // The id is fixed first because the indexed note, its link rows and the opened document must
    // all share it for the healing to find the rows.
    const QUuid noteID = QUuid::createUuid();
    const auto source = addIndexedNote(QStringLiteral("Source"), noteID);
    const auto plan = addIndexedNote(QStringLiteral("Plan"));
    const auto other = addIndexedNote(QStringLiteral("Other"));
    addLinkRows(noteID, { QStringLiteral("Plan"), QStringLiteral("Other") });
    // Reads through a new context each time, so it sees the targets as they were last saved.
    const auto targetOf = [](const QString &reference) {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHBackLink> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("targetNoteReference"), reference);
        return context->fetch(descriptor).first()->targetNoteID();
    };

    QHTest::PostedNames posted;
    QList<QVariantMap> infos;
    const auto observer = QHNotificationCenter::defaultCenter().addObserver(qhLinkRowsChanged, nullptr,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { infos.append(notification.userInfo); });
    IndexedNote plain(QStringLiteral("See [[Plan]]\n"), nullptr, noteID);
    ASSERT_TRUE(plain.linksChecked());
    // Both rows are healed by one check and told in a single notification.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos.first().value(QStringLiteral("noteID")).toUuid(), noteID);
    EXPECT_TRUE(infos.first().value(QStringLiteral("linksChanged")).toBool());
    // "Other" is healed from the index's titles although the text no longer links it.
    QSet<QUuid> targets;
    for (const QVariant &target : infos.first().value(QStringLiteral("targets")).toList())
        targets.insert(target.toUuid());
    // Compared as sets because the order of the targets does not matter.
    EXPECT_EQ(targets, (QSet<QUuid> { plan->id(), other->id() }));
    EXPECT_EQ(targetOf(QStringLiteral("Plan")), plan->id());

    // A link typed later is checked, and the index is left alone.
    {
        // The healed targets are cleared again. If the check after the edit healed rows too, they
        // would be filled in once more and the test would notice.
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        for (const auto &row : context->fetch<QHBackLink>())
            row->setTargetNoteID(std::nullopt);
        context->save();
    }
    // "See [[Plan]]" and its line break take 13 characters, so the new link is added at the very
    // end of the note.
    plain.model->storage().replaceCharacters({ 13, 0 }, QStringLiteral("[[Other]]\n"));
    ASSERT_TRUE(plain.linksChecked());
    EXPECT_EQ(checkedLinks(*plain.model).size(), 2);
    // Both links of the text are checked, but no second notification has come and the cleared
    // target stays empty.
    EXPECT_EQ(infos.size(), 1);
    EXPECT_FALSE(targetOf(QStringLiteral("Plan")));
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    Q_UNUSED(source)
}

TEST(macOSDocumentModelBacklinks, AnEditDuringALookupNeverMarksOtherCharactersAsALink)
{
    const auto plan = addIndexedNote(QStringLiteral("Plan"));
    auto verifier = std::make_shared<GatedVerifier>(QHBacklinkState::verified(plan->id()));
    IndexedNote note(QStringLiteral("intro [[Plan]] and [[Plan]]\n"), verifier);
    // The edit must fall inside the first lookup, so the test waits until it has begun. tryAcquire
    // does not block, which lets the event loop go on running meanwhile.
    ASSERT_TRUE(runEventsUntil([&] { return verifier->entered.tryAcquire(); }));
    // Text before the links moves them while the first lookup waits.
    note.model->storage().replaceCharacters({ 0, 0 }, QStringLiteral("ab"));
    verifier->gate.release();
    ASSERT_TRUE(note.linksChecked());
    const QString text = note.model->string();
    for (const auto &[range, target] : checkedLinks(*note.model)) {
        // The first "Plan" moves from offset 8 to 10 when "ab" goes in. A result written to the
        // old range would mark "[[Pl", which this comparison and the one for the brackets would
        // catch.
        EXPECT_EQ(text.mid(range.location, range.length), QStringLiteral("Plan"));
        EXPECT_EQ(text.mid(range.location - 2, 2), QStringLiteral("[["));
        EXPECT_EQ(target.state, QHBacklinkState::verified(plan->id()));
    }
}

TEST(macOSDocumentModelBacklinks, AReloadDuringALookupEndsTheCheckWithoutWritingOrHealing)
{
    const QUuid noteID = QUuid::createUuid();
    addIndexedNote(QStringLiteral("Source"), noteID);
    const auto plan = addIndexedNote(QStringLiteral("Plan"));
    const auto other = addIndexedNote(QStringLiteral("Other"));
    addLinkRows(noteID, { QStringLiteral("Plan") });
    // The held lookup answers with the wrong note: had its run gone on, the link and the row
    // would point there.
    auto verifier = std::make_shared<GatedVerifier>(QHBacklinkState::verified(other->id()));
    IndexedNote note(QStringLiteral("See [[Plan]]\n"), verifier, noteID);
    ASSERT_TRUE(runEventsUntil([&] { return verifier->entered.tryAcquire(); }));
    // The reload comes while the first lookup is held, so that run is out of date when it gets its
    // answer. The lookups of the check that follows ask the index, since only the first is gated.
    note.model->reloadFromDocument();
    verifier->gate.release();
    ASSERT_TRUE(note.linksChecked());
    // The extra time would let a late write from the abandoned run show itself.
    runEventsUntil([] { return false; }, 100);
    const auto links = checkedLinks(*note.model);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().second.state, QHBacklinkState::verified(plan->id()));
    const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    // The row ends at "Plan", healed by the check that followed the reload and not by the held
    // answer, which named "Other".
    EXPECT_EQ(context->fetch<QHBackLink>().first()->targetNoteID(), plan->id());
}

TEST(macOSDocumentModelBacklinks, TypingBesideALinkLeavesItCheckedAndAnEmptyNoteIsNotChecked)
{
    const auto plan = addIndexedNote(QStringLiteral("Plan"));
    IndexedNote note(QStringLiteral("See [[Plan]]\n"));
    ASSERT_TRUE(note.linksChecked());
    ASSERT_EQ(checkedLinks(*note.model).size(), 1);
    // Restyling the typed paragraph makes its link unchecked; the edit's own check settles it again.
    note.model->storage().replaceCharacters({ 3, 0 }, QStringLiteral("x"));
    ASSERT_TRUE(note.linksChecked());
    const auto links = checkedLinks(*note.model);
    ASSERT_EQ(links.size(), 1);
    // The letter typed after "See" moves the link by one, from location 6 to 7, and its length
    // stays 4.
    EXPECT_EQ(links.first().first, (QHRange { 7, 4 }));
    EXPECT_EQ(links.first().second.state, QHBacklinkState::verified(plan->id()));

    IndexedNote empty { QString() };
    // A check that was merely queued would start here, so the count of zero means none was begun
    // for the empty text.
    drainEvents();
    EXPECT_EQ(empty.model->backlinkVerificationCount(), 0);
}

namespace {

// An outline's record of row attributes that keeps the done times it is given.
class RecordingRoundTrip : public QHOutlineRoundTrip {
public:
    std::optional<QString> rootID() const override { return QStringLiteral("root"); }
    // The copy takes along the done times recorded so far.
    std::unique_ptr<QHOutlineRoundTrip> clone() const override { return std::make_unique<RecordingRoundTrip>(*this); }
    void setDoneTimestamp(const QUuid &rowID, const std::optional<QString> &value) override
    {
        // Each call is kept in order, repeats included, so a test can tell one call from several.
        done.append({ rowID, value });
    }
    QList<std::pair<QUuid, std::optional<QString>>> done;
};

} // namespace

TEST(macOSDocumentModelLiveTasks, ADoneTimeGoesIntoAnOutlinesRowAttributesOnly)
{
    const QString text = QStringLiteral("- [x] call\n");
    const std::optional<QString> when = QStringLiteral("2026-12-18T03:00:00Z");
    struct Case {
        bool outline;
        bool roundTrip;
        bool recorded;
    };
    // The time is recorded only when the document is an outline and also has a record of row
    // attributes. Taking away either one must leave both the record and the document's edited
    // state untouched.
    for (const Case &c : { Case { true, true, true }, Case { true, false, false }, Case { false, true, false } }) {
        QHDocument document;
        document.isExternalBike = c.outline;
        document.documentText = text;
        // The record is made in every case, even when the document does not get it, so the check
        // below can show that it stayed empty.
        auto roundTrip = std::make_shared<RecordingRoundTrip>();
        if (c.roundTrip)
            document.externalRoundTrip = roundTrip;
        auto model = std::make_shared<macOSDocumentModel>();
        model->attachToDocument(&document);
        // Work left over from attaching is finished first, so that it is not mistaken for an
        // effect of the callback.
        drainEvents();
        const QUuid row = model->paragraphs().at(0).id;
        // The callback is called directly, in the place of the core, with the row's id and the
        // time.
        model->core()->onDoneDateChanged()(row, when);
        EXPECT_EQ(roundTrip->done.size(), c.recorded ? 1 : 0);
        // A recorded time changes what the file will contain, so the document must count as
        // edited. A time that goes nowhere must not cause a save.
        EXPECT_EQ(document.isDocumentEdited(), c.recorded);
        if (c.recorded) {
            EXPECT_EQ(roundTrip->done.first(), std::make_pair(row, when));
        }
        drainEvents();
        model->detachFromDocument();
    }
}
