// The registry of open notes and their links: what each operation stores, which open notes it
// tells and with which targets, the subscribers' streams, and the check of a link's target.

#include "QHCore/NoteFiles/QHBacklinkManager.h"
#include "QHCore/NoteFiles/QHNoteLoader.h"
#include "tests/Launch/QHEventWait.h"

#include <gtest/gtest.h>

namespace {

using Type = QHBacklinkUpdateType;

// Every call makes a new backlinkID, so a test that needs the same link with other contents copies
// the earlier value and changes the copy. Without a target id the link counts as unresolved.
QHBlTarget link(const std::optional<QUuid> &target, const QString &title = QStringLiteral("T"))
{
    QHBlTarget made;
    made.backlinkID = QUuid::createUuid();
    made.targetNoteID = target;
    made.targetNoteTitle = title;
    return made;
}

// What a stream received, as (type, addressee, backlink ids) rows.
struct Received {
    Type type;
    QUuid targetNoteID;
    QList<QUuid> backlinks;
    // Lets EXPECT_EQ compare whole lists of rows, so that order, addressee and ids are checked in
    // one go.
    friend bool operator==(const Received &, const Received &) = default;
};

// Empties the stream as it reads, so each call shows just what came since the previous one. The
// assertions below depend on that, and an extra call between them would swallow updates.
QList<Received> received(QHBacklinkUpdateStream &stream)
{
    QList<Received> rows;
    for (const QHBacklinkUpdate &update : stream.takeAll()) {
        QList<QUuid> ids;
        for (const QHBlTarget &target : update.targets)
            ids.append(target.backlinkID);
        rows.append({ update.type, update.targetNoteID, ids });
    }
    return rows;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Received. It prints the number of links rather than their ids.
void PrintTo(const Received &row, std::ostream *os)
{
    *os << int(row.type) << " to " << row.targetNoteID.toString().toStdString() << " x" << row.backlinks.size();
}

// Fresh ids for each test. The tests register source, n1 and n2 as open notes as they need them,
// sceneA and sceneB serve as scene keys, and closed is not registered by any of them.
struct Notes {
    QUuid source = QUuid::createUuid();
    QUuid n1 = QUuid::createUuid();
    QUuid n2 = QUuid::createUuid();
    QUuid closed = QUuid::createUuid();
    QUuid sceneA = QUuid::createUuid();
    QUuid sceneB = QUuid::createUuid();
};

} // namespace

// A note may be open in several scenes, and its title and links are kept for the pair of note and
// scene, while the dirty and background flags are asked for by scene key alone.
TEST(QHBacklinkManager, ScenesEntriesAndFlagsBelongToTheirPair)
{
    QHBacklinkManager manager;
    const Notes n;
    manager.registerNote(n.source, n.sceneA, QStringLiteral("First"));
    // Registering a pair again keeps the first entry, so the title stays "First".
    manager.registerNote(n.source, n.sceneA, QStringLiteral("Second"));
    manager.registerNote(n.source, n.sceneB, QStringLiteral("In B"));
    // Scene keys come back in the order in which they were registered.
    EXPECT_EQ(manager.sceneKeys(n.source), (QList<QUuid> { n.sceneA, n.sceneB }));
    // The entry is found although no link to n1 exists yet; an open source is enough.
    EXPECT_EQ(manager.backlinkReferences(n.source, n.n1)->sourceTitle, QStringLiteral("First"));

    const QHBlTarget added = link(n.n1);
    // Only the note is named here, and the link lands in the entry of its first scene, A, as the
    // next two checks show.
    manager.addBacklink(n.source, added);
    EXPECT_EQ(manager.target(n.sceneA, added.backlinkID), added);
    EXPECT_FALSE(manager.target(n.sceneB, added.backlinkID));
    manager.markNoteDirty(n.sceneB);
    manager.setSceneInBackground(true, n.sceneB);
    EXPECT_FALSE(manager.isNoteDirty(n.sceneA));
    EXPECT_TRUE(manager.isNoteDirty(n.sceneB));
    EXPECT_TRUE(manager.isSceneInBackground(n.sceneB));

    // A pair that is not registered changes nothing.
    manager.unregisterNote(n.source, QUuid::createUuid());
    EXPECT_EQ(manager.sceneKeys(n.source).size(), 2);
    // With A gone, B's entry, without targets, is the note's.
    manager.unregisterNote(n.source, n.sceneA);
    // The link added above was stored with A and went with it.
    const auto references = manager.backlinkReferences(n.source, n.n1);
    ASSERT_TRUE(references);
    EXPECT_EQ(references->sceneKey, n.sceneB);
    EXPECT_EQ(references->sourceTitle, QStringLiteral("In B"));
    EXPECT_TRUE(references->targets.isEmpty());
    EXPECT_TRUE(manager.isBeingEdited(n.source));
    manager.markNoteClean(n.sceneB);
    EXPECT_FALSE(manager.isNoteDirty(n.sceneB));
    // Only n1's own registration could make it a source, and it has none, so the answer is no
    // value rather than an entry without targets.
    EXPECT_FALSE(manager.backlinkReferences(n.n1, n.source));
}

// Each operation tells the open notes its links point to, one update per note with that note's
// targets only; a closed or missing target note hears nothing.
TEST(QHBacklinkManager, UpdatesGoToTheOpenTargetNotesWithTheirOwnTargets)
{
    // The streams are read step by step, and each expectation builds on the links left by the
    // steps before it, so the order of the steps matters.
    QHBacklinkManager manager;
    const Notes n;
    for (const QUuid &id : { n.source, n.n1, n.n2 })
        manager.registerNote(id, QUuid::createUuid(), QStringLiteral("Note"));
    // Two subscriptions to one note, to show that each has its own buffer and reading one doesn't
    // empty the other.
    auto first = manager.updates(n.n1);
    auto second = manager.updates(n.n1);
    auto toN2 = manager.updates(n.n2);
    // A note that is not open can be subscribed to; the check that nothing arrived comes after the
    // last removal.
    auto toClosed = manager.updates(n.closed);

    // Two links to n1, one to n2, one unresolved and one to a note that isn't open, so that the
    // grouping by target and the silent cases are seen together.
    const QHBlTarget a = link(n.n1), b = link(n.n1), c = link(n.n2), loose = link(std::nullopt), shut = link(n.closed);
    for (const QHBlTarget &target : { a, b, c, loose, shut })
        manager.loadBacklink(n.source, target);
    EXPECT_TRUE(first->takeAll().isEmpty()) << "loading tells nothing";
    manager.notifyBacklinksLoaded(n.source);
    // Called twice on purpose: the same update is sent again rather than dropped as a duplicate.
    manager.notifyBacklinksLoaded(n.source);
    // Links to one note share one update, in the order in which they were loaded.
    const QList<Received> loads { { Type::load, n.n1, { a.backlinkID, b.backlinkID } },
        { Type::load, n.n1, { a.backlinkID, b.backlinkID } } };
    EXPECT_EQ(received(*second), loads);
    EXPECT_EQ(received(*first), loads) << "two subscribers get the same updates in the same order";
    EXPECT_EQ(received(*toN2),
        (QList<Received> { { Type::load, n.n2, { c.backlinkID } }, { Type::load, n.n2, { c.backlinkID } } }));

    // A backlinkID already stored changes nothing, whatever else differs.
    QHBlTarget again = a;
    again.targetNoteID = n.n2;
    manager.addBacklink(n.source, again);
    // Still a and b: the copy of a that points to n2 was neither added nor used to move the stored
    // link.
    EXPECT_EQ(manager.backlinks(n.source, n.n1).size(), 2);
    // Moving a link from N1 to N2 tells N2 only.
    QHBlTarget moved = b;
    // The copy keeps b's backlinkID, which is how the stored link is found.
    moved.targetNoteID = n.n2;
    manager.updateBacklink(n.source, moved);
    // Empty for two reasons: the refused duplicate told nobody, and the note that loses a link
    // isn't told of the move.
    EXPECT_EQ(received(*first), QList<Received> {});
    EXPECT_EQ(received(*toN2), (QList<Received> { { Type::update, n.n2, { b.backlinkID } } }));
    // Unresolved links come and go silently.
    const QHBlTarget quiet = link(std::nullopt);
    manager.addBacklink(n.source, quiet);
    manager.removeBacklink(n.source, quiet.backlinkID);
    manager.removeBacklink(n.source, a.backlinkID);
    // A single row also shows that adding and removing the unresolved link left no trace in this
    // stream.
    EXPECT_EQ(received(*first), (QList<Received> { { Type::remove, n.n1, { a.backlinkID } } }));

    manager.updateNoteTitle(QStringLiteral("Renamed"), n.source);
    // The moved link b kept its place in front of c, so the ids come in stored order and not in
    // order of the latest change.
    EXPECT_EQ(received(*toN2), (QList<Received> { { Type::titleUpdate, n.n2, { b.backlinkID, c.backlinkID } } }));
    manager.removeAllBacklinks(n.source);
    EXPECT_EQ(received(*toN2), (QList<Received> { { Type::remove, n.n2, { b.backlinkID, c.backlinkID } } }));
    // The unresolved link and the one to the closed note get no update, so this looks at the store
    // itself.
    EXPECT_TRUE(manager.backlinks(n.source, n.closed).isEmpty()) << "every target goes, grouped or not";
    // Removing all links leaves the registration and its new title in place.
    EXPECT_EQ(manager.backlinkReferences(n.source, n.n2)->sourceTitle, QStringLiteral("Renamed"));
    EXPECT_TRUE(received(*toClosed).isEmpty());

    // Unregistering tells each open target note once, with its targets only.
    const QHBlTarget d = link(n.n1), e = link(n.n2), f = link(n.n2);
    for (const QHBlTarget &target : { d, e, f })
        manager.addBacklink(n.source, target);
    // Adding d, e and f sent updates as well; they are thrown away so that only those from
    // unregistering remain.
    first->takeAll();
    toN2->takeAll();
    // The scene key was made up in the loop at the top, so it has to be asked for here.
    manager.unregisterNote(n.source, manager.sceneKeys(n.source).first());
    EXPECT_EQ(received(*first), (QList<Received> { { Type::unload, n.n1, { d.backlinkID } } }));
    EXPECT_EQ(received(*toN2), (QList<Received> { { Type::unload, n.n2, { e.backlinkID, f.backlinkID } } }));
}

TEST(QHBacklinkManager, ANoteLinkingToItselfIsItsOwnRelatedNote)
{
    QHBacklinkManager manager;
    const Notes n;
    manager.registerNote(n.source, n.sceneA, QStringLiteral("Self"));
    // Renamed before any link exists, so the title check at the end can only pass if a later
    // update reads the current title.
    manager.updateNoteTitle(QStringLiteral("Alone"), n.source);
    auto own = manager.updates(n.source);
    manager.addBacklink(n.source, link(n.source));
    manager.addBacklink(n.source, link(n.n1));
    // Related notes are those that link to the given one: n1 is absent here although the source
    // links to it, and below the source is found for n1 although n1 is not open.
    EXPECT_EQ(manager.relatedNotes(n.source), QSet<QUuid> { n.source });
    EXPECT_EQ(manager.relatedNotes(n.n1), QSet<QUuid> { n.source });
    const QList<QHBacklinkUpdate> updates = own->takeAll();
    // The link to n1 adds nothing to this stream, so only the link to itself is seen.
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates[0].sourceNoteTitle, QStringLiteral("Alone"));
}

// A stream tells each arrival by a queued signal and keeps what it was not yet asked for; one
// that ended stays listed and takes nothing more, one destroyed leaves at once; clearing ends
// every stream after what is buffered.
TEST(QHBacklinkManager, StreamsBufferEndAndLeave)
{
    QHBacklinkManager manager;
    const Notes n;
    manager.registerNote(n.source, n.sceneA, QStringLiteral("S"));
    manager.registerNote(n.n1, n.sceneB, QStringLiteral("N1"));
    auto live = manager.updates(n.n1);
    auto ended = manager.updates(n.n1);
    // Three streams of one note, for three fates: one is read to the end, one is cancelled and one
    // is destroyed.
    auto dropped = manager.updates(n.n1);
    int arrivals = 0;
    int finished = 0;
    QObject::connect(live.get(), &QHBacklinkUpdateStream::updateReceived, [&] { ++arrivals; });
    QObject::connect(live.get(), &QHBacklinkUpdateStream::finished, [&] { ++finished; });

    manager.addBacklink(n.source, link(n.n1));
    // Cancelled after the first update, so it holds that one and misses the second.
    ended->cancel();
    dropped.reset();
    // The cancelled stream is still counted and the destroyed one is not.
    EXPECT_EQ(manager.subscriberCount(n.n1), 2);
    manager.addBacklink(n.source, link(n.n1));
    // Nothing has run the event loop since the connection was made, so neither queued signal has
    // been delivered.
    EXPECT_EQ(arrivals, 0) << "the signal is queued";
    // Both updates are announced separately, even though neither has been taken from the buffer
    // yet.
    EXPECT_TRUE(QHEventWait::until([&] { return arrivals == 2; }, 5000));
    EXPECT_EQ(ended->takeAll().size(), 1);

    manager.clearAll();
    EXPECT_FALSE(manager.isBeingEdited(n.source));
    EXPECT_FALSE(manager.isBeingEdited(n.n1));
    // Clearing also drops the cancelled stream that was still listed.
    EXPECT_EQ(manager.subscriberCount(n.n1), 0);
    // The state changes at once, while the finished signal is awaited on the next line.
    EXPECT_TRUE(live->isFinished());
    EXPECT_TRUE(QHEventWait::until([&] { return finished == 1; }, 5000));
    EXPECT_EQ(live->takeAll().size(), 2) << "what was buffered is still taken";
    // The same notes are opened again under the same keys, to show that an ended stream is not
    // picked up by a new registration.
    manager.registerNote(n.source, n.sceneA, QStringLiteral("S"));
    manager.registerNote(n.n1, n.sceneB, QStringLiteral("N1"));
    manager.addBacklink(n.source, link(n.n1));
    EXPECT_TRUE(live->takeAll().isEmpty());
}

namespace {

// Answers from a table: a note id is verified when known, a title names its note.
class TableVerifier : public QHBacklinkVerifier {
public:
    QSet<QUuid> ids;
    QHash<QString, QUuid> titles;
    // The kinds of lookup in the order they were made, which tells an answer by id from one by
    // title.
    QStringList asked;
    QFuture<QHBacklinkState> verify(const QUuid &noteID) override
    {
        asked.append(QStringLiteral("id"));
        // The future is ready from the start, so a check can finish without an event loop.
        return QtFuture::makeReadyFuture(
            ids.contains(noteID) ? QHBacklinkState::verified(noteID) : QHBacklinkState::noTarget());
    }
    QFuture<QHBacklinkState> verify(const QString &reference) override
    {
        asked.append(QStringLiteral("title"));
        // An unknown title answers multipleTargets where an unknown id answers noTarget, so the
        // final state shows which lookup decided.
        return QtFuture::makeReadyFuture(titles.contains(reference) ? QHBacklinkState::verified(titles[reference])
                                                                    : QHBacklinkState::multipleTargets());
    }
};

} // namespace

// An id stored in the link is final: when it isn't confirmed the title is not tried, although
// "Plan" would be found. An id written as the title is tried as an id first, in either letter case
// but without braces, and falls back to a title lookup when it is unknown.
TEST(QHBacklinkManager, VerifyingATargetAsksByIdThenByAnIdTextThenByTitle)
{
    const QUuid known = QUuid::createUuid();
    const QUuid unknown = QUuid::createUuid();
    const QUuid titled = QUuid::createUuid();
    const struct {
        const char *name;
        std::optional<QUuid> targetNoteID;
        QString title;
        std::optional<QUuid> expectedID;
        QHBacklinkState::Kind kind;
        QStringList asked;
    } cases[] = {
        { "known id", known, QStringLiteral("Plan"), known, QHBacklinkState::Kind::verified, { "id" } },
        { "unconfirmed id", unknown, QStringLiteral("Plan"), std::nullopt, QHBacklinkState::Kind::noTarget, { "id" } },
        { "id text", std::nullopt, known.toString(QUuid::WithoutBraces).toUpper(), known,
            QHBacklinkState::Kind::verified, { "id" } },
        { "unknown id text", std::nullopt, unknown.toString(QUuid::WithoutBraces), std::nullopt,
            QHBacklinkState::Kind::multipleTargets, { "id", "title" } },
        { "braced id is a title", std::nullopt, known.toString(), std::nullopt, QHBacklinkState::Kind::multipleTargets,
            { "title" } },
        { "title", std::nullopt, QStringLiteral("Plan"), titled, QHBacklinkState::Kind::verified, { "title" } },
    };
    for (const auto &c : cases) {
        // A new verifier for each row, so that its list of lookups starts empty.
        auto verifier = std::make_shared<TableVerifier>();
        verifier->ids = { known };
        verifier->titles = { { QStringLiteral("Plan"), titled } };
        QHBlTarget target = link(c.targetNoteID, c.title);
        // Any text will do; it is there to show that the check hands it through unchanged.
        target.sourceText = QStringLiteral("[[x]]");
        QFuture<QHBlTarget> future = QHBacklinkManager::verifyTarget(target, verifier);
        // Asking an unfinished future for its result would block, so the test stops here instead.
        ASSERT_TRUE(future.isFinished()) << c.name;
        const QHBlTarget result = future.result();
        // A failed check clears the target id: the row with the unknown id expects no value.
        EXPECT_EQ(result.targetNoteID, c.expectedID) << c.name;
        EXPECT_EQ(result.state.kind, c.kind) << c.name;
        EXPECT_EQ(result.backlinkID, target.backlinkID) << c.name;
        EXPECT_EQ(result.sourceText, target.sourceText) << c.name;
        EXPECT_EQ(verifier->asked, c.asked) << c.name;
    }
}
