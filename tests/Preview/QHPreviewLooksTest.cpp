// The preview pane's looks and commands on a pane of its own: themes in each page variant, zoom,
// the menus and toolbar items, content options and the Markdown and blog exports, and the task
// boxes of linked notes.

#include "Quillhive/Preview/QHContentOptionsViewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/Launch/QHEventWait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// The comma expression turns the call into an initializer, so it runs during static
// initialization, before a test body can start. Qt WebEngine accepts custom schemes only before
// the application object and its engine are set up; registering inside a test would be too late.
const bool schemeRegistered = (QHAttachmentSchemeHandler::registerScheme(), true);

using Page = QHPreviewPaneViewController::PreviewPage;
using Variant = QHPreviewCSS::Variant;

// Builds a page with a new random note ID on each call, so two pages are never taken for the same
// note. The title is fixed to "Trip", which the export tests rely on for the proposed name
// "Trip.md". Leaving out the extension stands for a collection note rather than one read from a
// file.
Page page(const QString &markdown, std::optional<QString> extension = std::nullopt)
{
    Page made;
    made.noteID = QUuid::createUuid();
    made.title = "Trip";
    made.markdownText = markdown;
    made.sourceExternalExtension = std::move(extension);
    return made;
}

// Renders the same body for each variant, so a difference between two results comes from the
// variant or the theme alone. The last argument is a marker table: finding class "x" in the result
// tells whether the variant keeps the properties block.
QString html(QHPreviewPaneViewController &pane, Variant variant)
{
    return pane.pageHTML(
        "Trip", "Text\n\n```\ncode\n```\n", {}, {}, std::nullopt, variant, "<table class=\"x\"></table>");
}

// Separators become "-", so one list comparison checks the wording, order and grouping of a menu
// together.
QStringList titles(const QList<QAction *> &items)
{
    QStringList out;
    for (QAction *item : items)
        out.append(item->isSeparator() ? QString("-") : item->text());
    return out;
}

// A shown pane with the page loaded.
struct ShownPane {
    ShownPane()
    {
        // The pane is a child of the window, and Qt deletes it with the window. The window has to
        // be really shown, because popovers and message boxes inside it report isVisible() only
        // while their ancestors are visible.
        window.resize(800, 600);
        pane = new QHPreviewPaneViewController({}, &window);
        pane->resize(800, 600);
        window.show();
    }
    void load(const Page &shown)
    {
        // The history is set to this single page before loading, so index 0 names the page on show
        // and nothing is left from an earlier load.
        pane->previewHistory = { shown };
        pane->previewHistoryIndex = 0;
        pane->load(shown);
    }
    QWidget window;
    QHPreviewPaneViewController *pane = nullptr;
};

} // namespace

TEST(PreviewLooks, ThemesChooseTheSheetAndFontsOfEachVariant)
{
    // The defaults are shared by the whole process. Each step here writes the theme first and then
    // makes a new pane, so that the pane starts with that setting.
    QHUserDefaults::standard().removeObject("previewThemeID");
    QHPreviewPaneViewController plain;
    EXPECT_EQ(plain.previewThemeID(), "default");
    const QString defaultDisplay = html(plain, Variant::display);
    // The code background colour serves as the fingerprint of the GitHub sheet: its absence means
    // that the theme was not applied.
    EXPECT_FALSE(defaultDisplay.contains("--code-bg: #f6f8fa"));
    EXPECT_TRUE(defaultDisplay.contains("qh-line-height"));

    // This is the menu title, not the stored ID. IDs are compared with their case, so "GitHub"
    // matches no theme and the page gets no theme sheet, while "github" below does.
    QHUserDefaults::standard().setString("previewThemeID", "GitHub");
    QHPreviewPaneViewController unknown;
    EXPECT_FALSE(html(unknown, Variant::display).contains("--code-bg"));

    QHUserDefaults::standard().setString("previewThemeID", "github");
    QHPreviewPaneViewController themed;
    const QString display = html(themed, Variant::display);
    // The display variant carries rules for the dark class too, whereas the sharing variant below
    // is fixed to the light class on its root element.
    EXPECT_TRUE(display.contains("html.dark {\n    --bg: #0d1117;"));
    // The properties block keeps its sheet with the plain-colour rules; the fonts element stays,
    // empty, for the fonts script; no line height of the editor's.
    EXPECT_TRUE(display.contains("table.qh-properties tr, table.qh-properties tr:nth-child(even)"));
    EXPECT_TRUE(display.contains("<style id=\"qh-editor-fonts\"></style>"));
    EXPECT_FALSE(display.contains("qh-line-height"));
    EXPECT_TRUE(display.contains("<table class=\"x\"></table>"));

    // Sharing keeps the theme's colours but drops what belongs to the editor: the fonts element,
    // the properties sheet and the marker table passed in by the helper.
    const QString sharing = html(themed, Variant::sharing);
    EXPECT_TRUE(sharing.contains("--code-bg: #f6f8fa"));
    EXPECT_TRUE(sharing.startsWith("<!DOCTYPE html>\n<html class=\"light\">"));
    EXPECT_FALSE(sharing.contains("qh-editor-fonts"));
    EXPECT_FALSE(sharing.contains("qh-properties"));
    EXPECT_FALSE(sharing.contains("<table class=\"x\">"));

    // The PDF variant ignores the chosen theme, although "github" is still set at this point, and
    // uses its own body class and font.
    const QString pdf = html(themed, Variant::pdf);
    EXPECT_FALSE(pdf.contains("--code-bg"));
    EXPECT_TRUE(pdf.contains("<body class=\"qh-pdf\""));
    EXPECT_TRUE(pdf.contains("Segoe UI"));
    EXPECT_FALSE(pdf.contains("qh-properties"));
    QHUserDefaults::standard().removeObject("previewThemeID");
}

TEST(PreviewLooks, ChoosingAThemeReloadsEveryPaneAndTicksItsItem)
{
    QHUserDefaults::standard().removeObject("previewThemeID");
    ShownPane shown;
    shown.load(page("# Trip\n\n```\nx\n```\n"));
    QMenu *menu = shown.pane->makeThemeMenu(&shown.window);
    // Separators take an index of their own, so GitHub is action 2 in the checks that follow.
    EXPECT_EQ(
        titles(menu->actions()), (QStringList { "Default (matches editor)", "-", "GitHub", "Swiss", "Editorial" }));
    EXPECT_TRUE(menu->actions().first()->isChecked());
    int posted = 0;
    // Counts the notifications. Delivery is on the main thread through the event loop, so each
    // change below is followed by a wait for the next count before anything is checked.
    const auto observer
        = QHNotificationCenter::defaultCenter().addObserver(QHPreviewPaneViewController::previewThemeDidChange,
            &shown.window, QHNotificationCenter::Delivery::mainThread, [&](const QHNotification &) { ++posted; });

    // Sends the item through the command router as a click would, instead of calling the pane, so
    // the route from menu item to setting, notification and reloaded page is covered.
    QHCommandRouter::sendAction(menu->actions().at(2), &shown.window);
    ASSERT_TRUE(QHEventWait::until([&] { return posted == 1; }, 2000));
    EXPECT_EQ(QHUserDefaults::standard().stringForKey("previewThemeID"), "github");
    EXPECT_EQ(shown.pane->previewThemeID(), "github");
    EXPECT_TRUE(shown.pane->currentHTMLString().contains("--code-bg: #f6f8fa"));
    EXPECT_FALSE(menu->actions().first()->isChecked());
    EXPECT_TRUE(menu->actions().at(2)->isChecked());

    // The same theme again still writes and tells, and changes nothing in the pane.
    const QString before = shown.pane->currentHTMLString();
    QHPreviewPaneViewController::selectPreviewTheme("github");
    ASSERT_TRUE(QHEventWait::until([&] { return posted == 2; }, 2000));
    EXPECT_EQ(shown.pane->currentHTMLString(), before);

    // An id no item carries leaves every item unticked.
    QHPreviewPaneViewController::selectPreviewTheme("GitHub");
    ASSERT_TRUE(QHEventWait::until([&] { return posted == 3; }, 2000));
    // The menu is never opened here, so its ticks are refreshed by hand before they are read.
    shown.pane->menuNeedsUpdate(menu);
    for (QAction *item : menu->actions())
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
    // The observer's lambda refers to the local counter, so it must be gone before the test
    // returns.
    QHNotificationCenter::defaultCenter().removeObserver(observer);
    QHUserDefaults::standard().removeObject("previewThemeID");
}

TEST(PreviewLooks, ZoomStepsBetweenItsBoundsOncePerKeyPress)
{
    QHUserDefaults::standard().removeObject("previewZoom");
    QHPreviewPaneViewController pane;
    // More steps than the range allows: at 0.25 a step, twelve steps from 1.0 would give 4.0, but
    // the zoom stops at 3.0.
    for (int i = 0; i < 12; ++i)
        pane.zoomPreviewIn();
    EXPECT_DOUBLE_EQ(pane.previewZoom(), 3.0);
    // Validation both answers whether the command can run and writes the item's title. At the
    // upper bound zooming in is refused while zooming out stays available.
    QAction item;
    EXPECT_FALSE(pane.validateCommand("increaseFontSize:", &item));
    EXPECT_EQ(item.text(), "Zoom In");
    EXPECT_TRUE(pane.validateCommand("decreaseFontSize:", &item));
    EXPECT_EQ(item.text(), "Zoom Out");
    EXPECT_DOUBLE_EQ(QHUserDefaults::standard().doubleForKey("previewZoom"), 3.0);
    pane.zoomPreviewActualSize();
    // Actual size stores 1.0 explicitly; it does not remove the setting.
    EXPECT_DOUBLE_EQ(QHUserDefaults::standard().doubleForKey("previewZoom"), 1.0);
    // From 1.0 the steps give 0.75 and 0.5, and the third is held at the lower bound.
    for (int i = 0; i < 3; ++i)
        pane.zoomPreviewOut();
    EXPECT_DOUBLE_EQ(pane.previewZoom(), 0.5);
    // The item may be null when only the answer is wanted.
    EXPECT_FALSE(pane.validateCommand("decreaseFontSize:", nullptr));

    // A stored value beyond the bounds is taken as it is, and the bounds apply when stepping.
    // Zooming out gives 5.0 - 0.25 = 4.75, still above the limit; zooming in from there would give
    // 5.0 and is cut to 3.0.
    QHUserDefaults::standard().setDouble("previewZoom", 5.0);
    QHPreviewPaneViewController outside;
    EXPECT_DOUBLE_EQ(outside.previewZoom(), 5.0);
    outside.zoomPreviewOut();
    EXPECT_DOUBLE_EQ(outside.previewZoom(), 4.75);
    outside.zoomPreviewIn();
    EXPECT_DOUBLE_EQ(outside.previewZoom(), 3.0);

    EXPECT_EQ(QHPreviewPaneViewController::zoomLabel(1.25), "Zoom: 125%");
    // Percentages are rounded, not cut off: 83.5 becomes 84.
    EXPECT_EQ(QHPreviewPaneViewController::zoomLabel(0.835), "Zoom: 84%");

    // A held key repeats its press; only the first one zooms.
    QWidget target;
    // The key events go to a widget unrelated to the pane, so the pane cannot depend on receiving
    // the press itself. Starting from 1.0, the first press gives 1.25.
    pane.zoomPreviewActualSize();
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, "=", false);
    QApplication::sendEvent(&target, &first);
    pane.increaseFontSize();
    // The last argument marks the event as an auto-repeat. Both calls after it are ignored; if
    // they counted, the zoom would reach 1.75.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Equal, Qt::ControlModifier, "=", true);
    QApplication::sendEvent(&target, &repeat);
    pane.increaseFontSize();
    pane.increaseFontSize();
    EXPECT_DOUBLE_EQ(pane.previewZoom(), 1.25);
    // The release ends the held press, so the next command counts again and brings 1.25 back to
    // 1.0.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Equal, Qt::ControlModifier, "=", false);
    QApplication::sendEvent(&target, &release);
    pane.decreaseFontSize();
    EXPECT_DOUBLE_EQ(pane.previewZoom(), 1.0);
    QHUserDefaults::standard().removeObject("previewZoom");
}

TEST(PreviewLooks, ExportItemsFollowTheShownSource)
{
    // One row gives the extension of the source file, or none for a collection note, and whether
    // each export command should then be enabled.
    struct Case {
        std::optional<QString> extension;
        bool markdown, blog, bike, bikePackage, textBundle;
    };
    // The blog export is enabled only in the row without an extension. Markdown export is refused
    // for "md" and "markdown", and that match heeds case: "MD" still allows it. The plain Bike
    // export is refused for the last three rows, and "biked" also refuses the Bike package and
    // TextBundle.
    const QList<Case> cases {
        { std::nullopt, true, true, true, true, true },
        { QString("md"), false, false, true, true, true },
        { QString("MD"), true, false, true, true, true },
        { QString("markdown"), false, false, true, true, true },
        { QString("biked"), true, false, false, false, false },
        { QString("bike"), true, false, false, true, true },
        { QString("HTMLD"), true, false, false, true, true },
    };
    for (const Case &c : cases) {
        // A new window and pane for each row keep one case's history and state out of the next.
        ShownPane shown;
        shown.load(page("Text", c.extension));
        // Names the row in a failure message, since the checks themselves are the same for each
        // case.
        const std::string why = c.extension.value_or("(collection note)").toStdString();
        QHPreviewPaneViewController &pane = *shown.pane;
        EXPECT_EQ(pane.validateCommand("exportMarkdown:", nullptr), c.markdown) << why;
        EXPECT_EQ(pane.validateCommand("exportForBlog:", nullptr), c.blog) << why;
        EXPECT_EQ(pane.validateCommand("exportBike:", nullptr), c.bike) << why;
        EXPECT_EQ(pane.validateCommand("exportBikePackage:", nullptr), c.bikePackage) << why;
        EXPECT_EQ(pane.validateCommand("exportTextBundle:", nullptr), c.textBundle) << why;
    }
}

TEST(PreviewLooks, TheWindowToolbarAndTheMenusHoldTheirItemsInOrder)
{
    QHNotePreviewWindowController window;
    QStringList names;
    // Object names are compared instead of titles, so the order is checked without depending on
    // the wording shown to the user.
    for (QAction *item : window.toolbar()->actions())
        names.append(item->objectName());
    EXPECT_EQ(names,
        (QStringList { "previewBack", "previewForward", "flexibleSpace", "previewZoom", "previewTheme",
            "previewContent", "previewExport", "previewPrint", "previewEmail", "previewCopyHTML" }));
    // With no history to move through, both directions start disabled.
    EXPECT_FALSE(window.pane()->backToolbarItem->isEnabled());
    EXPECT_FALSE(window.pane()->forwardToolbarItem->isEnabled());

    QHPreviewPaneViewController &pane = *window.pane();
    QMenu *exports = pane.makeExportMenu(false, &window);
    const QStringList exportTitles { "Save as PDF\u2026", "Export as HTML\u2026", "Export as HTML Folder\u2026",
        "Export as Markdown\u2026", "Export for Blog\u2026", "-", "Export as Rich Text (RTF)\u2026",
        "Export as Word Document (DOCX)\u2026", "Export as EPUB\u2026", "Export as TextBundle\u2026", "-",
        "Export as Bike Outline\u2026", "Export as Bike Package\u2026" };
    EXPECT_EQ(titles(exports->actions()), exportTitles);
    // Passing true appends the sharing commands after a separator and leaves the export items
    // before them unchanged.
    const QStringList sharingTitles = exportTitles + QStringList { "-", "Print\u2026", "Email", "Copy HTML" };
    EXPECT_EQ(titles(pane.makeExportMenu(true, &window)->actions()), sharingTitles);
    // Markdown, blog, TextBundle and both Bike exports run for a note.
    QHCommandRouter::validateMenu(exports, &window);
    // The indexes count the separators at 5 and 10, so a new item or separator in the list above
    // shifts these numbers.
    for (const int item : { 3, 4, 9, 11, 12 })
        EXPECT_TRUE(exports->actions().at(item)->isEnabled()) << item;

    // The docked context menu: the page's items without Reload, then Theme, Zoom and Export.
    QMenu context;
    context.addAction(pane.page()->action(QWebEnginePage::Back));
    context.addAction(pane.page()->action(QWebEnginePage::Reload));
    pane.extendContextMenu(&context);
    // The first entry is left out of the comparison because Back takes its text from Qt. Reload
    // was added to the menu above and must be missing from the result.
    EXPECT_EQ(titles(context.actions()).mid(1),
        (QStringList { "-", "Theme", "Zoom", "Export", "-", "Detach Preview", "Hide Preview" }));
    // Back is 0, the separator 1, Theme 2, Zoom 3 and Export 4.
    QMenu *dockedExports = context.actions().at(4)->menu();
    ASSERT_TRUE(dockedExports);
    EXPECT_EQ(titles(dockedExports->actions()).mid(0, 3), (QStringList { "Content\u2026", "-", "Save as PDF\u2026" }));
    EXPECT_EQ(dockedExports->actions().last()->text(), "Copy HTML");

    // A zoom menu made earlier shows the zoom of the moment it opens.
    QMenu *older = pane.makeZoomMenu(&window);
    // Making a second menu must not stop the first one from being updated, so the check below is
    // on the older menu.
    pane.makeZoomMenu(&window);
    pane.zoomPreviewIn();
    // Raises the signal by name, which runs the update without putting a menu on the screen.
    QMetaObject::invokeMethod(older, "aboutToShow");
    EXPECT_EQ(older->actions().first()->text(), QHPreviewPaneViewController::zoomLabel(pane.previewZoom()));
    EXPECT_EQ(titles(older->actions()).mid(1), (QStringList { "-", "Zoom In", "Zoom Out", "-", "Actual Size" }));
    // The zoom is written to the shared defaults, so it is put back to 1.0 for the tests that
    // follow.
    pane.zoomPreviewActualSize();
}

TEST(PreviewLooks, ContentOptionsChangeExportsAndNotThePage)
{
    // The pane takes its starting value for comments from this setting: private comments mean that
    // exports begin without them.
    QHEditorSettings::shared().setKeepCommentsPrivate(true);
    ShownPane shown;
    QHPreviewPaneViewController &pane = *shown.pane;
    EXPECT_FALSE(pane.contentIncludeComments);
    shown.load(page("Plan <!-- secret --> #trip\n- [ ] Book due:2026-05-01\n"));
    // The web engine loads asynchronously and its first start can be slow, hence the long limit.
    // The page text is kept afterwards for comparison with the text after the options change.
    ASSERT_TRUE(QHEventWait::until([&] { return pane.pageIsLoaded(); }, 60000));
    const QString shownPage = pane.currentHTMLString();

    pane.showContentOptionsFromMenu();
    QHPopover *popover = nullptr;
    // The popover is looked up again on each turn of the event loop, and counts only once it is
    // visible as well as created.
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            popover = shown.window.findChild<QHPopover *>("QHContentOptionsPopover");
            return popover && popover->isVisible();
        },
        2000));
    auto *options = qobject_cast<QHContentOptionsViewController *>(popover->contentWidget());
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->commentsBox()->isChecked());
    options->commentsBox()->click();
    options->tagsBox()->click();
    options->taskModeButton(QHMarkdownToHTML::TaskExportMode::stripMetadata)->click();
    EXPECT_TRUE(pane.contentIncludeComments);
    EXPECT_FALSE(pane.contentIncludeTags);
    EXPECT_EQ(pane.contentTaskMode, QHMarkdownToHTML::TaskExportMode::stripMetadata);
    // The choices belong to this pane. The editor's setting stays as it was, the displayed page is
    // not rendered differently, and a second pane starts from the setting again.
    EXPECT_TRUE(QHEditorSettings::shared().keepCommentsPrivate());
    EXPECT_EQ(pane.currentHTMLString(), shownPage);
    ShownPane second;
    EXPECT_FALSE(second.pane->contentIncludeComments);

    QTemporaryDir folder;
    // The save panel is a replaceable function shared by all panes, so the real one is kept here
    // and put back at the end.
    const QHPreviewPaneViewController::SavePanel realPanel = QHPreviewPaneViewController::savePanel();
    QHPreviewPaneViewController::SaveRequest asked;
    // Answers at once with a path in the temporary folder, so no dialog opens and the export goes
    // on within the same call.
    QHPreviewPaneViewController::savePanel() = [&](QWidget *, const auto &request, auto done) {
        asked = request;
        done(folder.filePath(request.proposedName));
    };
    pane.exportMarkdown();
    QFile written(folder.filePath("Trip.md"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Comments were switched on, so the comment stays. The tag "#trip" goes and leaves the space
    // before it, and stripping the metadata removes the due date together with its space.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), "Plan <!-- secret --> \n- [ ] Book\n");
    EXPECT_EQ(asked.suffix, "md");
    QHPreviewPaneViewController::savePanel() = realPanel;
}

TEST(PreviewLooks, BlogAndMarkdownExportsNameTheirFailure)
{
    ShownPane shown;
    QHPreviewPaneViewController &pane = *shown.pane;
    shown.load(page("Body #own <!-- c -->\n"));
    QTemporaryDir folder;
    const auto realPanel = QHPreviewPaneViewController::savePanel();
    const auto realPrompt = QHPreviewPaneViewController::blogPrompt();
    // The fake panel holds a reference to this variable, so assigning another path later redirects
    // the next export without replacing the panel.
    QString target = folder.filePath("post.md");
    QHPreviewPaneViewController::savePanel() = [&](QWidget *, const auto &request, auto done) {
        EXPECT_EQ(request.proposedName, "Trip.md");
        done(target);
    };
    // A blank title falls back to the note's own, "Trip". The tags are split at commas and spaces
    // and lose their "#", but duplicates stay: "#pkm, markdown  #pkm" gives pkm, markdown, pkm.
    QHPreviewPaneViewController::blogPrompt() = [](QWidget *, const QString &title, auto done) {
        EXPECT_EQ(title, "Trip");
        done(QHPreviewPaneViewController::BlogAnswer { "  ", "#pkm, markdown  #pkm" });
    };
    pane.exportForBlog();
    QFile post(target);
    ASSERT_TRUE(post.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(post.readAll());
    EXPECT_TRUE(text.startsWith("---\ntitle: \"Trip\"\ndate: ")) << text.toStdString();
    // The body loses its own tag and comment along with the space they leave behind, and the tag
    // "own" does not join the list in the header.
    EXPECT_TRUE(text.contains("tags: [pkm, markdown, pkm]\ndraft: false\n---\n\nBody\n"));

    // A place that cannot be written (the tests may run as root, whom permissions do not stop):
    // "Export failed" with the reason.
    target = post.fileName() + "/inside.md";
    pane.exportMarkdown();
    QMessageBox *box = nullptr;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            // Message boxes can exist as hidden children, so only a visible one is accepted.
            for (QMessageBox *child : shown.window.findChildren<QMessageBox *>())
                if (child->isVisible())
                    box = child;
            return box != nullptr;
        },
        3000));
    EXPECT_EQ(box->text(), "Export failed");
    EXPECT_FALSE(box->informativeText().isEmpty());
    box->close();
    // The failed export must leave the earlier post as it was, so its header is read again.
    QFile kept(post.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(kept.readAll()).startsWith("---\n"));
    QHPreviewPaneViewController::savePanel() = realPanel;
    QHPreviewPaneViewController::blogPrompt() = realPrompt;
}

TEST(PreviewLooks, ALinkedNotesTaskThatCannotBeWrittenSaysWhy)
{
    QHPreviewPaneViewController pane;
    const QUuid task = QUuid::createUuid();
    Page linked = page("- [ ] Call\n");
    linked.fileURL = "/nowhere/Linked.md";
    // The ID stands for the one task line in the text, and is what the pane uses to find the box
    // being clicked.
    linked.taskIDs = { task };
    pane.previewHistory = { page("First"), linked };
    // The linked note is second in the history and is the current page, so the task change is
    // directed at its file and not at the first page.
    pane.previewHistoryIndex = 1;

    const auto realStatus = QHPreviewPaneViewController::fileTaskStatus();
    const auto realBeep = QHPreviewPaneViewController::beep();
    const auto realReport = QHDocumentServices::shared().showReport;
    int beeps = 0;
    std::optional<QHNoteWriteReport> shownReport;
    QHPreviewPaneViewController::beep() = [&] { ++beeps; };
    QHDocumentServices::shared().showReport = [&](const QHNoteWriteReport &report, QWidget *) { shownReport = report; };
    // The fake status function reads this by reference, which lets the second half of the test
    // fail without a reason while using the same function.
    std::optional<QString> reason = QString("The note has not downloaded yet.");
    int asked = -1;
    // Stands in for the file write: it records the status asked for and reports failure at once,
    // so the path above is never touched.
    QHPreviewPaneViewController::fileTaskStatus() = [&](const QString &, const QUuid &, qint64, int status, auto done) {
        asked = status;
        done(false, reason);
    };
    pane.cycleTaskInFile(task);
    // An open box moves on to status 1.
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(shownReport);
    ASSERT_EQ(shownReport->failures().size(), 1);
    EXPECT_EQ(shownReport->action(), "change");
    EXPECT_EQ(shownReport->failures().first().reason, *reason);
    EXPECT_EQ(beeps, 0);

    // Without a reason there is nothing to report, so the pane beeps instead. The two answers
    // exclude each other: the first failure gave a report and no beep, this one a beep and no
    // report.
    reason.reset();
    shownReport.reset();
    pane.cycleTaskInFile(task);
    EXPECT_FALSE(shownReport);
    EXPECT_EQ(beeps, 1);

    // The replacements refer to local variables, and leaving them installed would let later calls
    // reach variables that no longer exist.
    QHPreviewPaneViewController::fileTaskStatus() = realStatus;
    QHPreviewPaneViewController::beep() = realBeep;
    QHDocumentServices::shared().showReport = realReport;
}

TEST(PreviewLooks, ABlockedWebPictureExplainsItself)
{
    std::optional<QHAlert> shownAlert;
    // Returns 0 as the answer to each alert, meaning its first button. With "OK" alone that does
    // nothing more; once "Open Settings" comes first, the same answer runs the settings function.
    QHAlert::setPresenter([&](const QHAlert &alert) {
        shownAlert = alert;
        return 0;
    });
    QHPreviewPaneViewController pane;
    pane.showRemotePictureNotice();
    ASSERT_TRUE(shownAlert);
    EXPECT_EQ(shownAlert->messageText, "This picture is hosted on the web");
    EXPECT_EQ(shownAlert->buttons, (QStringList { "OK" }));
    int opened = 0;
    // The settings button is offered only while a function is installed to open them, so the
    // second notice has two buttons where the first had one.
    QHPreviewPaneViewController::openSettings() = [&] { ++opened; };
    pane.showRemotePictureNotice();
    EXPECT_EQ(shownAlert->buttons, (QStringList { "Open Settings\u2026", "OK" }));
    EXPECT_EQ(opened, 1);
    // Clearing both hooks returns to the state the test began with for settings and drops the
    // lambdas that refer to local variables.
    QHPreviewPaneViewController::openSettings() = nullptr;
    QHAlert::setPresenter({});
}
