#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHCore/Whiteboards/QHWhiteboardController.h"

#include "tests/support/QHTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using Source = QHWhiteboardCacheNoteSource;
using Ref = QHWhiteboardNoteRef;

namespace {

// A real index store with the statements its connections run counted by the table they read.
class Index {
public:
    Index()
        : store(QHModelStore::inMemory())
    {
        store->setStatementLog([this](const QString &sql) {
            const std::lock_guard lock(m_lock);
            statements.append(sql);
        });
        writer = std::make_unique<QHModelContext>(store);
    }

    std::shared_ptr<QHNote> note(const QString &title, const QString &text = {}, const std::optional<QString> &file = {},
        const std::optional<QUuid> &id = {}, bool trashed = false)
    {
        auto note = QHNote::create(title, text);
        if (id)
            note->setId(*id);
        note->setFileURL(file);
        note->setIsTrashed(trashed);
        writer->insert(note);
        return note;
    }
    std::shared_ptr<QHTag> tag(const QString &text, const std::optional<QString> &symbol = {},
        const std::optional<QString> &tint = {})
    {
        auto tag = QHTag::create(text);
        tag->setSymbolName(symbol);
        tag->setTintColorName(tint);
        writer->insert(tag);
        return tag;
    }
    void save() { writer->save(); }

    QHWhiteboardNoteSource::Answer resolve(const QList<Ref> &cards, const QHash<QString, QHTagIconEntry> &icons = {})
    {
        {
            const std::lock_guard lock(m_lock);
            statements.clear();
        }
        QHModelContext context(store);
        return Source::resolve(context, cards, icons);
    }
    // The statements that read rows of notes and tags, leaving out the loads of a note's tags.
    int fetches(const QString &table)
    {
        const std::lock_guard lock(m_lock);
        return int(std::count_if(statements.cbegin(), statements.cend(), [&table](const QString &sql) {
            return sql.startsWith("SELECT") && sql.contains(" FROM " + table + " WHERE") && !sql.contains(" JOIN ");
        }));
    }
    int largestBinding()
    {
        const std::lock_guard lock(m_lock);
        int largest = 0;
        for (const QString &sql : statements)
            largest = std::max(largest, int(sql.count(u'?')));
        return largest;
    }

    std::shared_ptr<QHModelStore> store;
    std::unique_ptr<QHModelContext> writer;
    QStringList statements;

    std::mutex &statementsLock() { return m_lock; }

private:
    std::mutex m_lock;
};

class Counting final : public QHWhiteboardControllerDelegate {
public:
    void whiteboardDocumentDidChange(QHWhiteboardController &) override { ++edits; }
    int edits = 0;
};

Ref card(const QString &node, const std::optional<QUuid> &id, const std::optional<QString> &file)
{
    return { node, id, file };
}

} // namespace

TEST(QHWhiteboardCacheNoteSource, CardsFindTheirNotes)
{
    Index index;
    const QUuid shared = QUuid::createUuid();
    // The same note twice, once in the Trash: the live copy wins whatever the fetch's order.
    index.note("Trip", "Old text", "/c/.trash/Trip.md", shared, true);
    index.note("Trip", "Live text", "/c/Trip.md", shared);
    // Two live notes sharing an id are told apart by the card's file name.
    const QUuid twin = QUuid::createUuid();
    index.note("A", "first", "/c/A.md", twin);
    index.note("B", "second", "/c/B.md", twin);
    // Only in the Trash, by id and by title.
    const QUuid gone = QUuid::createUuid();
    index.note("Gone", "trashed", "/c/Gone.md", gone, true);
    index.note("Binned", "trashed", "/c/Binned.md", {}, true);
    // No file of its own.
    const QUuid fileless = QUuid::createUuid();
    index.note("Loose", "no file", std::nullopt, fileless);
    index.note("Ideas", "by title", "/c/Ideas.md");
    index.save();

    const auto answer = index.resolve({
        card("trip", shared, "Trip.md"),
        card("twinB", twin, "B.md"),
        card("twinOther", twin, "C.md"),
        card("gone", gone, "Gone.md"),
        card("byTitle", std::nullopt, "Folder/Ideas.md"),
        card("binned", std::nullopt, "Binned.md"),
        card("loose", fileless, "Old Name.md"),
        card("looseBare", fileless, std::nullopt),
        // Made in another collection: an id this index does not hold, and a file it does.
        card("foreign", QUuid::createUuid(), "Ideas.md"),
        card("nothing", QUuid::createUuid(), "Nowhere.md"),
    });
    const auto bodyOf = [&answer](const QString &node) {
        const auto info = answer.value(node);
        return info.content.intro.isEmpty() ? QString() : info.content.intro[0].runs[0].text;
    };
    EXPECT_EQ(bodyOf("trip"), "Live text");
    EXPECT_EQ(bodyOf("twinB"), "second");
    EXPECT_EQ(bodyOf("twinOther"), "first");
    EXPECT_EQ(bodyOf("gone"), "trashed");
    EXPECT_EQ(bodyOf("byTitle"), "by title");
    EXPECT_FALSE(answer.contains("binned"));
    EXPECT_EQ(answer.value("loose").fileName, "Old Name.md");
    EXPECT_EQ(answer.value("looseBare").fileName, "Loose.md");
    EXPECT_EQ(answer.value("trip").fileName, "Trip.md");
    EXPECT_EQ(bodyOf("foreign"), "by title");
    EXPECT_FALSE(answer.contains("nothing"));
    EXPECT_EQ(answer.value("trip").content.noteID, shared);
    EXPECT_EQ(answer.value("trip").content.title, "Trip");
}

TEST(QHWhiteboardCacheNoteSource, TagsSortedWithTheIndexTintsOverTheIconFile)
{
    Index index;
    const QUuid id = QUuid::createUuid();
    auto note = index.note("Tagged", "Body", "/c/Tagged.md", id);
    note->setActiveTaskCount(3);
    note->setDoneTaskCount(2);
    note->setOverdueTaskCount(1);
    note->addTag(index.tag("zeta"));
    note->addTag(index.tag("alpha", std::nullopt, "green"));
    note->addTag(index.tag("area/home"));
    index.save();

    const QHash<QString, QHTagIconEntry> file { { "alpha", { "star", "red" } }, { "area", { "house", "blue" } } };
    const auto answer = index.resolve({ card("n", id, "Tagged.md") }, file);
    const QHCanvasNoteContent content = answer.value("n").content;
    ASSERT_EQ(content.tags.size(), 3);
    EXPECT_EQ(content.tags[0], QHCanvasTag("alpha", "star", QStringLiteral("green")));
    EXPECT_EQ(content.tags[1], QHCanvasTag("area/home", "house", QStringLiteral("blue")));
    EXPECT_EQ(content.tags[2].name, "zeta");
    EXPECT_EQ(content.tags[2].symbol, "tag");
    EXPECT_EQ(content.activeTasks, 3);
    EXPECT_EQ(content.doneTasks, 2);
    EXPECT_EQ(content.overdueTasks, 1);
}

TEST(QHWhiteboardCacheNoteSource, ThreeFetchesInChunksHoweverManyCards)
{
    Index index;
    QList<Ref> cards;
    for (int i = 0; i < 1200; ++i) {
        const QUuid id = QUuid::createUuid();
        index.note(QString("Note %1").arg(i), "Text", QString("/c/Note %1.md").arg(i), id);
        cards.append(card(QString("id%1").arg(i), id, QString("Note %1.md").arg(i)));
    }
    for (int i = 0; i < 1200; ++i)
        index.note(QString("Titled %1").arg(i), "Text", QString("/c/Titled %1.md").arg(i));
    index.save();
    for (int i = 0; i < 1200; ++i)
        cards.append(card(QString("title%1").arg(i), std::nullopt, QString("Titled %1.md").arg(i)));

    // A few cards: one fetch by id, one by title, one of the tags.
    const auto few = index.resolve(cards.mid(0, 3) + cards.mid(1200, 3));
    EXPECT_EQ(few.size(), 6);
    EXPECT_EQ(index.fetches("notes"), 2);
    EXPECT_EQ(index.fetches("tags"), 1);

    // 2,400 cards: the ids and titles go 500 at a time.
    const auto all = index.resolve(cards);
    EXPECT_EQ(all.size(), 2400);
    EXPECT_EQ(index.fetches("notes"), 3 + 3);
    EXPECT_EQ(index.fetches("tags"), 1);
    EXPECT_LE(index.largestBinding(), int(Source::fetchChunk) + 1);

    // More cards than one statement may bind values for (32,766) still find their notes.
    QList<Ref> crowded = cards.mid(0, 1);
    for (int i = 0; i < 33000; ++i)
        crowded.append(card(QString("other%1").arg(i), QUuid::createUuid(), std::nullopt));
    EXPECT_TRUE(index.resolve(crowded).contains("id0"));

    // A board without note cards asks nothing.
    EXPECT_TRUE(index.resolve({}).isEmpty());
    EXPECT_EQ(std::count_if(index.statements.cbegin(), index.statements.cend(),
                  [](const QString &sql) { return sql.startsWith("SELECT"); }),
        0);
}

// The pane's rows carry the word count the index keeps (as the sync fills it), never one counted
// from each note's text.
TEST(QHWhiteboardCacheNoteSource, AllNotesLiveFirstChangedFirstWithTheStoredWordCount)
{
    Index index;
    auto older = index.note("Older", "one two\nthree");
    older->updateBodyDerivedCounters(older->text());
    older->setModifiedDate(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    auto newer = index.note("Newer", "  \n\t ");
    newer->updateBodyDerivedCounters(newer->text());
    newer->setModifiedDate(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    auto stored = index.note("Stored", "one");
    stored->setLineCount(250);
    stored->setModifiedDate(QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    index.note("Binned", "gone", {}, {}, true);
    index.save();
    QHModelContext context(index.store);
    {
        const std::lock_guard lock(index.statementsLock());
        index.statements.clear();
    }
    const QList<QHWhiteboardNoteRow> rows = Source::allNotes(context);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QHWhiteboardNoteRow { newer->id(), "Newer", 0 }));
    EXPECT_EQ(rows[1], (QHWhiteboardNoteRow { stored->id(), "Stored", 250 }));
    EXPECT_EQ(rows[2], (QHWhiteboardNoteRow { older->id(), "Older", 3 }));
    // No statement reads the notes' texts.
    const std::lock_guard lock(index.statementsLock());
    EXPECT_FALSE(index.statements.isEmpty());
    for (const QString &sql : index.statements)
        EXPECT_FALSE(sql.contains("\"text\"") || sql.contains("SELECT *") || sql.contains(".*")) << sql.toStdString();
}

// The session's refresh: the board's note cards resolved off the main thread, the answer given to
// the controller, which writes the notes' ids and file names into its cards without an edit.
TEST(QHWhiteboardCacheNoteSource, ControllerTakesTheAnswerWithoutAnEdit)
{
    Index index;
    const QUuid id = QUuid::createUuid();
    index.note("Renamed", "Body", "/c/Renamed.md", id);
    index.note("Ideas", "Other", "/c/Ideas.md");
    index.save();

    QHWhiteboardController controller;
    Counting delegate;
    controller.delegate = &delegate;
    QHCanvasDocument document;
    QHCanvasNode byID;
    byID.id = "a";
    byID.type = "file";
    byID.file = "Old.md";
    byID.qhNote = id.toString(QUuid::WithoutBraces).toUpper();
    QHCanvasNode byName = byID;
    byName.id = "b";
    byName.file = "Ideas.md";
    byName.qhNote.reset();
    QHCanvasNode text;
    text.id = "t";
    text.type = "text";
    document.nodes = { byID, byName, text };
    controller.replaceDocument(document, false);
    EXPECT_EQ(controller.noteReferences(),
        QList<Ref>({ card("a", id, "Old.md"), card("b", std::nullopt, "Ideas.md") }));

    auto source = std::make_shared<Source>(index.store);
    QObject context;
    std::optional<QHWhiteboardNoteSource::Answer> answer;
    source->resolve(controller.noteReferences(), &context, [&answer](QHWhiteboardNoteSource::Answer a) { answer = a; });
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 2);

    // A card just turned into a note keeps what it shows until the source knows it.
    QHWhiteboardNoteInfo provisional;
    provisional.fileName = "New.md";
    controller.awaitNote("t", provisional);
    controller.setNoteInfo(*answer);
    EXPECT_EQ(controller.document().node("a")->file, "Renamed.md");
    EXPECT_EQ(controller.document().node("b")->qhNote, answer->value("b").content.noteID.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_TRUE(controller.noteInfo().contains("t"));
    // Taken without an edit: nothing to save now, and a commit finds nothing new.
    EXPECT_EQ(delegate.edits, 0);
    controller.commit("Nothing");
    EXPECT_EQ(delegate.edits, 0);
    controller.setNoteInfo({ { "t", provisional } });
    controller.setNoteInfo({});
    EXPECT_FALSE(controller.noteInfo().contains("t"));

    // An empty board answers at once, and only in a later turn.
    bool empty = false;
    source->resolve({}, &context, [&empty](QHWhiteboardNoteSource::Answer a) { empty = a.isEmpty(); });
    EXPECT_FALSE(empty);
    QCoreApplication::processEvents();
    EXPECT_TRUE(empty);
}
