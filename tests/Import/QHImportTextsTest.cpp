// The words of the import flows: titles and their counts, the Obsidian confirmation's sentences,
// the outcome reports with their error lists, and the Capacities plan.

#include "Quillhive/Import/QHImportTexts.h"

#include <gtest/gtest.h>

namespace {

// The numbered names, f1.md up to the count, let a test tell which errors a report lists and which
// it leaves out.
QList<QHImportError> errors(int count)
{
    QList<QHImportError> list;
    for (int i = 1; i <= count; ++i)
        list.append({ QStringLiteral("f%1.md").arg(i), QStringLiteral("Could not read or decode file") });
    return list;
}

// The obsidian confirmation ends with these words in every case, and they are its whole text when
// there is nothing else to say.
const QString closing
    = QStringLiteral("Copies will be created in your Quillhive library. Original files will not be altered.");

} // namespace

// Each title is checked at one or at a larger count, and for files at both, since the noun changes
// between 1 and 2.
TEST(ImportTexts, TitlesCountTheirItems)
{
    EXPECT_EQ(QHImportTexts::filesConfirmationTitle(1), QStringLiteral("Import 1 File?"));
    EXPECT_EQ(QHImportTexts::filesConfirmationTitle(2), QStringLiteral("Import 2 Files?"));
    EXPECT_EQ(QHImportTexts::bearConfirmationTitle(1), QStringLiteral("Import 1 Note from Bear?"));
    EXPECT_EQ(QHImportTexts::obsidianConfirmationTitle(3), QStringLiteral("Import 3 Notes from Obsidian?"));
    // Only the end of the text is fixed here, so the sentences before it can change without
    // breaking the test.
    EXPECT_TRUE(
        QHImportTexts::filesConfirmationText().endsWith(QStringLiteral("Files larger than 20 MB will be skipped.")));
}

TEST(ImportTexts, ObsidianConfirmationSentences)
{
    // The last number is the count of pictures found in the vault, used or not; what is left
    // behind is that number minus the used ones.
    struct Case {
        int tags, used, pictures;
        QString text;
    };
    // Sentences with nothing to count are dropped. With 0 of 4 pictures used the attachment
    // sentence goes entirely, and the 4 are not mentioned. With 2 of 2 the bracket about unused
    // ones goes. With 1 of 4 it reads 4 - 1 = 3.
    const QList<Case> cases {
        { 0, 0, 4, closing },
        { 1, 2, 2,
            QStringLiteral("1 tag detected from directory names and front matter will be appended to the end of each "
                           "note.\n\n2 attachments used by these notes will be copied to .attachments/.\n\n")
                + closing },
        { 0, 1, 4,
            QStringLiteral("1 attachment used by these notes will be copied to .attachments/ (3 not used by any note "
                           "will be left behind).\n\n")
                + closing },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHImportTexts::obsidianConfirmationText(c.tags, c.used, c.pictures), c.text) << c.tags << c.used;
}

TEST(ImportTexts, ObsidianTagsAreCountedOnceAcrossFoldersAndFrontMatter)
{
    QHObsidianEntry a;
    a.folderTag = QStringLiteral("work");
    QHObsidianEntry b;
    // The front matter is optional, so an empty one has to be put in place before its tags can be
    // set.
    b.frontMatter = QHObsidianFrontMatter {};
    b.frontMatter->tags = { QStringLiteral("work"), QStringLiteral("home") };
    QHObsidianEntry c; // neither
    // The folder tag "work" and the front-matter tag "work" count as one, and "home" is the
    // second. The entry with neither adds nothing.
    EXPECT_EQ(QHImportTexts::obsidianTagCount({ a, b, c }), 2);
    EXPECT_EQ(QHImportTexts::obsidianTagCount({ c }), 0);
}

TEST(ImportTexts, BatchReports)
{
    // The title and style follow from two inputs: notes imported without errors, nothing imported,
    // or some of both.
    const QHAlert one = QHImportTexts::importReport(1, {}, QStringLiteral("Bear"));
    EXPECT_EQ(one.messageText, QStringLiteral("Import Complete"));
    EXPECT_EQ(one.informativeText, QStringLiteral("Successfully imported 1 file from Bear."));
    EXPECT_EQ(one.style, QHAlert::Style::informational);

    // A run that imported nothing counts as failed even without errors, so the error heading
    // appears with a count of 0 and no list below it.
    const QHAlert nothing = QHImportTexts::importReport(0, {}, QStringLiteral("Obsidian"));
    EXPECT_EQ(nothing.messageText, QStringLiteral("Import Failed"));
    EXPECT_EQ(nothing.informativeText, QStringLiteral("No files were imported.\n\n0 errors:"));
    EXPECT_EQ(nothing.style, QHAlert::Style::critical);

    // Ten errors are the most that are listed in full. Each listed error starts on a line indented
    // by two spaces, which is what the count relies on. The failure text does not name the source.
    const QHAlert ten = QHImportTexts::importReport(0, errors(10), QStringLiteral("Obsidian"));
    EXPECT_EQ(ten.informativeText.count(QStringLiteral("\n  ")), 10);
    EXPECT_TRUE(ten.informativeText.endsWith(QStringLiteral("\n  10. f10.md: Could not read or decode file")));
    EXPECT_FALSE(ten.informativeText.contains(QStringLiteral("Obsidian")));

    // One error over the limit: the heading still gives the full 11, the list stops at f10.md, and
    // the rest is summed up as 11 - 10 = 1.
    const QHAlert eleven = QHImportTexts::importReport(2, errors(11), QStringLiteral("Obsidian"));
    EXPECT_EQ(eleven.messageText, QStringLiteral("Import Partially Complete"));
    EXPECT_EQ(eleven.style, QHAlert::Style::warning);
    EXPECT_TRUE(eleven.informativeText.startsWith(
        QStringLiteral("Imported 2 files from Obsidian.\n\n11 files skipped:\n  1. f1.md: ")));
    EXPECT_TRUE(eleven.informativeText.endsWith(QStringLiteral("\n  …and 1 more.")));
    EXPECT_FALSE(eleven.informativeText.contains(QStringLiteral("f11.md")));
}

TEST(ImportTexts, CapacitiesReports)
{
    // The notes already present are passed as a separate argument, while the daily note counts
    // come from the result. Skips are not errors, so a run that brought nothing new is still
    // complete.
    QHCapacitiesImportResult onlySkips;
    onlySkips.dailyNotesSkipped = 1;
    onlySkips.dailyNotesInTrash = 2;
    const QHAlert skipped = QHImportTexts::capacitiesReport(onlySkips, 1);
    EXPECT_EQ(skipped.messageText, QStringLiteral("Import Complete"));
    EXPECT_EQ(skipped.informativeText,
        QStringLiteral("Nothing new was imported from Capacities.\n1 note was skipped (already in Quillhive).\n"
                       "1 daily note was left as it was (Skip These Days).\n2 days were skipped because their daily "
                       "notes are in the Trash."));

    // With 12 errors, ten get a bullet and 12 - 10 = 2 are summed up. The line about skipped notes
    // comes after the errors, set off by a blank line.
    QHCapacitiesImportResult failed;
    failed.errors = errors(12);
    const QHAlert failure = QHImportTexts::capacitiesReport(failed, 3);
    EXPECT_EQ(failure.messageText, QStringLiteral("Import Failed"));
    EXPECT_TRUE(failure.informativeText.startsWith(QStringLiteral("Some files had issues:\n• f1.md: ")));
    EXPECT_EQ(failure.informativeText.count(QStringLiteral("• ")), 10);
    EXPECT_TRUE(failure.informativeText.endsWith(
        QStringLiteral("\n…and 2 more\n\n3 notes were skipped (already in Quillhive).")));

    // Kinds that are zero would not appear; the others are joined by commas, each with its own
    // singular or plural.
    QHCapacitiesImportResult some;
    some.notes = 2;
    some.dailyNotes = 1;
    some.pictures = 1;
    EXPECT_EQ(QHImportTexts::capacitiesReport(some, 0).informativeText,
        QStringLiteral("Successfully imported 2 notes, 1 daily note, 1 attachment from Capacities."));
    // A single error in the same result moves the counts from the text into the title.
    some.errors = errors(1);
    EXPECT_EQ(QHImportTexts::capacitiesReport(some, 0).messageText,
        QStringLiteral("Imported 2 notes, 1 daily note, 1 attachment"));
}
