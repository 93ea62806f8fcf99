/*
 * Runs the external file list over real temporary folders and checks how it sorts, rescans,
 * selects, opens and draws its rows. A test usually builds a Listing, writes files with chosen
 * modification times, loads a scope and pumps the event loop until the scan has ended, since
 * results arrive through that loop. Requests to open a file leave the list as notifications, which
 * OpenRequests collects. The sort order, the registered outline info and the thumbnail cache are
 * shared by the whole process, so the first two are cleared again after use.
 */
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DocList/QHDocListFilter.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "tests/support/QHTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

using List = QHExternalFileListViewController;

// Pumps events in slices of up to 10 ms until the condition holds or the time is up. The condition
// is asked once more at the end, so it may run many times and must not depend on being called
// once.
bool waitUntil(const std::function<bool()> &done, int milliseconds = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Pumps events for the whole period with no early exit, which is what a test needs to show that
// something does not happen a second time.
void spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Sets access and modification time alike, in whole seconds. The assertion leaves just this
// helper: after a failure the calling test goes on, with the failure recorded.
void setModified(const QString &path, time_t seconds)
{
    const utimbuf times { seconds, seconds };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

QStringList names(const QList<QHExternalFileEntry> &entries)
{
    QStringList result;
    for (const QHExternalFileEntry &entry : entries)
        result.append(entry.name);
    return result;
}

// A registered folder with a list over it, the sort order reset to the default.
struct Listing {
    // Members are destroyed in reverse order, so the list goes before the store it refers to, and
    // both go before the temporary folders are deleted.
    QTemporaryDir folder;
    QTemporaryDir storeDir;
    QHExternalFoldersStore store { storeDir.path() + QStringLiteral("/externalFolders.json") };
    QHExternalFolder registered;
    List list { store };

    Listing()
    {
        // The order is kept in process-wide defaults. Clearing it here and in the destructor keeps
        // one test's order from reaching the next.
        QHUserDefaults::standard().removeObject(QHDocSort::defaultsKey);
        registered = *store.addFolder(folder.path(), QStringLiteral("Folder"));
        list.resize(320, 400);
    }
    ~Listing() { QHUserDefaults::standard().removeObject(QHDocSort::defaultsKey); }

    QString path(const QString &relative) const { return folder.path() + u'/' + relative; }
    // Writing touches the file's date, so the wanted time is set afterwards. Files written with
    // the default time all tie on date.
    void write(const QString &relative, time_t modified = 1'700'000'000)
    {
        QHTest::writeFile(path(relative), "text\n");
        setModified(path(relative), modified);
    }
    // An empty relative path means the registered folder itself; otherwise it names a folder below
    // it.
    List::Scope scope(const QString &relativePath = {}) const { return { registered.id, relativePath, "Folder" }; }
    // Loads the scope and waits for its listing.
    void loadAndWait(const List::Scope &shown)
    {
        list.load(shown);
        settle();
    }
    // Returns at once, without running any events, when no scan is in progress. A timeout is
    // recorded but does not stop the test.
    void settle()
    {
        EXPECT_TRUE(waitUntil([&] { return !list.isScanning(); }));
    }
};

// Every file the list asked to open.
struct OpenRequests {
    QStringList urls;
    // Delivery in the posting thread means the URL is already in the list when the call that
    // posted it returns, so tests can check without pumping events. The callback holds this
    // object's address, hence the removal in the destructor.
    QMetaObject::Connection connection = QHNotificationCenter::defaultCenter().addObserver(
        List::openExternalFileRequestedNotification(), nullptr, QHNotificationCenter::Delivery::postingThread,
        [this](const QHNotification &n) { urls.append(n.userInfo.value(QStringLiteral("url")).toString()); });
    ~OpenRequests() { QHNotificationCenter::defaultCenter().removeObserver(connection); }
};

} // namespace

TEST(QHExternalFileList, ListsOneLevelSortedLikeTheNoteList)
{
    Listing l;
    l.write("file10.md", 1'700'000'300);
    l.write("file2.md", 1'700'000'100);
    l.write("same-b.txt", 1'700'000'200);
    l.write("same-a.txt", 1'700'000'200);
    // This has the latest date of all, so it would come first if files in subfolders were listed.
    l.write("sub/deeper.md", 1'700'000'900);
    l.loadAndWait(l.scope());

    // No order stored: newest first, equal dates in listing order.
    const QStringList newest = names(l.list.sorted());
    EXPECT_EQ(newest.first(), QStringLiteral("file10.md"));
    EXPECT_EQ(newest.last(), QStringLiteral("file2.md"));
    EXPECT_EQ(newest.size(), 4) << "only what lies directly in the folder";
    // The two equal dates are compared with the order in entries() rather than with fixed names,
    // because the order in which a folder is read depends on the file system.
    QStringList listedSame;
    for (const QHExternalFileEntry &entry : l.list.entries())
        if (entry.name.startsWith(u"same"))
            listedSame.append(entry.name);
    EXPECT_EQ(newest.mid(1, 2), listedSame);

    // Expected names are compared as a prefix of the sorted rows, so an order whose ties are not
    // fixed can give just its first name. By title, file2 comes before file10 because the numbers
    // are compared as numbers, not digit by digit. Manual and due date both start with the newest
    // file here.
    for (const auto &[order, expected] : std::initializer_list<std::pair<QHDocSortOrder, QStringList>> {
             { QHDocSortOrder::titleAZ, { "file2.md", "file10.md", "same-a.txt", "same-b.txt" } },
             { QHDocSortOrder::titleZA, { "same-b.txt", "same-a.txt", "file10.md", "file2.md" } },
             { QHDocSortOrder::modifiedDateOldest, { "file2.md" } },
             { QHDocSortOrder::manual, { "file10.md" } },
             { QHDocSortOrder::dueDate, { "file10.md" } },
         }) {
        // The new order takes effect through the stored default and a reload; nothing is scanned
        // again, and the result is read straight away.
        QHDocSort::store(QHUserDefaults::standard(), order);
        l.list.resortAndReload();
        EXPECT_EQ(names(l.list.sorted()).mid(0, expected.size()), expected) << QHDocSort::rawValue(order).toStdString();
    }

    l.loadAndWait(l.scope("sub"));
    ASSERT_EQ(l.list.sorted().size(), 1);
    // The path is relative to the registered folder, not to the subfolder being shown.
    EXPECT_EQ(l.list.sorted().at(0).relativePath, QStringLiteral("sub/deeper.md"));
}

TEST(QHExternalFileList, TheSameScopeKeepsItsRowsAnotherClearsThem)
{
    Listing l;
    l.write("a.md");
    l.loadAndWait(l.scope());
    ASSERT_EQ(l.list.sorted().size(), 1);

    // These checks come before any events are run, so they see the list while the new scan is
    // still under way: the old row stays and no scanning text appears.
    l.list.load(l.scope());
    EXPECT_EQ(l.list.sorted().size(), 1);
    EXPECT_TRUE(l.list.statusText().isEmpty());
    l.settle();

    // A different display name alone makes it another scope, although folder and path are the
    // same. The rows are dropped at once and the scanning text stands in until the scan ends.
    List::Scope renamed = l.scope();
    renamed.displayName = QStringLiteral("Other name");
    l.list.load(renamed);
    EXPECT_TRUE(l.list.sorted().isEmpty());
    EXPECT_EQ(l.list.statusText(), List::scanningText());
    l.settle();
    EXPECT_EQ(l.list.sorted().size(), 1);
}

TEST(QHExternalFileList, OfTwoQuickScansOnlyTheSecondIsShown)
{
    Listing l;
    l.write("a.md");
    l.loadAndWait(l.scope());
    int resets = 0;
    // Connected after the first load, so the reset from that load is not counted.
    QObject::connect(l.list.tableView()->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The second scan starts before the first one's result can be taken in. One reset in total
    // shows that the first result was dropped, and two rows show that the surviving scan saw b.md.
    l.list.rescan();
    l.write("b.md");
    l.list.rescan();
    const quint64 latest = l.list.scanGeneration();
    spin(300);
    EXPECT_EQ(resets, 1);
    // An unchanged generation means that writing b.md has not set off a third scan within the 300
    // ms.
    EXPECT_EQ(l.list.scanGeneration(), latest);
    EXPECT_EQ(l.list.sorted().size(), 2);
}

TEST(QHExternalFileList, EmptyAndUnavailableFoldersSaySo)
{
    Listing l;
    int nothing = 0;
    l.list.onScanFoundNothing = [&] { ++nothing; };
    // An empty result uses up the pending selection, so a file that turns up later is not opened
    // unasked.
    l.list.autoSelectFirstPending = true;
    l.loadAndWait(l.scope());
    EXPECT_EQ(l.list.statusText(), List::emptyText());
    EXPECT_EQ(nothing, 1);
    EXPECT_FALSE(l.list.autoSelectFirstPending);

    // With the folder gone from the store there is nothing to scan: the status and the callback
    // are checked right after rescan(), without settle(). An unavailable folder reports "nothing
    // found" just as an empty one does, which brings the count to 2.
    l.store.removeFolder(l.registered.id);
    l.list.autoSelectFirstPending = true;
    l.list.rescan();
    EXPECT_EQ(l.list.statusText(), List::unavailableText());
    EXPECT_EQ(nothing, 2);
}

TEST(QHExternalFileList, AutomaticSelectionOpensTheFirstRowOnly)
{
    Listing l;
    l.write("old.md", 1'700'000'000);
    // 500 seconds newer than old.md, which puts it in row 0 under the default order.
    l.write("new.md", 1'700'000'500);
    OpenRequests opened;
    l.list.autoSelectFirstPending = true;
    l.loadAndWait(l.scope());
    // The request carries the canonical path, which can differ from the temporary folder's own
    // path where that contains a symbolic link.
    EXPECT_EQ(opened.urls, QStringList({ QFileInfo(l.path("new.md")).canonicalFilePath() }));

    // Reloading keeps the chosen row and opens nothing.
    l.list.resortAndReload();
    EXPECT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(l.list.tableView()->currentIndex().row(), 0);
}

TEST(QHExternalFileList, APendingRevealSelectsTheFileOnceListedWithoutOpeningIt)
{
    Listing l;
    l.write("a.md");
    OpenRequests opened;
    // The file does not exist yet, so the first listing cannot satisfy the reveal and both pending
    // wishes must survive it.
    l.list.pendingRevealURL = l.path("later.md");
    l.list.autoSelectFirstPending = true;
    l.loadAndWait(l.scope());
    EXPECT_TRUE(l.list.pendingRevealURL.has_value());
    EXPECT_TRUE(l.list.autoSelectFirstPending) << "waits while a reveal is pending";
    EXPECT_TRUE(opened.urls.isEmpty());

    // Older than a.md, so it lands in row 1. That keeps the revealed row apart from row 0, and the
    // one open request can be traced to the automatic selection.
    l.write("later.md", 1'600'000'000);
    l.list.rescan();
    l.settle();
    EXPECT_FALSE(l.list.pendingRevealURL.has_value());
    // The reveal selected its row; the automatic selection in the same display then chose row 0.
    EXPECT_EQ(opened.urls, QStringList({ QFileInfo(l.path("a.md")).canonicalFilePath() }));
}

TEST(QHExternalFileList, AChangeInTheFolderRescansOnceAfterTheDebounce)
{
    Listing l;
    l.write("a.md");
    l.loadAndWait(l.scope());
    ASSERT_TRUE(l.list.isMonitoring());
    const quint64 before = l.list.scanGeneration();

    // Started before the first write, so the time measured can only be longer than the real wait
    // between the change and the rescan.
    QElapsedTimer sinceTouch;
    sinceTouch.start();
    // Two files are written and their dates set in quick succession; together they must lead to
    // one scan, not one per change.
    l.write("a.md", 1'700'000'100);
    l.write("b.md");
    ASSERT_TRUE(waitUntil([&] { return l.list.scanGeneration() > before; }, 10'000));
    EXPECT_GE(sinceTouch.elapsed(), List::refreshDebounceMilliseconds);
    // Long enough for a second, unwanted rescan to show up in the generation.
    spin(1500);
    EXPECT_EQ(l.list.scanGeneration(), before + 1);
    EXPECT_EQ(l.list.sorted().size(), 2);

    // Left by the container: changes cause no listing until the next load.
    l.list.stopMonitoring();
    EXPECT_FALSE(l.list.isMonitoring());
    l.write("c.md");
    spin(1500);
    EXPECT_EQ(l.list.scanGeneration(), before + 1);
    // Loading the same scope again is what turns monitoring back on.
    l.loadAndWait(l.scope());
    EXPECT_TRUE(l.list.isMonitoring());
}

TEST(QHExternalFileList, OpeningAVanishedFileRescansAndTheClickedRowIsTheOneOpened)
{
    Listing l;
    l.write("a.md", 1'700'000'200);
    l.write("b.md", 1'700'000'100);
    l.loadAndWait(l.scope());
    OpenRequests opened;

    // Row 1 is b.md, the older file. The clicked row is kept apart from the selection, so opening
    // it leaves the current index invalid, at row -1.
    l.list.setClickedRow(1);
    l.list.openClickedRow();
    EXPECT_EQ(opened.urls, QStringList({ QFileInfo(l.path("b.md")).canonicalFilePath() }));
    EXPECT_EQ(l.list.tableView()->currentIndex().row(), -1) << "the selection is not changed";

    // The row is still listed when its file disappears. Opening it must post nothing and start a
    // scan instead; the generation is read with no events run in between, so the step comes from
    // the call itself.
    QFile::remove(l.path("b.md"));
    const quint64 before = l.list.scanGeneration();
    l.list.openClickedRow();
    EXPECT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(l.list.scanGeneration(), before + 1);

    // -1 stands for a click on no row, and both actions must then do nothing.
    l.list.setClickedRow(-1);
    l.list.openClickedRow();
    l.list.revealClickedRow();
    EXPECT_EQ(opened.urls.size(), 1);
}

TEST(QHExternalFileRows, BadgesAndDetailLines)
{
    using Delegate = QHExternalFileCellDelegate;
    // A plain md file gets no badge, while the longer ending does. The badge text is the ending in
    // capitals with a space on either side.
    EXPECT_EQ(Delegate::badgeSource("md"), std::nullopt);
    EXPECT_EQ(Delegate::badgeText(*Delegate::badgeSource("markdown")), QStringLiteral(" MARKDOWN "));
    EXPECT_EQ(Delegate::badgeText("biked"), QStringLiteral(" BIKED "));

    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The date lies 7200 seconds, or two hours, back. Looking just for the digit 2 leaves the
    // wording free. A file at the top level shows the date alone; one in a subfolder shows the
    // folder path before it.
    const QString date = Delegate::detailText("root.md", now.addSecs(-7200), now);
    EXPECT_FALSE(date.isEmpty());
    EXPECT_TRUE(date.contains(u'2')) << date.toStdString();
    EXPECT_EQ(
        Delegate::detailText("sub/inner/x.md", now.addSecs(-7200), now), QStringLiteral("sub/inner  \u00B7  ") + date);

    QPalette palette;
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // The first flag is for a package, the second for a selected row. Selection takes the text
    // colour from the palette and gives a package the stronger background, 0.34 against 0.16; an
    // unselected package uses the theme's accent colour.
    const Delegate::BadgeColors selectedPackage = Delegate::badgeColors(true, true, palette);
    EXPECT_EQ(selectedPackage.text, QColor(Qt::white));
    EXPECT_NEAR(selectedPackage.background.alphaF(), 0.34, 0.01);
    EXPECT_NEAR(Delegate::badgeColors(false, true, palette).background.alphaF(), 0.16, 0.01);
    const Delegate::BadgeColors package = Delegate::badgeColors(true, false, palette);
    EXPECT_EQ(package.text, QHTheme::shared().accentText());
    EXPECT_NEAR(package.background.alphaF(), 0.16, 0.01);
}

TEST(QHExternalFileRows, OutlineCountsAndPicturesComeFromTheIndex)
{
    // Stands in for the outline index with answers chosen by file name, and records what the list
    // asks of it. A file with no counts gives nullopt, which is different from counts that are
    // partly zero.
    struct FakeIndex : QHExternalOutlineInfo {
        std::optional<QHBikeTaskCount> count(const QString &file) override
        {
            if (file.endsWith(u"ring.bike"))
                return QHBikeTaskCount { 0, 2, 0 };
            if (file.endsWith(u"none.bike"))
                return QHBikeTaskCount { 0, 0, 3 };
            return std::nullopt;
        }
        QStringList materialisedImageAssets(const QString &file) override
        {
            if (!file.endsWith(u"pictures.bike"))
                return {};
            return { "/p/1.png", "/p/2.png", "/p/3.png", "/p/4.png", "/p/5.png" };
        }
        void refresh(const QStringList &folders) override { refreshed += folders; }
        void applyPendingBikeRenames() override { ++renames; }
        QStringList refreshed;
        int renames = 0;
    };
    const auto index = std::make_shared<FakeIndex>();
    QHExternalOutlineInfo::setRegistered(index);
    Listing l;
    for (const char *name : { "ring.bike", "none.bike", "pictures.bike", "plain.md" })
        l.write(QString::fromLatin1(name));
    // All four files share one date, so sorting by title is what fixes the row numbers used below:
    // none 0, pictures 1, plain 2, ring 3.
    QHDocSort::store(QHUserDefaults::standard(), QHDocSortOrder::titleAZ);
    l.loadAndWait(l.scope());
    QHExternalOutlineInfo::setRegistered(nullptr);
    // One scan refreshes the index once, with the canonical folder path, and applies pending
    // renames once. The fake appends to its list, so a second refresh would show.
    EXPECT_EQ(index->refreshed, QStringList({ QDir(l.folder.path()).canonicalPath() }));
    EXPECT_EQ(index->renames, 1);

    QHExternalFileListModel *model = static_cast<QHExternalFileListModel *>(l.list.tableView()->model());
    ASSERT_EQ(names(l.list.sorted()), QStringList({ "none.bike", "pictures.bike", "plain.md", "ring.bike" }));
    QHExternalOutlineInfo::setRegistered(index);
    const auto row = [&](int r) { return model->index(r).data(Qt::UserRole).value<QHExternalFileCellDelegate::Row>(); };
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 44);
    // A row with pictures is 102 high against 44 for a plain one, so the picture strip adds 58.
    // The paths need not exist for that.
    EXPECT_EQ(l.list.delegate()->sizeHint(option, model->index(1)).height(), 102);
    EXPECT_EQ(row(1).imageURLs.size(), 5);
    EXPECT_EQ(l.list.delegate()->sizeHint(option, model->index(2)).height(), 44);
    EXPECT_TRUE(row(0).counts.has_value());
    EXPECT_FALSE(row(2).counts.has_value());
    QHExternalOutlineInfo::setRegistered(nullptr);
}

TEST(QHExternalFileRows, AnOffscreenGrabShowsTheBadges)
{
    Listing l;
    l.write("a.markdown", 1'700'000'300);
    l.write("b.md", 1'700'000'200);
    QHTest::writeFile(l.path("c.biked/text.bike"), "<html/>");
    // The folder's date is set after the file inside it is written, because adding an entry
    // changes the folder's own modification time. It also makes the package the oldest and so the
    // last row.
    setModified(l.path("c.biked"), 1'700'000'100);
    l.loadAndWait(l.scope());
    ASSERT_EQ(names(l.list.sorted()), QStringList({ "a.markdown", "b.md", "c.biked" }));
    l.list.show();
    const QImage shot = l.list.tableView()->viewport()->grab().toImage();
    // The bottom right corner lies below the three rows, so its colour serves as the empty
    // background.
    const QColor base = shot.pixelColor(shot.width() - 2, shot.height() - 2);

    // Counts the pixels that differ from the background. The rectangle is in widget coordinates
    // while the picture may have more pixels: with a viewport 320 wide and a shot 640 wide, x = 10
    // is read at 10 * 640 / 320 = 20.
    const auto inkIn = [&](const QRect &rect) {
        int differing = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                differing += shot.pixelColor(x * shot.width() / l.list.tableView()->viewport()->width(),
                                 y * shot.height() / l.list.tableView()->viewport()->height())
                    != base;
        return differing;
    };
    QStyleOptionViewItem option;
    option.initFrom(l.list.tableView());
    for (int row : { 0, 2 }) {
        const QModelIndex index = l.list.tableView()->model()->index(row, 0);
        option.rect = l.list.tableView()->visualRect(index);
        const QRect badge = l.list.delegate()->badgeRect(option, index);
        ASSERT_FALSE(badge.isEmpty()) << row;
        // More than half of the area must be coloured, which asks for a filled badge and not just
        // the strokes of its letters.
        EXPECT_GT(inkIn(badge), badge.width() * badge.height() / 2) << "badge background of row " << row;
    }
    const QModelIndex plain = l.list.tableView()->model()->index(1, 0);
    option.rect = l.list.tableView()->visualRect(plain);
    EXPECT_TRUE(l.list.delegate()->badgeRect(option, plain).isEmpty());
}

TEST(QHExternalFileRows, PicturesAreThumbnailedOnceAndKeptByPath)
{
    QTemporaryDir pictures;
    const QString picture = pictures.path() + QStringLiteral("/p.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    struct OnePicture : QHExternalOutlineInfo {
        QString picture;
        std::optional<QHBikeTaskCount> count(const QString &) override { return std::nullopt; }
        QStringList materialisedImageAssets(const QString &file) override
        {
            return file.endsWith(u".bike") ? QStringList { picture } : QStringList {};
        }
        void refresh(const QStringList &) override { }
        void applyPendingBikeRenames() override { }
    };
    auto index = std::make_shared<OnePicture>();
    index->picture = picture;
    QHExternalOutlineInfo::setRegistered(index);
    Listing l;
    l.write("outline.bike");
    l.loadAndWait(l.scope());
    l.list.show();
    // The picture itself is thrown away. Grabbing paints the row, and painting is what asks for
    // the thumbnail, which reaches the cache later under the picture's path.
    l.list.tableView()->viewport()->grab();
    EXPECT_TRUE(waitUntil([&] { return QHExternalFileCellDelegate::thumbnailCache().contains(picture); }));
    QHExternalOutlineInfo::setRegistered(nullptr);
}
