// Following [[title]] links and quillhive:// links from the editor over a real index: what the
// editor asks the window for, the alerts it shows and the candidates menu.

#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"

#include "QHCore/Index/QHBacklinkTarget.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHDeepLink.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A request copied out of its notification, so that a test can look at it after the delivery is
// over.
struct Posted {
    QString name;
    QVariantMap userInfo;
};

// An editor in a shown window over a collection whose index holds the given titles; the requests
// it posts and the alerts it shows are recorded, each alert answered with the given button.
struct LinkEditor {
    LinkEditor()
    {
        QHModelContainer::shared().switchToCollection(collection.record.id);
        // Delivery on the posting thread records a request before the call that posted it returns.
        // The tests rely on this when they read posted straight after following a link.
        for (const QString &name : { qhOpenNoteRequested, qhCreateAndOpenNoteRequested })
            QHNotificationCenter::defaultCenter().addObserver(name, &observer,
                QHNotificationCenter::Delivery::postingThread,
                [this](const QHNotification &n) { posted.append({ n.name, n.userInfo }); });
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText + QStringLiteral(" | ") + alert.informativeText);
            // Read when the alert is shown, so a test can change the answer between two links. In
            // the question about creating a note, 0 is Create and 1 is Cancel.
            return answer;
        });
        editor.resize(600, 400);
        editor.show();
    }
    // The presenter, the router and the setting are shared by all tests and hold references to
    // this object or to a test's locals, or would change how later links behave, so each is put
    // back.
    ~LinkEditor()
    {
        QHAlert::setPresenter({});
        QHEditorViewController::setDeepLinkRouter({});
        QHEditorSettings::shared().setAutoCreateBacklinkNotes(false);
        // A candidates menu left open would be taken by menuTitles() for the menu of the next
        // test.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Puts a note into the index without writing a file, which is enough for links that are looked
    // up by title or id. It is saved at once so that the editor's own look-up can find it.
    QUuid add(const QString &title, bool trashed = false)
    {
        auto context = collection.context();
        auto note = QHNote::create(title);
        note->setIsTrashed(trashed);
        context->insert(note);
        context->save();
        return note->id();
    }

    // Makes a link as a click would deliver it. The two random ids match nothing in an open note,
    // so what happens depends on the title and the state alone.
    static QHBlTarget link(const QString &title, QHBacklinkState state)
    {
        QHBlTarget target;
        target.backlinkID = QUuid::createUuid();
        target.targetNoteTitle = title;
        target.sourceParagraphID = QUuid::createUuid();
        target.state = state;
        return target;
    }

    // Gives the note's id only if exactly one request was posted and it asks to open a note. A
    // second request, or one to create a note, reads as a null id and fails the comparison. Tests
    // must clear posted before the next link.
    QUuid openedID() const
    {
        return posted.size() == 1 && posted[0].name == qhOpenNoteRequested
            ? posted[0].userInfo.value(QStringLiteral("noteID")).toUuid()
            : QUuid();
    }

    QHTestCollection collection;
    QObject observer;
    QList<Posted> posted;
    QStringList alerts;
    int answer = 0;
    QHEditorViewController editor;
};

// A request without a presentation reads as restoring the last position, so it can't pass for one
// that asks for the top, a task or a heading.
NotePresentation presentationOf(const Posted &request)
{
    return request.userInfo.value(QStringLiteral("presentation"))
        .value<QHPresentationValue>()
        .presentation.value_or(NotePresentation::restoreLastPosition());
}

// Without an open popup, or with one that isn't a menu, the list is empty. Tests therefore wait
// for it to fill to know that the candidates menu has come up.
QStringList menuTitles()
{
    QStringList titles;
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
        for (QAction *action : menu->actions())
            titles.append(action->text());
    return titles;
}

} // namespace

TEST(EditorLinks, VerifiedAndUnresolvedLinksOpenTheirNote)
{
    LinkEditor e;
    const QUuid plan = e.add(QStringLiteral("Plan.final"));
    // As the text view hands over a clicked link.
    QHEditorTextViewDelegate &clicks = e.editor;
    // A verified link carries the id of its note, so the words of the link need not match: plan
    // opens the note titled Plan.final.
    clicks.openLinkTarget(LinkEditor::link(QStringLiteral("plan"), QHBacklinkState::verified(plan)));
    EXPECT_EQ(e.openedID(), plan);
    EXPECT_EQ(e.posted[0].userInfo.value(QStringLiteral("editMode")).toBool(), true);
    EXPECT_TRUE(std::holds_alternative<NotePresentation::Top>(presentationOf(e.posted[0]).value()));

    // Unresolved: the one note matching through a suffix after a dot opens.
    e.posted.clear();
    e.editor.followBacklink(LinkEditor::link(QStringLiteral("plan"), QHBacklinkState::unknown()), &e.editor);
    EXPECT_EQ(e.openedID(), plan);
    EXPECT_TRUE(e.alerts.isEmpty());
}

TEST(EditorLinks, TrashedAndMissingNotesExplainOrAskBeforeCreating)
{
    LinkEditor e;
    e.add(QStringLiteral("Old"), true);
    e.editor.followBacklink(LinkEditor::link(QStringLiteral("Old"), QHBacklinkState::trashed()), &e.editor);
    EXPECT_EQ(e.alerts, QStringList { QStringLiteral("Note in Trash | \u201COld\u201D is in the trash.") });
    EXPECT_TRUE(e.posted.isEmpty());

    // A title of only white space: nothing to make.
    e.alerts.clear();
    // The answer is still 0, so a question about creating a note would have been accepted; an
    // empty list of requests shows that it was never asked.
    e.editor.followBacklink(LinkEditor::link(QStringLiteral("  \t"), QHBacklinkState::noTarget()), &e.editor);
    ASSERT_EQ(e.alerts.size(), 1);
    EXPECT_TRUE(e.alerts[0].startsWith(QStringLiteral("Note Not Found | The linked note isn't in any collection")));
    EXPECT_TRUE(e.posted.isEmpty());

    // Unresolved with no match and automatic creation on: the request goes at once, untrimmed.
    e.alerts.clear();
    QHEditorSettings::shared().setAutoCreateBacklinkNotes(true);
    e.editor.followBacklink(LinkEditor::link(QStringLiteral(" Ideas "), QHBacklinkState::unknown()), &e.editor);
    // With automatic creation the request is there without any waiting, unlike the one that
    // follows a question below.
    ASSERT_EQ(e.posted.size(), 1);
    EXPECT_EQ(e.posted[0].name, qhCreateAndOpenNoteRequested);
    EXPECT_EQ(e.posted[0].userInfo.value(QStringLiteral("title")).toString(), QStringLiteral(" Ideas "));
    EXPECT_TRUE(e.alerts.isEmpty());

    // Off: the user is asked; Cancel posts nothing, Create posts once the answer is in.
    QHEditorSettings::shared().setAutoCreateBacklinkNotes(false);
    // Cancel is tried first and then Create, with both lists cleared each time so that the counts
    // belong to one answer.
    for (const int button : { 1, 0 }) {
        SCOPED_TRACE(button);
        e.posted.clear();
        e.alerts.clear();
        e.answer = button;
        e.editor.followBacklink(LinkEditor::link(QStringLiteral("Ideas"), QHBacklinkState::noTarget()), &e.editor);
        EXPECT_EQ(e.alerts, QStringList { QStringLiteral(
                                "Create Note? | No note named \u201CIdeas\u201D exists. Would you like to create it?") });
        // Create doesn't post from within followBacklink but later, from the event loop. So the
        // list is empty here for both answers, and after the wait it holds one request for 0 and
        // none for 1.
        EXPECT_TRUE(e.posted.isEmpty());
        QHEventWait::wait(20);
        EXPECT_EQ(e.posted.size(), button == 0 ? 1 : 0);
    }
}

TEST(EditorLinks, ALinkOnlyInGeneratedTextLeadsNowhere)
{
    LinkEditor e;
    const QUuid id = QUuid::createUuid();
    // The link stands between the noindex marks, the part of a note that the app writes itself,
    // and nowhere else in the text.
    e.collection.write(QStringLiteral("Day.md"),
        QHTestCollection::note(id, QStringLiteral("# Day\n<!--qh:noindex-->\n- [[Ghost]]\n<!--/qh:noindex-->\n")));
    QHDocument document;
    document.initWithContentsOfURL(e.collection.path(QStringLiteral("Day.md")), QHDocumentTypes::markdown);
    e.editor.attachDocument(&document, NotePresentation::top());
    ASSERT_TRUE(QHEventWait::until([&] { return e.editor.textView()->string().contains(QStringLiteral("Ghost")); }, 3000));
    // Automatic creation is on, so a link taken for the user's own would post a request at once.
    // Without this, an empty list would prove less.
    QHEditorSettings::shared().setAutoCreateBacklinkNotes(true);
    e.editor.followBacklink(LinkEditor::link(QStringLiteral("Ghost"), QHBacklinkState::noTarget()), &e.editor);
    EXPECT_TRUE(e.posted.isEmpty());
    EXPECT_TRUE(e.alerts.isEmpty());
    // The document is declared after the editor and is destroyed before it, so the editor and the
    // model have to let go of it here.
    e.editor.detach();
    if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document.editorModel))
        model->detachFromDocument();
}

TEST(EditorLinks, SeveralMatchesOfferEveryNoteBeginningWithTheTitleUpToTen)
{
    LinkEditor e;
    e.add(QStringLiteral("Plan"));
    e.add(QStringLiteral("plan.old"));
    e.add(QStringLiteral("Planning"));
    e.add(QStringLiteral("Plan"), true);
    e.add(QStringLiteral("Other"));
    // The menu goes by the beginning of the title and ignores case, so Planning is offered along
    // with Plan and plan.old. The trashed Plan and the note titled Other are left out.
    e.editor.followBacklink(LinkEditor::link(QStringLiteral("PLAN"), QHBacklinkState::unknown()), &e.editor);
    ASSERT_TRUE(QHEventWait::until([] { return !menuTitles().isEmpty(); }, 2000));
    QStringList titles = menuTitles();
    // The menu's own order isn't tested. Sorting puts capitals before small letters, which is why
    // plan.old comes last in the expected list.
    titles.sort();
    EXPECT_EQ(titles, (QStringList { QStringLiteral("Plan"), QStringLiteral("Planning"), QStringLiteral("plan.old") }));
    EXPECT_TRUE(e.posted.isEmpty());

    // Choosing one opens it.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *planning = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Planning"))
            planning = action;
    ASSERT_NE(planning, nullptr);
    // Each item carries the id of its note as data. It is read before the item is triggered, to be
    // compared with the request that follows.
    const QUuid planningID = planning->data().toUuid();
    planning->trigger();
    EXPECT_EQ(e.openedID(), planningID);
    // Triggering an action from code doesn't close its menu. Left open, it would end the next wait
    // at once with the old titles.
    menu->close();

    for (int i = 0; i < 12; ++i)
        e.add(QStringLiteral("Plan %1").arg(i));
    e.editor.followBacklink(LinkEditor::link(QStringLiteral("plan"), QHBacklinkState::multipleTargets()), &e.editor);
    ASSERT_TRUE(QHEventWait::until([] { return !menuTitles().isEmpty(); }, 2000));
    // The index now has 15 matching notes, the three from before and the twelve just added, but
    // the menu stops at ten.
    EXPECT_EQ(menuTitles().size(), 10);
}

TEST(EditorLinks, AppLinksOpenIndexedNotesAndLeaveTheRestToTheRouter)
{
    LinkEditor e;
    const QUuid note = e.add(QStringLiteral("Here"));
    const QUuid trashed = e.add(QStringLiteral("Binned"), true);
    QList<QUrl> routed;
    // The target passed along with the address decides what opens; the address itself is only
    // there to be handed on to the router.
    const QUrl url(QStringLiteral("quillhive://open?id=x"));

    // Without the application's router only known notes open.
    QHEditorViewController::openDeepLink(QHDeepLinkTarget::unreadable(), url);
    QHEditorViewController::openDeepLink(QHDeepLinkTarget::note(QUuid::createUuid()), url);
    EXPECT_TRUE(e.alerts.isEmpty());
    EXPECT_TRUE(e.posted.isEmpty());

    QHEditorViewController::setDeepLinkRouter([&](const QUrl &link) { routed.append(link); });
    const QUuid task = QUuid::createUuid();
    const QUuid elsewhere = QUuid::createUuid();
    // A note in the index opens directly, even from the trash, and a task goes by its note.
    // Everything else is routed, including a title, although a note called Here exists. A null
    // opened stands for no request, since openedID() is null then.
    const struct {
        QHDeepLinkTarget target;
        QUuid opened;
        bool routed;
    } cases[] = {
        { QHDeepLinkTarget::note(note), note, false },
        { QHDeepLinkTarget::note(trashed), trashed, false },
        { QHDeepLinkTarget::note(elsewhere), {}, true },
        { QHDeepLinkTarget::task(task, note), note, false },
        { QHDeepLinkTarget::task(task, elsewhere), {}, true },
        { QHDeepLinkTarget::titled(QStringLiteral("Here")), {}, true },
    };
    for (const auto &c : cases) {
        e.posted.clear();
        routed.clear();
        QHEditorViewController::openDeepLink(c.target, url);
        EXPECT_EQ(e.openedID(), c.opened);
        EXPECT_EQ(routed.size(), c.routed ? 1 : 0);
    }
    e.posted.clear();
    QHEditorTextViewDelegate &clicks = e.editor;
    // Goes through the delegate, as a click in the text does, and has to ask for the note to be
    // shown at the task and not just at its top.
    clicks.openNoteTarget(QHDeepLinkTarget::task(task, note), url);
    const NotePresentation atTask = presentationOf(e.posted[0]);
    ASSERT_TRUE(std::holds_alternative<NotePresentation::Task>(atTask.value()));
    EXPECT_EQ(std::get<NotePresentation::Task>(atTask.value()).id, task);

    routed.clear();
    // With a router in place an unreadable link is explained by an alert and isn't handed on. The
    // same target passed in silence at the start of the test, so this is the only alert so far.
    QHEditorViewController::openDeepLink(QHDeepLinkTarget::unreadable(), url);
    EXPECT_EQ(e.alerts.size(), 1);
    EXPECT_TRUE(routed.isEmpty());
}

// The links as the editor renders them: an aliased link to a heading opens its note there, an
// unresolved aliased link offers to make the note it names, and a link to a heading of the note
// itself moves the caret to that heading.
TEST(EditorLinks, AliasedAndHeadingLinksFollowTheirTargetAndLandOnTheHeading)
{
    LinkEditor e;
    QHEditorSettings::shared().setAutoCreateBacklinkNotes(false);
    const QUuid plan = e.add(QStringLiteral("Plan"));
    e.collection.write(QStringLiteral("Links.md"),
        QHTestCollection::note(QUuid::createUuid(),
            QStringLiteral(
                "# Links\nSee [[Plan#Goals|the goals]] and [[Missing|later]].\n## Dates\nBack to [[#dates]]\n")));
    // The words of the heading occur twice, first inside a code block, so a plain search for them
    // would lead to the wrong place.
    e.collection.write(QStringLiteral("Plan.md"),
        QHTestCollection::note(plan, QStringLiteral("# Plan\nIntro\n```\n## Goals\n```\n## Goals\nWords\n")));
    QHDocument links;
    links.initWithContentsOfURL(e.collection.path(QStringLiteral("Links.md")), QHDocumentTypes::markdown);
    e.editor.attachDocument(&links, NotePresentation::top());
    QHEditorTextView *view = e.editor.textView();
    ASSERT_TRUE(QHEventWait::until([&] { return view->string().contains(QStringLiteral("Back to")); }, 3000));
    // Reads the link from the text at the first place where the words occur and hands it to the
    // view, as a mouse click would. The words must be the ones displayed, so for an aliased link
    // that is the alias, and they must be present in the text.
    const auto click = [&](const QString &words) {
        const qsizetype at = view->string().indexOf(words);
        view->clickedOnLink(view->textStorage()->attribute(QHTextAttributes::link(), at), at);
    };
    // The caret may move only after the call that caused it has returned, so its place is waited
    // for. An empty selection at exactly this offset is required.
    const auto caretComesTo = [&](qsizetype at) {
        return QHEventWait::until([&] { return view->selectedRange() == QHRange { at, 0 }; }, 2000);
    };

    click(QStringLiteral("the goals"));
    ASSERT_EQ(e.openedID(), plan);
    // A copy of the request's presentation, so it outlasts the clearing of posted and can be used
    // to open the target note further down.
    const NotePresentation landing = presentationOf(e.posted[0]);
    ASSERT_TRUE(std::holds_alternative<NotePresentation::Heading>(landing.value()));
    EXPECT_EQ(std::get<NotePresentation::Heading>(landing.value()).text, QStringLiteral("Goals"));

    e.posted.clear();
    e.answer = 1;
    click(QStringLiteral("later"));
    // The question names Missing, the note the link leads to, and not the alias that was clicked.
    EXPECT_EQ(e.alerts,
        QStringList {
            QStringLiteral("Create Note? | No note named \u201CMissing\u201D exists. Would you like to create it?") });
    EXPECT_TRUE(e.posted.isEmpty());

    e.alerts.clear();
    view->setSelectedRange({ 0, 0 });
    // Small letters match the heading Dates all the same. The search for these words is
    // case-sensitive, so it finds the link and not the heading above it.
    click(QStringLiteral("#dates"));
    const qsizetype dates = view->string().indexOf(QStringLiteral("## Dates"));
    EXPECT_TRUE(caretComesTo(dates)) << view->selectedRange().location;
    // A heading of the note itself needs no window and no other note, so nothing is asked for and
    // no alert appears.
    EXPECT_TRUE(e.posted.isEmpty());
    EXPECT_TRUE(e.alerts.isEmpty());

    // The note opened with the landing: the caret on its heading, not on the same words in code.
    QHDocument target;
    target.initWithContentsOfURL(e.collection.path(QStringLiteral("Plan.md")), QHDocumentTypes::markdown);
    // Hands the clicked link's landing to the editor as the window would, which joins both halves:
    // from the click to the request, and from the request to the caret.
    e.editor.attachDocument(&target, landing);
    ASSERT_TRUE(QHEventWait::until([&] { return view->string().contains(QStringLiteral("Words")); }, 3000));
    // The last occurrence is the real heading, as the one in the code block comes before it.
    const qsizetype goals = view->string().lastIndexOf(QStringLiteral("## Goals"));
    EXPECT_TRUE(caretComesTo(goals)) << view->selectedRange().location;

    // Both documents are declared after the editor and go before it, so it has to be detached
    // first, and then the model of each.
    e.editor.detach();
    for (QHDocument *document : { &links, &target })
        if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
            model->detachFromDocument();
}
