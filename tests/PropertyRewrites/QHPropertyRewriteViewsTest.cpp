// A property rename through the run renames it in every stored database view, each view file
// journaled first: both views name the new property and open windows hear of it once; a Cancel
// and the recovery of an interrupted run give the view files their bytes back.

#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHCore/DatabaseViews/QHPropertyViewRename.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/PropertyRewrites/QHPropertyRewriteTestSupport.h"
#include "tests/Rewrites/QHRewriteTestCollection.h"

#include <gtest/gtest.h>

namespace {

using Column = QHDatabaseColumn;

// Makes a view with a single column that shows the given property. The minute sets the creation
// times apart: 1, 2 and 3 give 08:01, 08:02 and 08:03.
QHDatabaseView view(const QString &name, const QString &property, int minute)
{
    QHDatabaseView made;
    made.id = QUuid::createUuid();
    made.name = name;
    made.createdDate = QDateTime(QDate(2025, 3, 1), QTime(8, minute), Qt::UTC);
    made.columns = { { QUuid::createUuid(), Column::UserProperty { property }, std::nullopt } };
    return made;
}

// Stores three views, two with a status column and one with Score, which a rename of status has to
// leave alone.
class RewriteViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &schema = QHRewriteRunTest::activateWithoutProperties(collection);
        schema.add(QHRewriteRunTest::definition("status", QHPropertyType::singleSelect));
        // The ids are kept in this order and the tests rely on it: the first two views name
        // status, the last does not.
        for (const QHDatabaseView &v : { view("Board", "status", 1), view("Table", "status", 2), view("Other", "Score", 3) }) {
            store.save(v, false);
            ids.append(v.id);
        }
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
    }
    void TearDown() override { QHAlert::setPresenter({}); }

    // The raw bytes of each view file, in the order of the ids, so two lists taken at different
    // times can be compared place by place.
    QList<QByteArray> files() const
    {
        QList<QByteArray> bytes;
        for (const QUuid &id : ids)
            bytes.append(QHTest::readFile(store.fileURL(id)));
        return bytes;
    }

    // Renames status to stage; `cancelAfterViews` presses Cancel once the views are written.
    bool runRename(bool cancelAfterViews)
    {
        QHPropertyRewriteRun::Request request;
        request.title = "Rename “status” to “stage”";
        request.change = QHRewriteTestCollection::rename("status", "stage");
        // No schema callbacks are set, so this request covers the notes and the views alone.
        request.views = QHPropertyRewriteRun::Request::ViewRename { "status", "stage" };
        if (cancelAfterViews)
            request.outlines = [] {
                // The outlines step serves as a hook inside the run. It changes nothing itself: it
                // cancels through the token it is handed, which arrives as const and so needs the
                // cast, and returns an outcome without further content.
                return QHPropertyRewriteRun::OutsideStep([](QHRewriteJournal &, const QHPropertyRewriter::Cancellation &cancellation,
                                                           const QHPropertyRewriter::ProgressReporter &) {
                    const_cast<QHPropertyRewriter::Cancellation &>(cancellation).cancel();
                    return QHPropertyRewriteRun::OutsideOutcome { true, {}, {}, {} };
                });
            };
        return QHRewriteRunTest::runToTheEnd(std::move(request));
    }

    QHRewriteTestCollection collection { 20 };
    const QHDatabaseViewStore &store = QHDatabaseViewStore::shared();
    QList<QUuid> ids;
    QStringList alerts;
};

} // namespace

TEST_F(RewriteViews, ARenameReachesEveryViewThatNamesTheProperty)
{
    EXPECT_EQ(QHPropertyRewriteRun::viewsNaming("status"), (QStringList { "Board", "Table" }));
    const QList<QByteArray> before = files();
    // Made before the run, so that it is already listening when the views change.
    QHTest::PostedNames posted;
    EXPECT_FALSE(runRename(false));
    for (const QUuid &id : ids.first(2)) {
        const auto stored = store.load(id);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->usesProperty("stage")) << stored->name.toStdString();
        EXPECT_FALSE(stored->usesProperty("status")) << stored->name.toStdString();
    }
    // The view with the Score column must keep its exact bytes, which shows that it was not
    // written anew with other content.
    EXPECT_EQ(files().last(), before.last());
    // Two views change, yet one notification is expected, so it has to be posted for the run and
    // not for each view.
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 1);
    EXPECT_TRUE(QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(", ").toStdString();
}

TEST_F(RewriteViews, CancelGivesTheViewFilesTheirBytesBack)
{
    const QList<QByteArray> before = files();
    QHTest::PostedNames posted;
    EXPECT_TRUE(runRename(true));
    EXPECT_EQ(files(), before);
    // The cancelled run still posts once, although the files end up as they began.
    EXPECT_EQ(posted.count(qhDatabaseViewsChanged), 1);
    EXPECT_TRUE(QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
}

TEST_F(RewriteViews, RecoveryPutsBackTheViewsOfAnInterruptedRun)
{
    const QList<QByteArray> before = files();
    QHRewriteRunTest::interruptAndRecover(collection, [&](QHRewriteJournal &journal) {
        // The recorder ties the rename to the journal. Without it the journal would hold no view
        // files, and the recovery could not give them back.
        QHJournaledViewRename recorder(journal);
        EXPECT_EQ(QHPropertyViewRename::renameViews("status", "stage", &recorder).size(), 2);
        // Shows that the rename did reach the files; otherwise the comparison at the end would
        // pass even if nothing had happened.
        EXPECT_NE(files(), before);
    }, 2);
    // The helper expects 2 files put back, those of Board and Table. It also marks the schema as
    // changed, which does not add to that count.
    EXPECT_EQ(files(), before);
}
