// A database view as CSV: fields a spreadsheet would run as formulas neutralised, quoting of
// commas, quotes, line feeds and lone carriage returns, group title lines, multi-select options,
// outline rows' priorities and done dates; files written through the window's export read back by
// Python's csv module; a failed write shows its sentence and leaves no file.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelStore.h"

#include <SQLiteCpp/Database.h>
#include "QHPlatform/QHDateFormatter.h"
#include "Quillhive/DatabaseViews/QHDatabaseCSVExport.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/DatabaseViews/QHDatabaseTableFixture.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace QHDatabaseCSVExport;
using Column = QHDatabaseColumn;

// The folder can be moved with the environment variable and is otherwise below the current
// directory. Files stay there after the run, so a test that waits for a file must first remove an
// old one.
QString artifactsFolder()
{
    const QString folder = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"))
        + QStringLiteral("/DatabaseViews");
    QDir().mkpath(folder);
    return folder;
}

// The rows Python's csv module reads from the file.
QList<QStringList> readBack(const QString &path)
{
    QProcess python;
    // The path goes in as an argument of its own, with no shell between. The empty newline setting
    // stops Python from translating line ends, without which a lone carriage return inside a field
    // would not come back as written.
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", "
                           "encoding=\"utf-8\")))))"),
            path });
    // A failure is recorded but does not stop the function, which then returns whatever rows it
    // could parse, possibly none.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QList<QStringList> rows;
    // The rows travel as JSON, in which line breaks inside a field are escaped and cannot be
    // mistaken for the end of a row.
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &value : row.toArray())
            fields.append(value.toString());
        rows.append(fields);
    }
    return rows;
}

Column column(Column::Kind kind)
{
    Column made;
    made.id = QUuid::createUuid();
    made.kind = std::move(kind);
    return made;
}

QHViewNote note(const QString &title, const QMap<QString, QString> &properties = {})
{
    QHViewNote made;
    made.id = QUuid::createUuid();
    made.title = title;
    made.userProperties = properties;
    return made;
}

QString csv(const QHDatabaseView &view, const QList<QHDatabaseGroup> &groups)
{
    // The locale is fixed, so formatted dates do not vary with the machine.
    const QHDateFormatter dates = QHDateFormatter::withStyles(
        QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, QStringLiteral("en_US"));
    // The property name is passed in lower case, while the column and the notes spell it "Topics".
    return csvForNotes(groups, view, { dates, QHQueryExecutor::Moment::current(), { QStringLiteral("topics") } });
}

// Returns the path, so that a call can be handed straight to readBack.
QString written(const QString &name, const QString &text)
{
    const QString path = artifactsFolder() + u'/' + name;
    QHTest::writeFile(path, text.toUtf8());
    return path;
}

} // namespace

// A field that starts with =, @, +, -, a tab or a carriage return gets an apostrophe in front,
// unless the whole field is a signed number: "-3" stays, "-2-3" and a bare "-" do not. Quoting
// comes second, so in the HYPERLINK case the apostrophe stands inside the quotes.
TEST(DatabaseCSVExport, FieldsAreNeutralisedAndQuoted)
{
    const QList<std::pair<QString, QString>> cases {
        { "plain", "plain" },
        { "", "" },
        { "a,b", "\"a,b\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "one\ntwo", "\"one\ntwo\"" },
        { "one\rtwo", "\"one\rtwo\"" },
        { "=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0" },
        { "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"" },
        { "@SUM(A1)", "'@SUM(A1)" },
        { "+1+2", "'+1+2" },
        { "-2-3", "'-2-3" },
        { "\tx", "'\tx" },
        { "\rx", "\"'\rx\"" },
        { "-3", "-3" },
        { "+4.25", "+4.25" },
        { "-0.5", "-0.5" },
        { "-", "'-" },
        { "1-2", "1-2" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(field(text), expected) << text.toStdString();
    EXPECT_EQ(groupTitleLine(QStringLiteral("done")), QStringLiteral("--- done ---"));
    // The title is neutralised before the dashes are put around it. The finished line itself
    // begins with a dash and gets no apostrophe.
    EXPECT_EQ(groupTitleLine(QStringLiteral("=1+1")), QStringLiteral("--- '=1+1 ---"));
    // Quotes go around the whole line, dashes included, so it reads back as a single field.
    EXPECT_EQ(groupTitleLine(QStringLiteral("a,b")), QStringLiteral("\"--- a,b ---\""));
}

TEST(DatabaseCSVExport, ANotesViewGroupedByStatusReadsBackAsItsRows)
{
    QHDatabaseView view;
    view.name = QStringLiteral("By Status");
    view.columns = { column(Column::BuiltInColumn::title), column(Column::UserProperty { QStringLiteral("Topics") }),
        column(Column::BuiltInColumn::tags), column(Column::BuiltInColumn::isFavourite),
        column(Column::BuiltInColumn::activeTaskCount) };
    QHViewNote formula = note(QStringLiteral("=cmd|' /C calc'!A0"), { { QStringLiteral("Topics"), QStringLiteral("a, b") } });
    // Neither in this order nor in dictionary order: the export gives "Zed; apple; work", sorted
    // with capitals before small letters.
    formula.tags = { QStringLiteral("work"), QStringLiteral("Zed"), QStringLiteral("apple") };
    formula.isFavourite = true;
    formula.activeTaskCount = 2;
    // The third group has an empty title and gets no title line, so its note follows directly on
    // the last one of "open".
    const QList<QHDatabaseGroup> groups {
        { QStringLiteral("done"), { formula, note(QStringLiteral("a,b")) } },
        { QStringLiteral("open"),
            { note(QStringLiteral("say \"hi\"")), note(QStringLiteral("line\nfeed")), note(QStringLiteral("lone\rcr")) } },
        { QString(), { note(QStringLiteral("ungrouped"), { { QStringLiteral("Topics"), QStringLiteral("[x, \"y\"]") } }) } },
    };
    const QString text = csv(view, groups);
    // Line feeds stand between the lines and not after the last one.
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Title,Topics,Tags,Favourite,Active Tasks\n--- done ---\n")));
    const QList<QStringList> rows = readBack(written(QStringLiteral("notes-by-status.csv"), text));
    // A title line has one field while the other rows have five. The apostrophe is part of the
    // data for a CSV reader, so it comes back with the formula.
    const QList<QStringList> golden {
        { "Title", "Topics", "Tags", "Favourite", "Active Tasks" },
        { "--- done ---" },
        { "'=cmd|' /C calc'!A0", "a, b", "Zed; apple; work", "Yes", "2" },
        { "a,b", "", "", "No", "0" },
        { "--- open ---" },
        { "say \"hi\"", "", "", "No", "0" },
        { "line\nfeed", "", "", "No", "0" },
        { "lone\rcr", "", "", "No", "0" },
        { "ungrouped", "x, y", "", "No", "0" },
    };
    EXPECT_EQ(rows, golden);
}

TEST(DatabaseCSVExport, AnOutlineRowsViewReadsBackWithLabelsAndShortDoneDates)
{
    QHDatabaseView view;
    view.name = QStringLiteral("Rows");
    view.source = QHItemSource::bikeRows;
    // The title column belongs to notes, not to outline rows. It is left out of the export, which
    // therefore has four columns from these five.
    view.columns = { column(QHItemField(QHItemField::BuiltIn::text)), column(Column::BuiltInColumn::title),
        column(QHItemField(QHItemField::BuiltIn::status)), column(QHItemField(QHItemField::BuiltIn::priority)),
        column(QHItemField(QHItemField::BuiltIn::doneDate)) };
    QHItem first;
    // The emphasis marks are dropped on export, leaving "Ship it". The other values change too:
    // the status is capitalised, priority 2 reads "Medium" and the done date is cut to its day.
    first.text = QStringLiteral("**Ship** it");
    first.status = QStringLiteral("in progress");
    first.isTask = true;
    first.priority = QStringLiteral("2");
    first.doneDate = QStringLiteral("2025-03-14T10:30:00Z");
    QHItem second;
    second.text = QStringLiteral("=2+2");
    second.status = QStringLiteral("todo");
    second.isTask = true;
    QHItemViewResult result;
    result.items = { first, second };
    // A group without a title is written as "Unset", while one with an empty title keeps its line
    // with nothing between the dashes, even though it has no rows. The notes export above leaves
    // the empty title's line out.
    result.groups = QList<QHItemGroup> { { QStringLiteral("done"), { first } }, { std::nullopt, { second } },
        { QString(), {} } };

    const QList<QStringList> rows
        = readBack(written(QStringLiteral("outline-rows.csv"), csvForItems(result, view)));
    const QList<QStringList> golden {
        { "Text", "Status", "Priority", "Done" },
        { "--- done ---" },
        { "Ship it", "In Progress", "Medium", "2025-03-14" },
        { "--- Unset ---" },
        { "'=2+2", "Todo", "", "" },
        { "---  ---" },
    };
    EXPECT_EQ(rows.size(), golden.size());
    // The size check above does not stop the test, so the header is looked at only if there is
    // one, and the loop below stays within the shorter list.
    if (!rows.isEmpty()) {
        EXPECT_EQ(rows.first().size(), 4);
    }
    for (qsizetype i = 1; i < std::min(rows.size(), golden.size()); ++i)
        EXPECT_EQ(rows[i], golden[i]) << i;

    // With no column that applies to outline rows the result is an empty string, without group
    // lines or blank rows.
    QHDatabaseView noItemColumns = view;
    noItemColumns.columns = { column(Column::BuiltInColumn::title) };
    EXPECT_EQ(csvForItems(result, noItemColumns), QString());
    result.groups.reset();
    // Ungrouped, the export is a header and two items: three lines with two line feeds between
    // them.
    EXPECT_EQ(csvForItems(result, view).count(u'\n'), 2);
}

TEST_F(DatabaseTable, ExportWritesTheShownViewAndAFailedWriteLeavesNoFile)
{
    QHDatabaseView view = tableView();
    view.name = QStringLiteral("By Status");
    view.groupByColumn = QStringLiteral("prop:Status");
    view.sortColumn = QStringLiteral("built:title");
    view.sortAscending = true;
    Window *window = showWindow(view);
    ASSERT_TRUE(window);
    QStringList suggested;
    QString target = artifactsFolder() + QStringLiteral("/fixture-by-status.csv");
    // An earlier run may have left this file, and the wait below would then end before the export
    // had written anything.
    QFile::remove(target);
    // Stands in for the save dialog and is set for the whole class. It holds the local variables
    // by reference, so a new target takes effect at the next export, and it must be cleared before
    // the test returns.
    Window::setSavePanelPresenter([&](const QString &name) {
        suggested.append(name);
        return std::optional(target);
    });
    window->exportCSV();
    ASSERT_TRUE(QHEventWait::until([&] { return QFileInfo::exists(target); }, 10000));
    EXPECT_EQ(suggested, QStringList { "By Status.csv" });
    const QByteArray bytes = QHTest::readFile(target);
    // The file starts with the header itself, without a byte order mark, which would otherwise
    // stick to the first column's name.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = readBack(target);
    ASSERT_GE(rows.size(), 1);
    EXPECT_EQ(rows.first().first(), "Title");
    QStringList lines;
    for (const QStringList &row : rows)
        lines.append(row.first());
    // The first cell of each row gives the groups in order and the titles sorted within each:
    // Extra, Plan, Reading.
    EXPECT_EQ(lines, QStringList({ "Title", "--- done ---", "Errands", "--- open ---", "Extra", "Plan", "Reading" }));

    // A folder that is not there: the sentence on the window, no file.
    target = QDir(artifactsFolder()).filePath(QStringLiteral("missing-folder/out.csv"));
    window->exportCSV();
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.isEmpty(); }, 10000));
    EXPECT_EQ(alerts, QStringList { "The CSV file couldn't be written." });
    EXPECT_FALSE(QFileInfo::exists(target));

    // An index that cannot be read: its sentence, and no file of a header alone.
    alerts.clear();
    target = artifactsFolder() + QStringLiteral("/unreadable-index.csv");
    QFile::remove(target);
    const std::shared_ptr<QHModelStore> broken = QHModelStore::inMemory();
    // With its table renamed, the store still opens but reading the notes fails, which puts the
    // error in the reading step and not in the writing.
    broken->connect()->exec("ALTER TABLE notes RENAME TO gone");
    window->contentVC()->setStore(broken);
    window->exportCSV();
    ASSERT_TRUE(QHEventWait::until([&] { return !alerts.isEmpty(); }, 10000));
    EXPECT_TRUE(alerts.first().contains("notes")) << alerts.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    // Two names were suggested for the two earlier exports. The third fails while reading, before
    // a file name is asked for.
    EXPECT_EQ(suggested.size(), 2) << "no save panel for the unreadable index";
    window->contentVC()->setStore(nullptr);
    // The presenter refers to variables of this test, so it is taken out before they go.
    Window::setSavePanelPresenter({});
}
