/*
 * Checks writes to single rows of an outline: a call takes a new value, a row id and the bytes,
 * and returns new bytes or throws an error with the kind of failure and, where there is one, the
 * word it concerns. One fixed outline of four rows serves both tests, the first for refusals, the
 * second for writes that succeed. Results are read back in two ways: through the loader and its
 * record for the row ids, and through the task scanner for status and priority.
 */
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Outlines/QHBikeDocument.h"

#include "tests/Outlines/QHOutlineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using WriteError = QHBikeDocument::BikeTaskWriteError;
using Kind = WriteError::Kind;

const QByteArray outline = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"utf-8\"/></head><body>"
                           "<ul id=\"root\">"
                           "<li id=\"h\" data-type=\"heading\"><p>Plan</p><ul>"
                           "<li id=\"t\" data-type=\"task\" data-priority=\"1\"><p>Write</p></li>"
                           "<li id=\"d\" data-type=\"task\" data-done=\"2026-01-02T10:00:00Z\"><p>Read</p></li>"
                           "<li id=\"p\" data-due=\"2026-05-01\"><p>Plain</p></li>"
                           "</ul></li></ul></body></html>";

// Lists the row id of each paragraph in reading order. Loading without fresh ids makes a lost id
// show as an empty string instead of hiding it behind a new one. The record has to be bound to the
// paragraphs first, and is then asked about those same paragraphs.
QStringList rowIDs(const QByteArray &bytes)
{
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(bytes, false);
    const QList<Paragraph> paragraphs = QHBikeDocument::typedParagraphs(loaded.markdown);
    loaded.roundTrip.bind(paragraphs);
    QStringList ids;
    for (const Paragraph &paragraph : paragraphs)
        ids.append(loaded.roundTrip.rowID(paragraph.id).value_or(QString()));
    return ids;
}

// The path is only a label: the bytes are passed in and no such file is made. The result is empty
// when the scanner does not list the row.
std::optional<QHBikeTaskEntry> row(const QByteArray &bytes, const QString &id)
{
    for (const QHBikeTaskEntry &entry : QHBikeTaskScanner::tasks(bytes, QStringLiteral("/o.bike"))) {
        if (entry.bikeRowID == id)
            return entry;
    }
    return std::nullopt;
}

} // namespace

TEST(QHBikeRowWrites, FailuresNameWhatWentWrong)
{
    struct Case {
        const char *name;
        // Held as a function, so that the throw happens inside the try block and not while the
        // table is built.
        std::function<QByteArray()> write;
        WriteError expected;
    };
    // Two cases pair a bad argument with unreadable bytes and still expect the argument's error,
    // which fixes the order of the checks. data-status is refused on t because t is a task; the
    // same attribute can be written on p in the next test.
    const QList<Case> cases {
        { "status words are exact, checked before the bytes",
            [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("Done"), QStringLiteral("t"), "garbage"); },
            WriteError(Kind::unknownStatus, QStringLiteral("Done")) },
        { "a heading has no checkbox", [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("done"), QStringLiteral("h"), outline); },
            WriteError(Kind::rowIsNotATask, QStringLiteral("h")) },
        { "no such row", [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("done"), QStringLiteral("zz"), outline); },
            WriteError(Kind::rowNotFound, QStringLiteral("zz")) },
        { "bytes that are no outline", [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("done"), QStringLiteral("t"), "<p>"); },
            WriteError(Kind::documentUnreadable) },
        { "the id is never written, whatever the bytes",
            [] { return QHBikeDocument::settingRowAttribute(QStringLiteral("id"), QStringLiteral("x"), QStringLiteral("t"), "\xff\xfe"); },
            WriteError(Kind::attributeNotWritable, QStringLiteral("id")) },
        { "an empty name", [] { return QHBikeDocument::settingRowAttribute(QString(), QStringLiteral("x"), QStringLiteral("t"), outline); },
            WriteError(Kind::attributeNotWritable, QString()) },
        { "a task's status is its checkbox",
            [] { return QHBikeDocument::settingRowAttribute(QStringLiteral("data-status"), QStringLiteral("done"), QStringLiteral("t"), outline); },
            WriteError(Kind::attributeNotWritable, QStringLiteral("data-status")) },
    };
    for (const Case &c : cases) {
        try {
            c.write();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const WriteError &error) {
            EXPECT_EQ(error, c.expected) << c.name;
        }
    }
}

TEST(QHBikeRowWrites, WritesChangeOneRowAndKeepEveryRowID)
{
    const QStringList ids = rowIDs(outline);
    struct Case {
        const char *name;
        std::function<QByteArray()> write;
        QString rowID;
        QString status;
        // The priority expected afterwards, compared for row t only.
        std::optional<QString> attribute;
    };
    const QList<Case> cases {
        { "done", [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("done"), QStringLiteral("t"), outline); },
            QStringLiteral("t"), QStringLiteral("done"), QStringLiteral("1") },
        { "reopened", [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("todo"), QStringLiteral("d"), outline); },
            QStringLiteral("d"), QStringLiteral("todo"), std::nullopt },
        { "started", [] { return QHBikeDocument::settingTaskStatus(QStringLiteral("started"), QStringLiteral("t"), outline); },
            QStringLiteral("t"), QStringLiteral("started"), QStringLiteral("1") },
        { "a plain row's own status",
            [] { return QHBikeDocument::settingRowAttribute(QStringLiteral("data-status"), QStringLiteral("waiting"), QStringLiteral("p"), outline); },
            QStringLiteral("p"), QStringLiteral("waiting"), std::nullopt },
        { "priority changed",
            [] { return QHBikeDocument::settingRowAttribute(QStringLiteral("data-priority"), QStringLiteral("3"), QStringLiteral("t"), outline); },
            QStringLiteral("t"), QStringLiteral("todo"), QStringLiteral("3") },
        { "removing what is not there",
            [] { return QHBikeDocument::settingRowAttribute(QStringLiteral("data-flagged"), std::nullopt, QStringLiteral("d"), outline); },
            QStringLiteral("d"), QStringLiteral("done"), std::nullopt },
    };
    for (const Case &c : cases) {
        const QByteArray written = c.write();
        EXPECT_EQ(rowIDs(written), ids) << c.name;
        // The first word of the case name goes into the file name, as in row-write-done.bike, so
        // keep these words distinct to tell the files apart.
        EXPECT_EQ(QHOutlineTest::xmllintComplaint(written, QStringLiteral("row-write-%1.bike").arg(QString::fromLatin1(c.name).split(u' ').first())), QString())
            << c.name;
        const std::optional<QHBikeTaskEntry> entry = row(written, c.rowID);
        // Stops the test here, since the entry is dereferenced next.
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->status, c.status) << c.name;
        if (c.rowID == u"t") {
            EXPECT_EQ(entry->priority(), c.attribute) << c.name;
        }
    }
}

