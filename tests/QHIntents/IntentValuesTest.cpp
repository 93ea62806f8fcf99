// The values of quillhive-intents' actions: errors, the default collection, entities and their
// lines, the options of List Notes and the text written to a terminal.

#include "tests/support/QHTestSupport.h"

#include "QHIntents/QHIntentActions.h"
#include "QHIntents/QHIntentDeclarations.h"
#include "QHIntents/QHIntentEntities.h"
#include "QHIntents/QHIntentError.h"
#include "QHIntents/QHIntentIndex.h"
#include "QHIntents/QHNoteListOptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

// Each case pairs an error made by its named constructor with the whole sentence description()
// must return, so wording, punctuation and the form of the ID are all pinned.
TEST(IntentValues, ErrorsSayTheirSentence)
{
    // Given in lower case with braces. The sentences expect the same ID in upper case without
    // them, so the formatting is tested along with the text.
    const QUuid id = QUuid::fromString(QStringLiteral("{0d2b7a6c-1e3f-4a5b-9c8d-7e6f5a4b3c2d}"));
    // The full stop differs by kind: invalidParameter adds its own, so an empty reason still gives
    // "Invalid parameter: .", while invariantViolation takes a reason that already ends in one,
    // and "Ends here." must not gain a second.
    const QList<QPair<QHIntentError, QString>> cases = {
        { QHIntentError::noteNotFound(id), QStringLiteral("No note found with ID 0D2B7A6C-1E3F-4A5B-9C8D-7E6F5A4B3C2D.") },
        { QHIntentError::taskNotFound(id), QStringLiteral("No task found with ID 0D2B7A6C-1E3F-4A5B-9C8D-7E6F5A4B3C2D.") },
        { QHIntentError::invalidParameter(QString()), QStringLiteral("Invalid parameter: .") },
        { QHIntentError::invalidParameter(QStringLiteral("bad")), QStringLiteral("Invalid parameter: bad.") },
        { QHIntentError::invariantViolation(QStringLiteral("Ends here.")),
            QStringLiteral("Operation would violate a structural invariant: Ends here.") },
        { QHIntentError::documentBusy(), QStringLiteral("The note is being edited elsewhere with unsaved changes.") },
        { QHIntentError::requiresConfirmation(), QStringLiteral("This action requires confirmation.") },
        { QHIntentError::notSupportedInThisBuild(), QStringLiteral("This action isn't supported on this platform.") },
    };
    for (const auto &[error, sentence] : cases)
        EXPECT_EQ(error.description(), sentence);
}

TEST(IntentValues, TheDefaultCollectionIsTheFirstDefaultElseTheActiveElseTheFirst)
{
    // Every record gets a fresh random ID, so the expectations below tell the records apart by
    // name: n = 2 becomes "C2".
    const auto record = [](int n, bool isDefault) {
        QHCollectionRecord r;
        r.id = QUuid::createUuid();
        r.name = QStringLiteral("C%1").arg(n);
        r.isDefault = isDefault;
        return r;
    };
    // Two records are marked default, b before c, so that the order of the list has to decide
    // between them.
    const QHCollectionRecord a = record(1, false), b = record(2, true), c = record(3, true), d = record(4, false);
    using QHIntentCollectionResolver::resolveDefault;
    // The active collection d is passed too, yet loses to a marked default; of b and c the earlier
    // one wins.
    EXPECT_EQ(resolveDefault({ a, b, c }, d).name, QStringLiteral("C2"));
    // Nothing is marked default, so the active d is chosen although a stands before it in the
    // list.
    EXPECT_EQ(resolveDefault({ a, d }, d).name, QStringLiteral("C4"));
    // Neither a default nor an active collection is left to choose, which leaves the first of the
    // list.
    EXPECT_EQ(resolveDefault({ a, d }, std::nullopt).name, QStringLiteral("C1"));
    try {
        resolveDefault({}, std::nullopt);
        // Reached only when nothing was thrown; without it an empty list that resolved quietly
        // would pass.
        ADD_FAILURE() << "no collection resolved";
    } catch (const QHIntentError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Operation would violate a structural invariant: No Quillhive "
                                                      "collection is registered. Open the app once to set one up."));
    }
    // A chosen collection that is gone is named, never replaced by the default.
    QHCollectionEntity gone;
    // A fresh random ID matches no registered collection. The name in the expected sentence can
    // therefore come only from the entity that was passed in.
    gone.id = QUuid::createUuid();
    gone.name = QStringLiteral("Old Notes");
    try {
        QHIntentCollectionResolver::resolve(gone);
        ADD_FAILURE() << "a removed collection resolved";
    } catch (const QHIntentError &error) {
        EXPECT_EQ(error.description(), QStringLiteral("Operation would violate a structural invariant: The selected "
                                                      "collection \"Old Notes\" is no longer registered. Pick a different one."));
    }
}

TEST(IntentValues, CollectionLinesShowTheModeAndTheDefault)
{
    QHCollectionRecord record;
    record.name = QStringLiteral("Notes");
    record.mode = QHCollectionMode::readOnly;
    // A collection that is not the default shows its mode alone, with no separator before it.
    EXPECT_EQ(QHCollectionEntity::fromRecord(record).displayRepresentation().subtitle, QStringLiteral("readOnly"));
    record.mode = QHCollectionMode::quillhive;
    record.isDefault = true;
    EXPECT_EQ(QHCollectionEntity::fromRecord(record).displayRepresentation().subtitle, QStringLiteral("Default \u00B7 quillhive"));
}

TEST(IntentValues, NoteEntitiesReadTheFileAndFallBackToTheRow)
{
    QTemporaryDir dir;
    // Writes a file into the temporary directory and returns its path. The QFile closes as the
    // lambda returns, so the bytes are on disk before an entity is made from them.
    const auto file = [&dir](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    QHIntentNoteRow row;
    row.id = QUuid::createUuid();
    row.title = QStringLiteral("Plan");
    row.text = QStringLiteral("From the index");
    // Out of order and with two spellings that differ only in case: the entity must sort them and
    // keep both "Alpha" and "alpha".
    row.tags = { QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha") };
    // The entity has only a flag for this: a row with a daily date counts as a daily note.
    row.dailyDate = QDateTime::currentDateTimeUtc();

    // No file path is set yet, so the body can come only from the row's text.
    EXPECT_EQ(QHNoteEntity::fromRow(row).body, QStringLiteral("From the index"));
    EXPECT_EQ(QHNoteEntity::fromRow(row).tagPaths, QStringList({ "Alpha", "alpha", "beta" }));
    EXPECT_TRUE(QHNoteEntity::fromRow(row).isDailyNote);

    // The header is left out of the body and the last newline is kept. The ID in the header is not
    // the row's random one, and the body is read from the file all the same.
    row.filePath = file(QStringLiteral("own.md"), "---\nid: 0D2B7A6C-1E3F-4A5B-9C8D-7E6F5A4B3C2D\ncreated: 2024-05-01T09:30:00Z\n---\nFrom the file\n");
    EXPECT_EQ(QHNoteEntity::fromRow(row).body, QStringLiteral("From the file\n"));
    // The byte E9 followed by a newline is not valid UTF-8. The body then falls back to the row's
    // text instead of showing a damaged word.
    row.filePath = file(QStringLiteral("latin1.md"), "---\nid: 0D2B7A6C-1E3F-4A5B-9C8D-7E6F5A4B3C2D\n---\nCaf\xe9\n");
    EXPECT_EQ(QHNoteEntity::fromRow(row).body, QStringLiteral("From the index"));
    // This name was never created in the directory, which stands for a row whose file has gone.
    row.filePath = dir.filePath(QStringLiteral("gone.md"));
    EXPECT_EQ(QHNoteEntity::fromRow(row).body, QStringLiteral("From the index"));
    // A named pipe under a note's name is never opened, so nothing waits for a writer.
    const QString pipe = dir.filePath(QStringLiteral("pipe.md"));
    // Asserted because without the pipe the next check would merely repeat the case of a file that
    // isn't there.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    row.filePath = pipe;
    EXPECT_EQ(QHNoteEntity::fromRow(row).body, QStringLiteral("From the index"));
}

TEST(IntentValues, SummariesAndSubtitles)
{
    QString body;
    for (int i = 0; i < 30; ++i)
        body += QStringLiteral("line %1 \n").arg(i, 2, 10, QLatin1Char('0'));
    const QString summary = QHNoteEntity::summaryOf(QStringLiteral("\n\n") + body);
    EXPECT_EQ(summary.size(), 200);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("line 00  line 01")));
    EXPECT_FALSE(summary.contains(u'\n'));
    // User-perceived characters: a flag is one, however many code units it takes.
    const QString flags = QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(250);
    // One flag is two code points and four UTF-16 units. The 250 flags are cut to 200, which is
    // 800 units; a cut at 200 units would leave only 50 flags.
    EXPECT_EQ(QHNoteEntity::summaryOf(flags), QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(200));
    EXPECT_EQ(QHNoteEntity::summaryOf(QStringLiteral("  \n \n ")), QString());

    QHNoteEntity entity;
    entity.title = QStringLiteral("Plan");
    entity.summary = summary;
    // The subtitle shortens the summary further, to its first 120 characters.
    EXPECT_EQ(entity.displayRepresentation().subtitle, summary.left(120));
    // With no summary to show, the subtitle turns to the modification date.
    entity.summary.clear();
    // Noon UTC in March falls in 2025 in every time zone. Only the prefix and the year are
    // checked, which leaves the rest of the date's format open.
    entity.modifiedDate = QDateTime(QDate(2025, 3, 4), QTime(12, 0), QTimeZone::utc());
    EXPECT_TRUE(entity.displayRepresentation().subtitle.startsWith(QStringLiteral("Modified ")));
    EXPECT_TRUE(entity.displayRepresentation().subtitle.contains(QStringLiteral("2025")));
}

TEST(IntentValues, ListOptionsReadTheirRawValuesOnly)
{
    EXPECT_EQ(QHNoteRecencyFilter::fromRawValue(QStringLiteral("last7Days")), QHNoteRecencyFilter::Case::last7Days);
    EXPECT_EQ(QHTagMatchMode::fromRawValue(QStringLiteral("subtree")), QHTagMatchMode::Case::subtree);
    // The title shown to people is not a raw value, so it reads as no filter at all.
    EXPECT_FALSE(QHNoteRecencyFilter::fromRawValue(QStringLiteral("Last 7 days")));
    EXPECT_EQ(QHNoteRecencyFilter::title(QHNoteRecencyFilter::Case::last30Days), QStringLiteral("Last 30 days"));
    EXPECT_EQ(QHTagMatchMode::title(QHTagMatchMode::Case::subtree), QStringLiteral("Tag and all sub-tags"));

    const QHIntentDeclaration list = QHIntentDeclarations::listNotes();
    EXPECT_EQ(list.command(), QStringLiteral("list-notes"));
    // The option is formed from the parameter's name: each capital becomes a hyphen and a small
    // letter, as favouritesOnly gives --favourites-only.
    EXPECT_EQ(list.parameter(QStringLiteral("favouritesOnly"))->option(), QStringLiteral("--favourites-only"));
    EXPECT_EQ(list.parameter(QStringLiteral("tagMatch"))->option(), QStringLiteral("--tag-match"));
    // Defaults are held as text, as they would be typed, while the maximum is a number.
    EXPECT_EQ(list.parameter(QStringLiteral("limit"))->defaultValue, QStringLiteral("50"));
    EXPECT_EQ(list.parameter(QStringLiteral("limit"))->maximum, 500);
    EXPECT_EQ(QHIntentDeclarations::searchNotes().parameter(QStringLiteral("limit"))->defaultValue, QStringLiteral("25"));
    EXPECT_EQ(QHIntentDeclarations::searchNotes().parameter(QStringLiteral("limit"))->maximum, 200);
}

TEST(IntentValues, TerminalTextShowsControlsAsEscapes)
{
    using QHIntentActions::escapedForTerminal;
    // Only the escape character itself is replaced. The "[31m" after it stays as plain text, and
    // the terminal no longer takes it for a colour change.
    EXPECT_EQ(escapedForTerminal(QStringLiteral("a\x1b[31mb")), QStringLiteral("a\\u001B[31mb"));
    // The tab is the one control kept here; carriage return and line feed are both written out, so
    // a value stays on one line.
    EXPECT_EQ(escapedForTerminal(QStringLiteral("tab\tstays\r\n")), QStringLiteral("tab\tstays\\u000D\\u000A"));
    // U+009B lies in the C1 range and starts a control sequence on its own, without an escape
    // character; U+007F is delete.
    EXPECT_EQ(escapedForTerminal(QStringLiteral("c1\u009bx\u007f")), QStringLiteral("c1\\u009Bx\\u007F"));
    // Printable characters outside ASCII pass unchanged: U+00E9 and U+00B7 lie above the C1
    // controls, which end at U+009F.
    EXPECT_EQ(escapedForTerminal(QStringLiteral("caf\u00e9 \u00b7")), QStringLiteral("caf\u00e9 \u00b7"));
}
