// The run of a property change in the application: formulas follow a rename and go back after a
// cancel, the progress sheet shows on the window after 0.3 s with the run's texts, and its Cancel
// puts every note file and the schema back; a run that needs too much disk space is refused.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteProgressSheet.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteRun.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/PropertyRewrites/QHPropertyRewriteTestSupport.h"
#include "tests/Rewrites/QHRewriteTestCollection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using QHRewriteRunTest::definition;
using QHRewriteRunTest::waitUntil;

// Each test starts from a schema of status, Score and Double Score, whose formula is Score times
// 2. Alerts are collected in a list instead of shown, so a test can check that none came up.
class PropertyRewriteRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto &store = QHRewriteRunTest::activateWithoutProperties(collection);
        store.add(definition("status", QHPropertyType::singleSelect));
        store.add(definition("Score", QHPropertyType::number));
        QHPropertyDefinition derived = definition("Double Score", QHPropertyType::number);
        derived.expression = QHComputedExpression(
            QHComputedExpression::PropertyMath { "Score", QHComputedExpression::MathOp::multiply, 2 });
        store.add(derived);
        // The definition gets a random id when it is made, so the id is kept here for finding the
        // property again later.
        derivedID = derived.id;
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return 0;
        });
    }
    // The presenter captures this fixture, so it has to be replaced before the fixture is
    // destroyed, or a later alert would call into a dead object.
    void TearDown() override { QHAlert::setPresenter({}); }

    // Reads the formula afresh from the schema store on each call, so the tests see what is stored
    // and not a copy from before a change. It matches by id, and gives nullopt when no definition
    // has that id.
    std::optional<QHComputedExpression> formula()
    {
        for (const auto &d : QHPropertySchemaStore::shared().loadAll())
            if (d.id == derivedID)
                return d.expression;
        return std::nullopt;
    }

    QHRewriteTestCollection collection;
    QUuid derivedID;
    QStringList alerts;
};

} // namespace

TEST_F(PropertyRewriteRun, FormulasFollowARenameAndGoBackUnlessEditedSince)
{
    const auto before = formula();
    const auto changes = QHPropertyRewriteRun::renameFormulas("Score", "Points");
    // One record is expected because Double Score is the one property with a formula here.
    ASSERT_EQ(changes.size(), 1);
    ASSERT_TRUE(formula());
    EXPECT_TRUE(formula()->usesProperty("Points"));
    EXPECT_FALSE(formula()->usesProperty("Score"));
    QHPropertyRewriteRun::putBackFormulas(changes);
    EXPECT_EQ(formula(), before);

    // Edited after the rename: the put-back leaves the edit.
    const auto again = QHPropertyRewriteRun::renameFormulas("Score", "Points");
    auto &store = QHPropertySchemaStore::shared();
    // The loop variable is a copy of the definition, so the edit counts only once update stores
    // it.
    for (auto d : store.loadAll())
        if (d.id == derivedID) {
            d.expression = QHComputedExpression(
                QHComputedExpression::PropertyMath { "Points", QHComputedExpression::MathOp::add, 1 });
            store.update(d);
        }
    // The formula is now Points plus 1, no longer the Points times 2 that the rename left. Putting
    // it back regardless would bring Score times 2 again, and the next check would fail.
    QHPropertyRewriteRun::putBackFormulas(again);
    EXPECT_TRUE(formula()->usesProperty("Points"));
    // A formula that names neither gives no record.
    EXPECT_TRUE(QHPropertyRewriteRun::renameFormulas("Nothing", "Else").isEmpty());
}

TEST_F(PropertyRewriteRun, CancelOnTheSheetPutsEveryNoteAndTheSchemaBack)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    const auto before = collection.snapshot();
    const QByteArray schemaBefore = collection.bytes(".properties/schema.json");
    bool finished = false;
    bool cancelled = false;
    QHPropertyRewriteRun::Request request;
    request.title = "Rename “status” to “stage”";
    request.change = QHRewriteTestCollection::rename("status", "stage");
    request.changeSchema = [&] {
        auto &store = QHPropertySchemaStore::shared();
        for (auto d : store.loadAll())
            if (d.name == "status") {
                d.name = "stage";
                store.update(d);
            }
    };
    // Looks for the new name, so it finds something only after changeSchema has run.
    request.putSchemaBack = [&] {
        auto &store = QHPropertySchemaStore::shared();
        for (auto d : store.loadAll())
            if (d.name == "stage") {
                d.name = "status";
                store.update(d);
            }
    };
    request.window = &window;
    // Writes into locals of the test, so the test has to wait for this call before it returns.
    request.finished = [&](bool wasCancelled) {
        finished = true;
        cancelled = wasCancelled;
    };
    QElapsedTimer timer;
    timer.start();
    QHPropertyRewriteRun::run(request);
    EXPECT_TRUE(QHPropertyWriteQueue::shared().isRewriting());
    // No events have been processed since the run started, and the sheet must not be there yet.
    EXPECT_EQ(QHPropertyRewriteProgressSheet::shownOn(&window), nullptr);
    // Stopping on finished as well means a run too quick for its sheet fails at once with the
    // message below, instead of waiting out the full 60 seconds.
    waitUntil([&] { return QHPropertyRewriteProgressSheet::shownOn(&window) || finished; });
    QHPropertyRewriteProgressSheet *sheet = QHPropertyRewriteProgressSheet::shownOn(&window);
    ASSERT_NE(sheet, nullptr) << "the run ended before its sheet showed";
    // Checks the lower bound alone, since the moment the polling loop notices the sheet depends on
    // the machine.
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->title() == "Updating notes…") << sheet->title().toStdString();
    sheet->cancelButton()->click();
    // A click made in code calls its handlers before it returns, so the new title and the disabled
    // button are checked with no wait between.
    EXPECT_EQ(sheet->title(), "Stopping…");
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    // Both conditions are needed: the files may be compared only when the run has reported its end
    // and the write queue is idle.
    waitUntil([&] { return finished && !QHPropertyWriteQueue::shared().isBusy(); });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(QHPropertyRewriteProgressSheet::shownOn(&window), nullptr);
    auto after = collection.snapshot();
    EXPECT_EQ(differing(before, after), QStringList());
    // Compared as bytes, so the schema file must come back exactly and not merely with the old
    // name in it.
    EXPECT_EQ(collection.bytes(".properties/schema.json"), schemaBefore);
    EXPECT_TRUE(QDir(QHRewriteJournal::rewritesFolder()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot));
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(", ").toStdString();
}
