/*
 * Builds a small real collection in a temporary folder for each test, indexes it, and offers
 * helpers to open the database window and to compare a note's file with its original. SetUp
 * registers the collection and makes it active before indexing, because the index belongs to the
 * active collection. It also replaces process-wide state: the schema source, the documents folder
 * and the alert presenter. TearDown puts these back after closing the window, so a derived fixture
 * must call both base methods. Tests then take a view from tableView(), show it with showWindow(),
 * and find rows by title.
 */
#pragma once
// A copy of the Notes Database fixture collection, with one more note, indexed as the launch
// indexes it, a schema that types its properties, and the Notes Database window over a view of
// every kind of column: what the table's clicks, editors, preview and export are tried on.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHCore/Sync/QHSyncEngine.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHDatabaseTableLinks.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Supplies the property types from code, so the tests depend on no saved schema. Topics lists only
// a, b and c, which leaves the "s" in the extra note as a value outside the options.
class DatabaseTableSchema : public QHPropertySchemaSource {
public:
    QList<QHPropertyDefinition> loadAll() override
    {
        const auto defined = [](const char *name, QHPropertyType type, QStringList options = {}) {
            QHPropertyDefinition definition;
            definition.name = QString::fromUtf8(name);
            definition.type = type;
            definition.options = std::move(options);
            return definition;
        };
        return { defined("Done", QHPropertyType::checkbox), defined("Score", QHPropertyType::rating),
            defined("Status", QHPropertyType::singleSelect, { "open", "done" }),
            defined("Topics", QHPropertyType::multiSelect, { "a", "b", "c" }), defined("Due", QHPropertyType::date),
            defined("Remark", QHPropertyType::text), defined("Summary", QHPropertyType::derived) };
    }
};

class DatabaseTable : public ::testing::Test {
protected:
    using Window = QHNativeDatabaseWindowController;
    using Column = QHDatabaseColumn;

    // The notes live in this folder. The second one stands in for the documents directory, which
    // keeps what is saved there out of the user's own.
    QTemporaryDir folder;
    QTemporaryDir views;
    QHCollectionRecord record;
    // The text of each alert raised, in order, for tests that check what was asked.
    QStringList alerts;

    // Kept as a string because it serves twice: SetUp writes it to disk, and fixtureBytes()
    // returns it as the original to compare with. It has no Done, Score or Due, so setting one of
    // them adds a line.
    static QString extraNote()
    {
        return QStringLiteral("---\nid: 6A1C0E52-3B0D-4C3A-9D59-0A1B2C3D4E04\ncreated: 2025-01-05T09:00:00Z\n"
                              "Status: open\nTopics: a, b, s\nRemark: hello\n---\n# Extra\n\nOne more note.\n");
    }

    void SetUp() override
    {
        // The canonical path has symbolic links resolved, as some systems place the temporary
        // folder behind one. path() does the same, so both spell a file's name alike.
        const QString root = QDir(folder.path()).canonicalPath();
        const QDir fixture(QHTest::fixturePath(QStringLiteral("DatabaseViews/collection")));
        for (const QString &name : fixture.entryList({ QStringLiteral("*.md") }, QDir::Files))
            ASSERT_TRUE(QFile::copy(fixture.filePath(name), root + u'/' + name));
        QHTest::writeFile(root + QStringLiteral("/Extra.md"), extraNote().toUtf8());
        record = QHCollectionStore::shared().registerCollection(QStringLiteral("Table"), std::nullopt, root, false,
            QHCollectionMode::quillhive, std::nullopt, false, false);
        QHCollectionStore::shared().setActive(record.id);
        QHModelContainer::shared().switchToCollection(record.id);
        QHPropertySchemaSource::setRegistered(std::make_shared<DatabaseTableSchema>());
        QHDatabaseTableLinks::install();
        const auto engine = std::make_shared<QHSyncEngine>(root);
        AppDelegate delegate;
        // Indexing takes two steps, as at launch: bare rows for the files found, then a pass that
        // fills them in.
        delegate.insertSkeletonRows(AppDelegate::scanMarkdownFiles(root));
        bool finished = false;
        delegate.enrichColdIndex(engine, false, [&] { finished = true; });
        // The delegate and the flag are locals used by the running pass, so SetUp must not go on
        // before it reports its end.
        ASSERT_TRUE(QHEventWait::until([&] { return finished; }, 60000));
        QHCollectionPath::setOverrideDocumentsDirectory(views.path());
        // Answers at once, so no alert blocks a test by waiting for a user: 1 for the save
        // question and 0 for the others.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText);
            return alert.messageText == u"Save Changes?" ? 1 : 0;
        });
    }
    void TearDown() override
    {
        // The window closes while the presenter is still set, so a question raised by closing gets
        // its answer. The short wait lets queued events run before the rest is taken down.
        Window::closeShared();
        QHEventWait::wait(20);
        QHAlert::setPresenter({});
        QHCollectionPath::setOverrideDocumentsDirectory(std::nullopt);
        QHPropertySchemaSource::setRegistered(nullptr);
        QHCollectionStore::shared().remove(record.id);
    }

    QString path(const QString &name) const { return QDir(folder.path()).canonicalPath() + u'/' + name; }
    QByteArray bytes(const QString &name) const { return QHTest::readFile(path(name)); }
    // The original of a note: the extra one from its string, the others from the fixture folder,
    // never from the copy that the tests edit.
    QByteArray fixtureBytes(const QString &name) const
    {
        return name == u"Extra.md" ? extraNote().toUtf8()
                                   : QHTest::readFile(QHTest::fixturePath(QStringLiteral("DatabaseViews/collection/") + name));
    }

    // Gives each column a new id, so two views built by tableView() share none.
    static Column column(Column::Kind kind)
    {
        Column made;
        made.id = QUuid::createUuid();
        made.kind = std::move(kind);
        return made;
    }
    // Title | Done, Double, Summary, Score, Topics, Due, Remark, Favourite, Status.
    static QHDatabaseView tableView()
    {
        QHDatabaseView view;
        view.id = QUuid::createUuid();
        view.name = QStringLiteral("Table");
        view.createdDate = QDateTime(QDate(2025, 3, 1), QTime(9, 0), Qt::UTC);
        const auto property = [](const char *name) { return column(Column::UserProperty { QString::fromUtf8(name) }); };
        view.columns = { column(Column::BuiltInColumn::title), property("Done"),
            column(QHComputedColumn { QUuid::createUuid(), QStringLiteral("Double"), {} }), property("Summary"),
            property("Score"), property("Topics"), property("Due"), property("Remark"),
            column(Column::BuiltInColumn::isFavourite), property("Status") };
        // Sorting by title makes the row order independent of the order in which the files were
        // indexed.
        view.sortColumn = QStringLiteral("built:title");
        view.sortAscending = true;
        return view;
    }
    Window *showWindow(const QHDatabaseView &view)
    {
        Window::show(view, false);
        Window *window = Window::shared();
        if (!window)
            return nullptr;
        window->show();
        // Waits for the computing to end and for rows to be there, so a view with no rows would
        // fail here. The window is returned even then; null means that none was opened.
        EXPECT_TRUE(QHEventWait::until(
            [&] { return !window->contentVC()->isComputing() && !window->contentVC()->items().isEmpty(); }, 10000));
        return window;
    }
    // Compares the text shown in the title cell. With equal titles the first row wins, and -1
    // means that there is none.
    static int rowOf(QHNativeDatabaseViewController *table, const QString &title)
    {
        for (int row = 0; row < table->items().size(); ++row) {
            if (table->cell(row, 0).text == title)
                return row;
        }
        return -1;
    }
    // The lines of the file that are not in the fixture's copy, and the fixture's lines it lost.
    std::pair<QStringList, QStringList> changedLines(const QString &name) const
    {
        // Lines are matched by their text alone, wherever they stand. A changed value therefore
        // appears twice: turning "Done: True" into "Done: true" gives the new line as added and
        // the old one as removed.
        const QStringList now = QString::fromUtf8(bytes(name)).split(u'\n');
        const QStringList before = QString::fromUtf8(fixtureBytes(name)).split(u'\n');
        QStringList added, removed;
        for (const QString &line : now)
            if (!before.contains(line))
                added.append(line);
        for (const QString &line : before)
            if (!now.contains(line))
                removed.append(line);
        return { added, removed };
    }
};
