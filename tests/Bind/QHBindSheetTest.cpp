// The Bind Manuscript sheet offscreen over a real index: what it offers, the style its
// controls make, its failures, and the whole run from a tag row's menu in the main window.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHBindSheetLaunch.h"
#include "Quillhive/MainWindow/QHDocumentWindowController.h"
#include "Quillhive/MainWindow/QHRootSplitViewController.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/SidebarOutline/QHSidebarContextMenus.h"
#include "tests/Bind/QHBindFixture.h"
#include "tests/Launch/QHAlertRecorder.h"
#include "tests/Launch/QHEventWait.h"

#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a note with front matter. The number is padded to two digits to complete the id, so 7
// ends it in 0107; it must stay below 100 and differ between files. A rank such as "a: a1" becomes
// an indented line under qh-tag-rank, and an empty one leaves the block out. Extra lines must end
// in their own newline.
QByteArray note(int n, const QString &rank, const QString &body, const QString &extra = {})
{
    return QStringLiteral("---\nid: B17D0000-0000-4000-8000-0000000001%1\ncreated: 2026-11-01T09:00:00Z\n%2"
                          "---\n%3\n")
        .arg(n, 2, 10, QChar(u'0'))
        .arg((rank.isEmpty() ? QString() : QStringLiteral("qh-tag-rank:\n  ") + rank + u'\n') + extra, body)
        .toUtf8();
}

// Indexes a collection of the given files.
void indexFiles(const QList<std::pair<QString, QByteArray>> &files)
{
    for (const auto &[name, bytes] : files)
        QHTest::writeFile(QHBindTest::collectionRoot() + u'/' + name, bytes);
    // Indexing follows the writes, because the files have to be on disk when it runs.
    QHBindTest::indexCollection(QStringLiteral("Bind/empty"));
}

// The sheet fills its popups some time after construction, so this runs the event loop until it
// reports that it has loaded. A timeout fails the test but still returns the sheet, which the
// caller owns.
std::unique_ptr<QHBindSheetViewController> loadedSheet(const std::optional<QString> &tag = std::nullopt)
{
    auto sheet = std::make_unique<QHBindSheetViewController>(tag);
    EXPECT_TRUE(QHEventWait::until([&] { return sheet->hasLoaded(); }, 10000));
    return sheet;
}

// The placeholder is included, so a position in this list is also the index to pass to the popup.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(BindSheet, OffersLeafTagsInCodePointOrderAndBookNotesInTheLocalesOrder)
{
    // Tag a has a child a/b and so is no leaf, one note uses a tag it has no rank for, and one
    // book is archived. The expected lists below leave out the first two and keep the archived
    // book.
    indexFiles({ { "a.md", note(1, "a: a1", "A #a") }, { "ab.md", note(2, "a/b: b1", "AB #a/b") },
        { "c.md", note(3, "c: c1", "C #c") }, { "zeta.md", note(4, "Zeta: z1", "Z #Zeta") },
        { "alpha.md", note(5, "alpha: x1", "x #alpha") }, { "unranked.md", note(6, {}, "u #unranked") },
        { "Book 10.md", note(7, {}, "ten", "qh-book: true\n") }, { "Book 2.md", note(8, {}, "two", "qh-book: true\n") },
        { "Old book.md", note(9, {}, "old", "qh-book: true\nqh-archived: true\n") } });
    const auto sheet = loadedSheet(QStringLiteral("a"));
    // By code point a capital Z (U+005A) comes before a small a (U+0061), so Zeta leads the tags.
    EXPECT_EQ(items(sheet->tagPopup), QStringList({ sheet->sourcePlaceholder, "Zeta", "a/b", "alpha", "c" }));
    // Numbers in titles compare by value here: Book 2 precedes Book 10, though the character "1"
    // sorts before "2".
    EXPECT_EQ(items(sheet->bookPopup), QStringList({ sheet->sourcePlaceholder, "Book 2", "Book 10", "Old book" }))
        << items(sheet->bookPopup).join(u'|').toStdString();
    // The parent tag is no leaf: nothing is chosen and Bind waits.
    EXPECT_EQ(sheet->tagPopup->currentIndex(), 0);
    EXPECT_FALSE(sheet->bindButton->isEnabled());

    // Setting the index from code does not emit activated(), which Qt sends only for a user's
    // choice, so each choice in this test takes both calls.
    sheet->tagPopup->setCurrentIndex(2);
    emit sheet->tagPopup->activated(2);
    EXPECT_TRUE(sheet->bindButton->isEnabled());
    EXPECT_EQ(sheet->selectedTag(), "a/b");
    // Choosing the placeholder in one popup leaves the choice in the other alone.
    sheet->bookPopup->setCurrentIndex(0);
    emit sheet->bookPopup->activated(0);
    EXPECT_EQ(sheet->selectedTag(), "a/b");
    // A tag and a book exclude each other: choosing Book 10 drops a/b, and choosing a tag
    // afterwards drops the book.
    sheet->bookPopup->setCurrentIndex(2);
    emit sheet->bookPopup->activated(2);
    EXPECT_FALSE(sheet->selectedTag());
    EXPECT_EQ(sheet->selectedBookNote()->title, "Book 10");
    sheet->tagPopup->setCurrentIndex(4);
    emit sheet->tagPopup->activated(4);
    EXPECT_FALSE(sheet->selectedBookNote());
    // Unlike the parent tag above, a leaf handed to the constructor is selected once the sheet has
    // loaded.
    EXPECT_EQ(loadedSheet(QStringLiteral("c"))->selectedTag(), "c");
}

TEST(BindSheet, AnEmptyIndexLeavesOnlyThePlaceholdersWithBindDisabled)
{
    QHBindTest::indexCollection(QStringLiteral("Bind/empty"));
    const auto sheet = loadedSheet();
    EXPECT_EQ(items(sheet->tagPopup), QStringList({ sheet->sourcePlaceholder }));
    // With nothing to choose from, the popups themselves are disabled too, while Cancel still
    // works.
    EXPECT_FALSE(sheet->tagPopup->isEnabled());
    EXPECT_FALSE(sheet->bookPopup->isEnabled());
    EXPECT_FALSE(sheet->bindButton->isEnabled());
    EXPECT_TRUE(sheet->cancelButton->isEnabled());
}

TEST(BindSheet, TheControlsMakeTheStyle)
{
    QHBindTest::indexCollection(QStringLiteral("Bind/empty"));
    QHBindSheetViewController sheet;
    EXPECT_EQ(sheet.size(), QSize(440, 460));
    // The untouched sheet already differs from the standard manuscript in two ways: the table of
    // contents is on and tasks are kept.
    EXPECT_EQ(sheet.currentSpec(), [] {
        QHBindSpec spec = QHBindSpec::iOSStandardManuscript();
        spec.frontMatter.tableOfContents.include = true;
        spec.filters.stripTasks = QHBindStripTasks::keep;
        return spec;
    }());
    // The integers are the popup indexes to set; the fields after keepTasks are the values the
    // resulting spec must hold.
    struct Case {
        int style, page, margins, orientation, heading, theme;
        bool keepTasks;
        QHBindPageSize size;
        double width, height, margin;
        QString prefix, themeID;
    };
    // Orientation 1 is landscape, which swaps the sides: A4 becomes 11.69 wide and 8.27 high, and
    // the 4.25 x 7 page becomes 7 x 4.25. The margin index follows the popup's order, so 3 gives
    // 0.25 inches and 2 gives 1.5.
    const Case cases[] {
        { 0, 1, 3, 1, 0, 0, true, QHBindPageSize::a4, 11.69, 8.27, 0.25, "Chapter {n}\n{title}", "manuscript" },
        { 1, 2, 3, 0, 1, 3, false, QHBindPageSize::tradePaperback6x9, 6, 9, 0.25, "Chapter {n}", "academic" },
        { 2, 3, 2, 1, 2, 1, true, QHBindPageSize::massMarket425x7, 7, 4.25, 1.5, "{title}", "github" },
    };
    for (const Case &c : cases) {
        // All cases run on the same sheet, so each one sets every control it checks; one left out
        // would keep its value from the case before.
        sheet.stylePopup->setCurrentIndex(c.style);
        sheet.pageSizePopup->setCurrentIndex(c.page);
        sheet.marginPopup->setCurrentIndex(c.margins);
        sheet.orientationPopup->setCurrentIndex(c.orientation);
        sheet.chapterStylePopup->setCurrentIndex(c.heading);
        sheet.themePopup->setCurrentIndex(c.theme);
        sheet.keepTasksCheckbox->setChecked(c.keepTasks);
        const QHBindSpec spec = sheet.currentSpec();
        EXPECT_EQ(spec.name, sheet.availableStyles[c.style].name);
        EXPECT_EQ(spec.typography, sheet.availableStyles[c.style].typography);
        EXPECT_EQ(spec.page.size, c.size);
        // Compared exactly, so the inches have to come through the sheet without any rounding
        // difference.
        EXPECT_EQ(spec.page.widthIn, c.width);
        EXPECT_EQ(spec.page.heightIn, c.height);
        EXPECT_EQ(spec.page.orientation, c.orientation ? QHBindOrientation::landscape : QHBindOrientation::portrait);
        EXPECT_EQ(spec.page.marginIn, QHBindMargins({ c.margin, c.margin, c.margin, c.margin }));
        EXPECT_EQ(spec.headings.h1.prefix, c.prefix);
        EXPECT_EQ(spec.theme, c.themeID);
        EXPECT_EQ(spec.filters.stripTasks, c.keepTasks ? QHBindStripTasks::keep : QHBindStripTasks::lines);
    }
    // These controls are not in the table, so each is moved off its starting value once and read
    // back from a fresh spec.
    sheet.headerFooterPopup->setCurrentIndex(2);
    sheet.paragraphStylePopup->setCurrentIndex(1);
    sheet.footnotePlacementPopup->setCurrentIndex(2);
    sheet.tocCheckbox->setChecked(false);
    const QHBindSpec spec = sheet.currentSpec();
    EXPECT_EQ(spec.headerFooter.style, QHBindHeaderFooterStyle::none);
    EXPECT_EQ(spec.filters.paragraphStyle, QHBindParagraphStyle::commonmark);
    EXPECT_EQ(spec.filters.footnotePlacement, QHBindFootnotePlacement::endOfChapter);
    EXPECT_FALSE(spec.frontMatter.tableOfContents.include);
    // Until their writers are part of the build, only HTML can be chosen.
    EXPECT_EQ(sheet.currentFormat(), QHBindSheetViewController::BindFormat::html);
    EXPECT_EQ(items(sheet.marginPopup),
        QStringList({ "Standard (1\")", QString::fromUtf8("Narrow (½\")"), QString::fromUtf8("Wide (1½\")"),
            QString::fromUtf8("Tight (¼\")") }));
}

TEST(BindSheet, AnAllArchivedTagEndsInTheAlertAndTheAuthorIsRememberedAnyway)
{
    // The only note tagged x is archived: the tag can still be chosen in the sheet, but the run
    // finds nothing to bind.
    indexFiles({ { "old.md", note(1, "x: a1", "Old #x", "qh-archived: true\n") },
        { "Nameless.md", note(2, {}, "book", "qh-book: true\n") } });
    QHAlertRecorder alerts;
    // Empty means the save dialog was cancelled. The hook captures this by reference, so assigning
    // a path later turns the next click into an accepted save.
    std::optional<QString> answer;
    QHBindSheetViewController::services().askForPath = [&](const QString &, const QString &name, const QString &) {
        EXPECT_EQ(name, "x.html");
        return answer;
    };
    auto sheet = loadedSheet(QStringLiteral("x"));
    ASSERT_EQ(sheet->selectedTag(), "x");
    // The leading spaces show that the name is stored and offered again exactly as typed.
    sheet->authorField->setText(QStringLiteral("  Jo March"));
    sheet->bindClicked();
    EXPECT_TRUE(alerts.alerts.isEmpty()) << "a cancelled save does nothing more";
    EXPECT_EQ(QHUserDefaults::standard().stringForKey("QHBindAuthor"), "  Jo March");
    // A second sheet reads the name back, although the first one bound nothing.
    EXPECT_EQ(loadedSheet()->authorField->text(), "  Jo March");

    QTemporaryDir out;
    // From here the dialog is accepted, so the run starts and has to fail by itself.
    answer = out.filePath("x.html");
    bool finished = false;
    QObject::connect(sheet.get(), &QHBindSheetViewController::runFinished, [&](bool written) {
        finished = true;
        EXPECT_FALSE(written);
    });
    sheet->bindClicked();
    ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 10000));
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts[0].messageText, "Bind failed");
    EXPECT_EQ(alerts.alerts[0].informativeText, "No notes found in tag 'x'.");
    // The failed run leaves no file at the chosen path, and the sheet goes back to idle so that
    // Bind can be clicked again.
    EXPECT_FALSE(QFile::exists(*answer));
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_TRUE(sheet->bindButton->isEnabled());
    // The hook refers to local variables of this test, so it must be gone before they are.
    QHBindSheetViewController::services() = {};
}

// The sheet as a user reaches it: the main window started as the application starts it, the
// fixture tag's menu in the sidebar, HTML, the path from the delegate's export dialog hook.
TEST(BindSheet, TheTagMenuBindsTheNovelToHTMLRevealsItAndCloses)
{
    QHBindTest::indexCollection();
    // Installs the maker that the tag menu's action relies on to open a sheet, so it precedes the
    // menu.
    registerBindSheet();
    AppDelegate *delegate = AppDelegate::instance();
    // Creates a delegate only if the process has none yet, and keeps that one alive to the end of
    // the test.
    std::unique_ptr<AppDelegate> own;
    if (!delegate) {
        own = std::make_unique<AppDelegate>();
        delegate = own.get();
    }
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("novel.html"));
    QStringList asked;
    // Stands in for the save dialog: it notes the title and the suggested name and answers with
    // the test's path.
    delegate->askForExportArchive = [&](const QString &title, const QString &, const QString &name) {
        asked << title << name;
        return std::optional<QString>(path);
    };
    QStringList revealed;
    // Revealing comes after the file is written, so the test can wait for this call and then read
    // the file.
    QHBindSheetViewController::services().reveal = [&](const QString &shown) { revealed << shown; };

    QHDocumentWindowController window;
    window.show();
    QHContainerOutlineViewController &sidebar = *window.rootSplitView()->containerVC();
    QMenu menu;
    QHSidebarContextMenus::fill(menu, SidebarItem::tagNode(QStringLiteral("novel"), QStringLiteral("novel")), &sidebar);
    QAction *bind = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Bind Manuscript\u2026"))
            bind = action;
    }
    // Stops here if no action has that text, since the pointer is used straight away.
    ASSERT_TRUE(bind);
    ASSERT_TRUE(bind->isEnabled());
    bind->trigger();
    QHBindSheetViewController *sheet = nullptr;
    ASSERT_TRUE(QHEventWait::until(
        [&] {
            // The sheet may not exist yet when the action returns, so each poll searches the
            // window again and then asks whether loading is done.
            sheet = window.findChild<QHBindSheetViewController *>();
            return sheet && sheet->hasLoaded();
        },
        10000));
    // A QPointer turns null if closing deletes the dialog, so the last wait can accept either a
    // hidden dialog or a destroyed one.
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(sheet->window());
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(sheet->selectedTag(), "novel");
    sheet->formatPopup->setCurrentIndex(3);
    sheet->bindButton->click();
    ASSERT_TRUE(QHEventWait::until([&] { return !revealed.isEmpty(); }, 20000));
    // One title and one name in the list also mean that the path was asked for only once.
    EXPECT_EQ(asked, QStringList({ "Save Bound Manuscript", "novel.html" }));
    EXPECT_EQ(revealed, QStringList({ path }));
    const QByteArray html = QHTest::readFile(path);
    EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(html.contains("<nav class=\"bind-toc\""));
    // The line break in the heading style "Chapter {n}\n{title}" comes out as a br element between
    // number and title.
    EXPECT_TRUE(html.contains("\">Chapter 1<br />Arrival</h1>"));
    EXPECT_FALSE(html.contains("Old Draft")) << "archived notes stay out";
    EXPECT_FALSE(html.contains("A trashed chapter"));
    EXPECT_TRUE(QHEventWait::until([&] { return !dialog || !dialog->isVisible(); }, 5000));

    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    QDir().mkpath(artifacts + QStringLiteral("/Bind"));
    // QFile::copy does not overwrite, so a file left by an earlier run has to go first.
    QFile::remove(artifacts + QStringLiteral("/Bind/novel.html"));
    EXPECT_TRUE(QFile::copy(path, artifacts + QStringLiteral("/Bind/novel.html")));
    // The delegate may outlive this test, and its hook captures locals by reference; the services
    // and the sheet maker are static and are reset for the same reason.
    delegate->askForExportArchive = {};
    QHBindSheetViewController::services() = {};
    QHTaskWindows::setBindSheetMaker({});
}

// The EPUB item as the application registers it: the fixture tag's book, which epubcheck accepts.
TEST(BindSheet, TheNovelBindsToAnEPUBBookThatEpubcheckAccepts)
{
    // Skips before any hook or writer is set, so there is nothing to undo.
    if (QHBindTest::epubcheckCommand().isEmpty())
        GTEST_SKIP() << "no epubcheck";
    QHBindTest::indexCollection();
    registerBindSheet();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("novel.epub"));
    // The suggested name and the filter both have to match the chosen format, not just the tag.
    QHBindSheetViewController::services().askForPath
        = [&](const QString &, const QString &name, const QString &filter) {
              EXPECT_EQ(name, "novel.epub");
              EXPECT_EQ(filter, "EPUB book (*.epub)");
              return std::optional<QString>(path);
          };
    QStringList revealed;
    QHBindSheetViewController::services().reveal = [&](const QString &shown) { revealed << shown; };
    auto sheet = loadedSheet(QStringLiteral("novel"));
    // QComboBox lets code select a disabled item, so the model is asked whether the EPUB item is
    // really on offer before index 2 is set.
    const auto *formats = qobject_cast<QStandardItemModel *>(sheet->formatPopup->model());
    ASSERT_TRUE(formats && formats->item(2)->isEnabled());
    sheet->formatPopup->setCurrentIndex(2);
    sheet->tocCheckbox->setChecked(true);
    sheet->bindClicked();
    ASSERT_TRUE(QHEventWait::until([&] { return !revealed.isEmpty(); }, 20000));
    EXPECT_EQ(revealed, QStringList({ path }));
    // An empty string means that there are no findings; otherwise the failure prints them.
    EXPECT_EQ(QHBindTest::epubcheckFindings(path), QString());
    // Takes the EPUB writer out again, since other tests count on a sheet that has no writers
    // registered.
    QHBindSheetViewController::setFormatWriter(QHBindSheetViewController::BindFormat::epub, {});
    QHBindSheetViewController::services() = {};
    QHTaskWindows::setBindSheetMaker({});
}

TEST(BindSheet, EveryRowLabelShowsWholeBesideItsControl)
{
    QHBindTest::indexCollection(QStringLiteral("Bind/empty"));
    QHBindSheetViewController sheet;
    // Labels get their final widths only once the sheet is shown and the layout events have been
    // handled.
    sheet.show();
    QApplication::processEvents();
    const QList<QLabel *> labels = sheet.findChildren<QLabel *>();
    int rows = 0;
    for (const QLabel *label : labels) {
        // Row labels are recognised by their alignment, right and vertically centred; any other
        // label is passed over.
        if (label->alignment() != (Qt::AlignRight | Qt::AlignVCenter))
            continue;
        ++rows;
        // A label narrower than its text's advance would be cut off.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    }
    // Guards the filter above: if the alignment changed, the loop would check nothing and still
    // pass. A row added to or taken from the sheet has to change this number.
    EXPECT_EQ(rows, 13);
}
