// Bike outlines in an outside folder with the real outline format registered: the file list's
// click opens one as its Markdown, an autosave writes it back as an outline that xmllint reads
// with every old row id kept and the new row given one, New File makes outlines and packages,
// and outside-folder searches read outline text.

#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/DocList/QHExternalFileListViewController.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/SidebarOutline/QHSidebarContextMenus.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/Outlines/QHOutlineTestSupport.h"
#include "tests/support/QHExternalFixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace QHDocumentTest;

namespace {

// The real outline format while it lives.
struct RealOutlines {
    // Registration sets process-wide hooks, so the destructor must put both back to null.
    // SearchesReadOutlineTextOnceTheFormatIsRegistered expects no reader before it makes its own
    // instance, and would fail if an earlier test left one behind.
    RealOutlines() { QHBikeOutlineFiles::registerAll(); }
    ~RealOutlines()
    {
        QHOutlineFiles::install(nullptr);
        QHBikeMarkdown::setReader(nullptr);
    }
};

// The ids come out in document order, duplicates included. The pattern needs id to be the first
// attribute of the li tag, and an empty id is captured as an empty string.
QStringList rowIDs(const QByteArray &bytes)
{
    static const QRegularExpression id(QStringLiteral(R"re(<li id="([^"]*)")re"));
    QStringList ids;
    for (auto it = id.globalMatch(QString::fromUtf8(bytes)); it.hasNext();)
        ids << it.next().captured(1);
    return ids;
}

} // namespace

TEST(QHOutlineDocument, TheFileListOpensAnOutlineAndItsAutosaveKeepsEveryRow)
{
    const RealOutlines outlines;
    const QHExternalFixture fixture;
    const QString path = fixture.path(QStringLiteral("kitchen-sink.bike"));
    // The fixture is copied into the outside folder because the autosave below overwrites the file
    // it opened.
    QHTest::writeFile(path, QHOutlineTest::fixture(QStringLiteral("kitchen-sink.bike")));

    QTemporaryDir storeDir;
    QHExternalFoldersStore store(storeDir.path() + QStringLiteral("/externalFolders.json"));
    const QHExternalFolder folder = *store.addFolder(fixture.root(), QStringLiteral("External"));
    QHExternalFileListViewController list(store);
    QStringList opened;
    // Delivery on the posting thread means the lambda has already run when openClickedRow returns,
    // so opened can be checked without running the event loop.
    const QMetaObject::Connection connection = QHNotificationCenter::defaultCenter().addObserver(
        QHExternalFileListViewController::openExternalFileRequestedNotification(), nullptr,
        QHNotificationCenter::Delivery::postingThread,
        [&](const QHNotification &n) { opened.append(n.userInfo.value(QStringLiteral("url")).toString()); });
    list.load({ folder.id, QString(), QStringLiteral("External") });
    // The list is filled by a scan that goes on after load returns, so looking for the row before
    // it ends could miss the file.
    ASSERT_TRUE(QHEventWait::until([&] { return !list.isScanning(); }, 10000));
    int row = -1;
    for (int i = 0; i < list.sorted().size(); ++i)
        if (list.sorted().at(i).name == u"kitchen-sink.bike")
            row = i;
    // The row stays -1 when the name is not listed, and the test stops here rather than click on
    // nothing.
    ASSERT_GE(row, 0);
    list.setClickedRow(row);
    list.openClickedRow();
    QHNotificationCenter::defaultCenter().removeObserver(connection);
    ASSERT_EQ(opened.size(), 1);

    const auto document = open(opened.first());
    ASSERT_TRUE(document->isExternalBike);
    // Both sides go through toStdString so that a mismatch is printed as readable text.
    EXPECT_EQ(document->documentText.toStdString(),
        QString::fromUtf8(QHOutlineTest::fixture(QStringLiteral("kitchen-sink.md"))).toStdString());

    // The old ids are taken from the file on disk before the edit, since the autosave replaces it.
    const QStringList before = rowIDs(QHTest::readFile(path));
    edit(*document, document->documentText + QStringLiteral("\nTyped at the end"));
    // A null answer means the autosave reported no error.
    ASSERT_EQ(autosave(*document), nullptr);
    const QByteArray written = QHTest::readFile(path);
    EXPECT_EQ(QHOutlineTest::xmllintComplaint(written, QStringLiteral("autosaved-kitchen-sink.bike")), QString());
    const QStringList after = rowIDs(written);
    for (const QString &id : before) {
        // Adjacent code rows share one fenced block, so the second is written into the first.
        if (id != u"c2") {
            EXPECT_TRUE(after.contains(id)) << id.toStdString();
        }
    }
    // The new row is recognised by its text, and its id must be exactly 21 characters long. The
    // ids of the old rows are compared by value instead.
    const QRegularExpression typed(QStringLiteral(R"re(<li id="([^"]{21})" data-type="body"><p>Typed at the end</p>)re"));
    EXPECT_TRUE(typed.match(QString::fromUtf8(written)).hasMatch());
    EXPECT_TRUE(written.contains("<head><meta charset=\"utf-8\"/><title>Kitchen sink</title></head>"));
}

TEST(QHOutlineDocument, NewFileMakesOutlinesAndPackages)
{
    const QHExternalFixture fixture;
    using Actions = QHExternalFolderActions;
    // createFile answers nullopt on success and otherwise the message to show. The name "Plan" has
    // no extension, and the file made is "Plan.bike".
    EXPECT_EQ(Actions::createFile(fixture.root(), QStringLiteral("Plan"), Actions::FileType::bike), std::nullopt);
    const QByteArray plain = QHTest::readFile(fixture.path(QStringLiteral("Plan.bike")));
    EXPECT_EQ(QHOutlineTest::xmllintComplaint(plain, QStringLiteral("new-file.bike")), QString());
    EXPECT_EQ(QHBikeDocument::load(plain, false).roundTrip.lineRowIDs.value(0).size(), 21);

    // A name that already ends in ".biked" does not get the extension twice. The package is a
    // folder holding info.json and text.bike, and the text part must be well-formed XML by itself.
    EXPECT_EQ(Actions::createFile(fixture.root(), QStringLiteral("Trip.biked"), Actions::FileType::biked), std::nullopt);
    EXPECT_EQ(QHTest::readFile(fixture.path(QStringLiteral("Trip.biked/info.json"))).size(), 112);
    EXPECT_EQ(QHOutlineTest::xmllintComplaint(QHTest::readFile(fixture.path(QStringLiteral("Trip.biked/text.bike"))),
                  QStringLiteral("new-package-text.bike")),
        QString());

    // Neither takes the place of what is there.
    QHTest::writeFile(fixture.path(QStringLiteral("Plan.bike")), "kept");
    // The refusal names the file with its extension, "Plan.bike", although only "Plan" was asked
    // for. The bytes are read back because the message alone would not show that the file was left
    // as it was.
    EXPECT_EQ(Actions::createFile(fixture.root(), QStringLiteral("Plan"), Actions::FileType::bike),
        QStringLiteral("A file named \u201cPlan.bike\u201d already exists"));
    EXPECT_EQ(QHTest::readFile(fixture.path(QStringLiteral("Plan.bike"))), QByteArray("kept"));
    // This test does not create "x.biked" itself, so the refusal depends on the fixture's folder
    // already holding it.
    EXPECT_EQ(Actions::createFile(fixture.root(), QStringLiteral("x"), Actions::FileType::biked),
        QStringLiteral("A file named \u201cx.biked\u201d already exists"));
}

TEST(QHOutlineDocument, SearchesReadOutlineTextOnceTheFormatIsRegistered)
{
    const QByteArray bytes = QHOutlineTest::fixture(QStringLiteral("example.bike"));
    // With no reader registered the same bytes give no text at all, which shows that the result
    // further down comes from the registration.
    EXPECT_FALSE(QHBikeMarkdown::markdown(bytes));
    const RealOutlines outlines;
    const std::optional<QString> text = QHBikeMarkdown::markdown(bytes);
    ASSERT_TRUE(text);
    // The tab before the words shows that the row's nesting is carried into the text as
    // indentation.
    EXPECT_TRUE(text->contains(QStringLiteral("\tGreen ones")));
    // A registered reader still answers nothing for HTML whose body holds no outline list.
    EXPECT_FALSE(QHBikeMarkdown::markdown("<html><body><p>no outline</p></body></html>"));
}
