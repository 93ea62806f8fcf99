// The References tab over a real index built from the fixture collection: which notes it lists
// and in what order, their excerpts, the header, the open request a click posts, and which
// link-row notifications reload it.

#include "Quillhive/InspectorTabs/QHReferencesViewController.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "tests/InspectorTabs/QHInspectorTabsTestSupport.h"

#include <QLabel>
#include <QListView>

#include <gtest/gtest.h>

using namespace QHInspectorTabsTest;

namespace {

// The window refers to the collection, which is therefore declared first. The tab belongs to the
// window after addTab and is deleted with it.
struct ReferencesTab : ::testing::Test {
    IndexedCollection collection;
    EditorWindow window { collection };
    QHReferencesViewController *tab = new QHReferencesViewController;

    // The tab starts observing last, when its editor is set and it is visible. No note is open
    // yet, so each test opens its own and calls reload itself.
    ReferencesTab()
    {
        tab->setEditor(window.editor);
        window.addTab(tab);
        tab->startObserving();
    }

    QStringList titles() const
    {
        QStringList out;
        for (const ReferenceItem &item : tab->items())
            out.append(item.sourceNoteTitle);
        return out;
    }
};

} // namespace

TEST(QHReferencesCleaning, LeadingMarksOfTheLinkParagraphGo)
{
    // Marks are removed one after another from the front, so "## - [x] " loses three. A number
    // goes only with a dot and a space after it, which spares "1)" and "3.5", and a dot without
    // digits stays. A heading mark needs no space, as "#Title" shows. Blanks at both ends go too,
    // so a paragraph of nothing else becomes empty.
    const QList<std::pair<QString, QString>> cases {
        { "## - [x] Buy milk", "Buy milk" },
        { "12. Call Bob", "Call Bob" },
        { "> quote", "quote" },
        { "1) item", "1) item" },
        { ". dot", "dot" },
        { "version 2.0 notes", "version 2.0 notes" },
        { "#Title", "Title" },
        { "  * [ ] spaced task  \n", "spaced task" },
        { "- > [/] quoted", "quoted" },
        { "\t \n", "" },
        { "3.5 apples", "3.5 apples" },
    };
    for (const auto &[paragraph, cleaned] : cases)
        EXPECT_EQ(QHReferencesViewController::cleanedContext(paragraph), cleaned) << paragraph.toStdString();
}

TEST(QHReferencesCleaning, HeaderCountsNotes)
{
    EXPECT_EQ(QHReferencesViewController::headerText(0), "No References");
    // Only 1 takes the singular, and large numbers get no thousands separator.
    EXPECT_EQ(QHReferencesViewController::headerText(1), "1 Reference");
    EXPECT_EQ(QHReferencesViewController::headerText(3), "3 References");
    EXPECT_EQ(QHReferencesViewController::headerText(1234), "1234 References");
}

TEST_F(ReferencesTab, ListsEachLinkingNoteOnceSortedByTitle)
{
    window.open(QStringLiteral("Target.md"));
    // "Alpha" and "alpha" are two separate notes. Entries are merged by note and not by title, or
    // one of them would vanish.
    tab->reload();
    // "alpha" links to the note under two spellings: two link rows, one reference.
    EXPECT_EQ(titles(), QStringList({ "Alpha", "alpha", "beta" }));
    QHFetchDescriptor<QHBackLink> fromAlpha;
    // The index is asked directly for the links to this note, to prove that "alpha" really has two
    // rows which the list has merged.
    fromAlpha.predicate = QHPredicate::equal(QStringLiteral("targetNoteID"), collection.row("Target")->id());
    qsizetype alphaRows = 0;
    // The context is kept in a variable so that it is still alive while the loop follows
    // link->note().
    const std::unique_ptr<QHModelContext> context = collection.context();
    for (const std::shared_ptr<QHBackLink> &link : context->fetch(fromAlpha))
        alphaRows += link->note() && link->note()->title() == u"alpha" ? 1 : 0;
    EXPECT_EQ(alphaRows, 2);
    EXPECT_EQ(tab->headerLabel()->text(), "3 References");
    ASSERT_EQ(tab->items().size(), 3);
    EXPECT_EQ(tab->items().at(0).contextText, "See [[Target]] for the plan.");
    EXPECT_TRUE(tab->items().at(2).contextText.startsWith(QStringLiteral("Buy milk"))) << tab->items().at(2).contextText.toStdString();
    // The hint keeps the paragraph as written, marks included, while the excerpt above is cleaned
    // for display. The hint goes into the open request, where it has to match the note's own text.
    EXPECT_EQ(tab->items().at(2).paragraphHint, "## - [x] Buy milk [[Target]]");
    // Rows with an excerpt are taller than rows without.
    const QModelIndex first = tab->tableView()->model()->index(0, 0);
    EXPECT_EQ(tab->tableView()->visualRect(first).height(), QHReferenceRowDelegate::heightWithContext);
}

TEST_F(ReferencesTab, ANoteLinkingToItselfListsItself)
{
    window.open(QStringLiteral("Self.md"));
    tab->reload();
    // A link from a note to itself is not filtered out and counts like any other.
    EXPECT_EQ(titles(), QStringList { "Self" });
    EXPECT_EQ(tab->headerLabel()->text(), "1 Reference");
}

TEST_F(ReferencesTab, NoOpenNoteOrNoIncomingLinksReadsNoReferences)
{
    // This first reload runs with no document in the editor, which must give an empty list just
    // like a note that nothing links to.
    tab->reload();
    EXPECT_TRUE(tab->items().isEmpty());
    EXPECT_EQ(tab->headerLabel()->text(), "No References");
    window.open(QStringLiteral("Counts.md"));
    tab->reload();
    EXPECT_TRUE(tab->items().isEmpty());
    EXPECT_EQ(tab->headerLabel()->text(), "No References");
}

TEST_F(ReferencesTab, AClickAsksToOpenTheLinkingNoteAtItsParagraph)
{
    window.open(QStringLiteral("Target.md"));
    tab->reload();
    QList<QVariantMap> requests;
    int engaged = 0;
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    // Delivery on the posting thread runs the observers inside the post, so the results can be
    // read straight after rowClicked without draining events.
    const auto opened = center.addObserver(qhOpenNoteRequested, nullptr, QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &notification) { requests.append(notification.userInfo); });
    const auto engagedObserver = center.addObserver(QStringLiteral("com.quillhive.editorEngaged"), nullptr,
        QHNotificationCenter::Delivery::postingThread, [&](const QHNotification &) { ++engaged; });

    // Both value() on an empty optional and std::get on another kind of presentation throw, so a
    // wrong request fails the test instead of being read as a default.
    auto presentationOf = [](const QVariantMap &info) {
        const std::optional<NotePresentation> presentation
            = info.value(QStringLiteral("presentation")).value<QHPresentationValue>().presentation;
        return std::get<NotePresentation::Paragraph>(presentation.value().value());
    };
    // Row 2 is "beta" in the sorted list of "Alpha", "alpha" and "beta".
    tab->rowClicked(2);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(engaged, 1);
    EXPECT_EQ(requests[0].value("noteID").toUuid(), collection.row("beta")->id());
    EXPECT_EQ(requests[0].value("editMode").toBool(), true);
    const NotePresentation::Paragraph beta = presentationOf(requests[0]);
    // The request names no paragraph id. The paragraph is to be found by its text, with the index
    // as the fallback.
    EXPECT_FALSE(beta.id);
    EXPECT_EQ(beta.textHint, QStringLiteral("## - [x] Buy milk [[Target]]"));
    EXPECT_EQ(beta.fallbackIndex, tab->items().at(2).paragraphIndex);
    // This keeps the case apart from the next one, where index 0 is treated differently.
    EXPECT_GT(tab->items().at(2).paragraphIndex, 0);

    // A link on the body's first line has index 0: the request carries only the text.
    ReferenceItem first = tab->items().at(0);
    first.paragraphIndex = 0;
    // An empty hint must become no hint at all, as the last check on this request shows, and not a
    // search for empty text.
    first.paragraphHint.clear();
    QHReferencesModel *model = qobject_cast<QHReferencesModel *>(tab->tableView()->model());
    model->setReferences({ first });
    tab->rowClicked(0);
    ASSERT_EQ(requests.size(), 2);
    const NotePresentation::Paragraph top = presentationOf(requests[1]);
    EXPECT_FALSE(top.fallbackIndex);
    EXPECT_FALSE(top.textHint);

    // The model now holds a single row, so 5 is past its end and -1 before its start. Both are
    // ignored without a request.
    tab->rowClicked(5);
    tab->rowClicked(-1);
    EXPECT_EQ(requests.size(), 2);
    // The observers hold references to local variables, so they must be gone before the test
    // returns, or a later post would write to dead objects.
    center.removeObserver(opened);
    center.removeObserver(engagedObserver);
}

TEST_F(ReferencesTab, LinkRowChangesReloadOnlyWhenTheyMayConcernTheNote)
{
    QHDocument *target = window.open(QStringLiteral("Target.md"));
    tab->reload();
    ASSERT_EQ(tab->items().size(), 3);
    // A stale list shows whether a notification reloaded it.
    auto *model = qobject_cast<QHReferencesModel *>(tab->tableView()->model());
    // Emptying the model behind the tab's back makes a reload visible: three items mean that it
    // happened, none that it did not.
    model->setReferences({});
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.post(qhLinkRowsChanged, nullptr,
        { { "noteID", QUuid::createUuid() }, { "targets", QVariantList { QVariant(QUuid::createUuid()) } } });
    // Events are drained before the check so that a reload which was merely queued would also show
    // up.
    drain();
    EXPECT_TRUE(tab->items().isEmpty()) << "a change for other notes reloaded the list";

    // The targets name the open note, which is enough for a reload even without a noteID.
    center.post(qhLinkRowsChanged, nullptr, { { "targets", QVariantList { QVariant(*target->noteID) } } });
    drain();
    EXPECT_EQ(tab->items().size(), 3);

    model->setReferences({});
    // Without a list of targets the change could concern any note, so the tab has to reload.
    center.post(qhLinkRowsChanged, nullptr, { { "noteID", QUuid::createUuid() } });
    drain();
    EXPECT_EQ(tab->items().size(), 3) << "a change without targets did not reload";

    model->setReferences({});
    tab->hide();
    // A post without any details would reload a visible tab, so only being hidden can keep the
    // list empty here.
    center.post(qhLinkRowsChanged, nullptr, {});
    drain();
    EXPECT_TRUE(tab->items().isEmpty()) << "a hidden tab reloaded";

    // The tab is shown again first, so that the empty list below is due to the stopped observing
    // and not to the tab being hidden.
    tab->show();
    tab->stopObserving();
    center.post(qhLinkRowsChanged, nullptr, {});
    drain();
    EXPECT_TRUE(tab->items().isEmpty()) << "a tab that stopped observing reloaded";
}
