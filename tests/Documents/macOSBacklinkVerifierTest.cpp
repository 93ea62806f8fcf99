// Where a wiki link leads, answered from a real index store: by the note id the link carries and
// by its title, through the core's asynchronous questions.

#include "Quillhive/Documents/macOSBacklinkVerifier.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

namespace {

// A test collection made the current one of the shared container. The collection member is built
// before the constructor body runs, so its record id is ready for the switch. The verifier takes
// the shared container's current store, so an Index has to exist before a verifier is asked for.
struct Index {
    Index() { QHModelContainer::shared().switchToCollection(collection.record.id); }

    // The note is saved before it is returned, so a verifier reading the store can find it.
    // Passing an id replaces the one the note was created with, which lets several notes share an
    // id.
    std::shared_ptr<QHNote> add(const QString &title, bool trashed = false, const std::optional<QUuid> &id = {})
    {
        auto context = collection.context();
        auto note = QHNote::create(title);
        if (id)
            note->setId(*id);
        note->setIsTrashed(trashed);
        context->insert(note);
        context->save();
        return note;
    }

    macOSBacklinkVerifier verifier() const { return macOSBacklinkVerifier(QHModelContainer::shared().container()); }

    QHTestCollection collection;
};

// Waits for the asynchronous answer, so the tests can compare plain states.
QHBacklinkState byTitle(macOSBacklinkVerifier &verifier, const QString &title)
{
    return verifier.verify(title).result();
}

} // namespace

TEST(BacklinkVerifier, ByIdTrashedNotesAreNoTargetAndSharedIdsAreMultiple)
{
    Index index;
    const auto live = index.add(QStringLiteral("Live"));
    const auto trashed = index.add(QStringLiteral("Gone"), true);
    const QUuid shared = QUuid::createUuid();
    // Three live notes under one id leave no single target, so the answer must be multipleTargets
    // and not whichever row comes first.
    for (int i = 0; i < 3; ++i)
        index.add(QStringLiteral("Copy %1").arg(i), false, shared);
    macOSBacklinkVerifier verifier = index.verifier();
    EXPECT_EQ(verifier.verify(live->id()).result(), QHBacklinkState::verified(live->id()));
    EXPECT_EQ(verifier.verify(trashed->id()).result(), QHBacklinkState::noTarget());
    EXPECT_EQ(verifier.verify(shared).result(), QHBacklinkState::multipleTargets());
    EXPECT_EQ(verifier.verify(QUuid::createUuid()).result(), QHBacklinkState::noTarget());
}

TEST(BacklinkVerifier, ByTitleAnExactTitleWinsOverTitlesWithAnExtension)
{
    Index index;
    const auto plan = index.add(QStringLiteral("Plan"));
    index.add(QStringLiteral("plan.old"));
    index.add(QStringLiteral("Plan.draft"));
    const auto report = index.add(QStringLiteral("report.md"));
    index.add(QStringLiteral("Notes.a"));
    index.add(QStringLiteral("notes.b"));
    index.add(QStringLiteral("Trashed"), true);
    index.add(QStringLiteral("Twin"));
    index.add(QStringLiteral("twin"));
    macOSBacklinkVerifier verifier = index.verifier();
    // Case is ignored throughout. "PLAN" matches "Plan" exactly, so "plan.old" and "Plan.draft" do
    // not compete. "Report" has no exact match but one title with an extension, "report.md".
    // "notes" finds two such titles and "twin" two exact ones, so both are ambiguous. A trashed
    // title is not a target, and "Pla" shows that a mere prefix is not enough.
    const struct {
        const char *title;
        QHBacklinkState state;
    } cases[] = {
        { "PLAN", QHBacklinkState::verified(plan->id()) },
        { "Report", QHBacklinkState::verified(report->id()) },
        { "notes", QHBacklinkState::multipleTargets() },
        { "twin", QHBacklinkState::multipleTargets() },
        { "Trashed", QHBacklinkState::noTarget() },
        { "Pla", QHBacklinkState::noTarget() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(byTitle(verifier, QString::fromUtf8(c.title)), c.state);
    }
}

TEST(BacklinkVerifier, AStoreThatCannotBeReadAnswersUnknown)
{
    Index index;
    const auto note = index.add(QStringLiteral("Plan"));
    // Without its table the lookup fails instead of finding nothing. The answer must then be
    // unknown, because noTarget would claim that the link is broken.
    QHModelContainer::shared().container()->connect()->exec("DROP TABLE notes");
    macOSBacklinkVerifier verifier = index.verifier();
    EXPECT_EQ(verifier.verify(note->id()).result(), QHBacklinkState::unknown());
    EXPECT_EQ(byTitle(verifier, QStringLiteral("Plan")), QHBacklinkState::unknown());
}
