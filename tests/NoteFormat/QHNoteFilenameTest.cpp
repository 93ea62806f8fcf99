/*
 * Pins the rules that turn typed titles and paths into note names: which names count as untitled,
 * what a path displays as, how a title is cleaned and cut, and how a free file name is found. The
 * first three tests pass strings to QHNoteFilename and compare the results. The last one turns to
 * QHNoteFileService and a temporary folder, where the entries made so far decide the next name.
 */
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(NoteFilename, UntitledNames)
{
    const struct {
        QString name;
        bool untitled;
        // Here one trailing number may go first. "Untitled 3 4" is not untitled as it stands, but
        // without " 4" it is "Untitled 3", which is.
        bool ignoringCopySuffix;
    } cases[] = {
        { QStringLiteral("untitled"), true, true },
        { QStringLiteral("UnTiTlEd"), true, true },
        { QStringLiteral("Untitled 12"), true, true },
        { QStringLiteral("Untitled  3"), true, true },
        { QStringLiteral("untitled -1"), true, true },
        { QStringLiteral(" untitled 2 "), true, true },
        { QStringLiteral("Untitled 3a"), false, false },
        { QStringLiteral("Untitled 3 4"), false, true },
        { QStringLiteral("Untitled-3"), false, false },
        { QStringLiteral("Untitled3"), false, false },
        { QStringLiteral("Notes untitled"), false, false },
        { QStringLiteral("untitled 2 3"), false, true },
        { QStringLiteral("3f2504e0-4f89-41d3-9a0c-0305e82c3301"), true, true },
        { QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301 2"), false, true },
        { QStringLiteral("Groceries 2"), false, false },
        { QStringLiteral("Untitled "), false, false },
        { QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}"), false, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QHNoteFilename::isUntitledDisplayName(c.name), c.untitled) << qPrintable(c.name);
        EXPECT_EQ(QHNoteFilename::isUntitledIgnoringCopySuffix(c.name), c.ignoringCopySuffix) << qPrintable(c.name);
    }
}

TEST(NoteFilename, DisplayNamesAndSuffixes)
{
    EXPECT_EQ(QHNoteFilename::displayName(QStringLiteral("/c/3f2504e0-4f89-41d3-9a0c-0305e82c3301.md")),
        QStringLiteral("Untitled"));
    EXPECT_EQ(QHNoteFilename::displayName(QStringLiteral("/c/Untitled 2.md")), QStringLiteral("Untitled 2"));
    EXPECT_EQ(QHNoteFilename::displayName(QStringLiteral("/c/v1.2 notes.md")), QStringLiteral("v1.2 notes"));
    EXPECT_TRUE(QHNoteFilename::isUntitled(QStringLiteral("/c/untitled 4.md")));
    // The UUID is given in capitals and braces, but the suffix is its first eight hex digits in
    // lower case.
    EXPECT_EQ(QHNoteFilename::shortSuffix(QUuid(QStringLiteral("{3F2504E0-4F89-41D3-9A0C-0305E82C3301}"))),
        QStringLiteral("3f2504e0"));
}

TEST(NoteFilename, SanitizingATypedTitle)
{
    // Dots are dropped at the very start of what was typed, so " .dot" keeps its dot behind the
    // space. The accent case expects the composed form: e plus U+0301 becomes the single U+00E9.
    const struct {
        QString typed;
        QString name;
    } cases[] = {
        { QStringLiteral("a:b"), QStringLiteral("ab") },
        { QStringLiteral("  one  \n  two  "), QStringLiteral("one two") },
        { QStringLiteral("...hidden"), QStringLiteral("hidden") },
        { QStringLiteral(" .dot"), QStringLiteral(".dot") },
        { QStringLiteral("what? <this> | \"that\" #tag"), QStringLiteral("what this that tag") },
        { QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00E9") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(QHNoteFilename::sanitize(c.typed), c.name) << qPrintable(c.typed);

    const QString letters(260, u'a');
    EXPECT_EQ(QHNoteFilename::sanitize(letters), QString(200, u'a'));
    EXPECT_EQ(QHNoteFilename::sanitize(QString(200, u'b')), QString(200, u'b'));
    // A cut at the last space when it keeps at least 150 characters, else the 200 characters.
    EXPECT_EQ(QHNoteFilename::sanitize(QString(160, u'c') + u' ' + QString(99, u'd')), QString(160, u'c'));
    // The last space within the limit would keep 149 characters, one too few, so the word is cut
    // instead: 149 + 1 + 50 = 200.
    const QString shortWord = QString(149, u'e') + u' ' + QString(99, u'f');
    EXPECT_EQ(QHNoteFilename::sanitize(shortWord), shortWord.left(200));
    // Whole characters only: 3-byte characters, 66 of them in 198 bytes.
    EXPECT_EQ(QHNoteFilename::sanitize(QString(100, QChar(0x20AC))), QString(66, QChar(0x20AC)));
    // Each emoji takes 4 bytes in UTF-8, so 50 of them fill the 200 bytes exactly.
    const QString emoji = QStringLiteral("\U0001F600").repeated(60);
    EXPECT_EQ(QHNoteFilename::sanitize(emoji), QStringLiteral("\U0001F600").repeated(50));

    // Runs of spaces shrink to one here too, but the ends are not trimmed.
    EXPECT_EQ(QHNoteFilename::stripIllegalCharacters(QStringLiteral("a  /b ")), QStringLiteral("a b "));
}

TEST(NoteFileService, FileNames)
{
    EXPECT_EQ(QHNoteFileService::sanitiseFilename(QStringLiteral("  re: plan?\t")), QStringLiteral("re plan"));
    EXPECT_EQ(QHNoteFileService::sanitiseFilename(QStringLiteral("plan\n")), QStringLiteral("plan\n"));
    EXPECT_EQ(QHNoteFileService::removingUnsafeFilenameCharacters(QStringLiteral("a/b\\c#d")), QStringLiteral("abcd"));
    EXPECT_EQ(QHNoteFileService::removingUnsafeFilenameCharacters(QString()), QString());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    EXPECT_EQ(QHNoteFileService::uniqueFilename(QStringLiteral("Note"), folder.path()), QStringLiteral("Note.md"));
    // A folder occupies the name just as a file would, and numbering then starts at 2.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("Note.md")));
    EXPECT_EQ(QHNoteFileService::uniqueFilename(QStringLiteral("Note"), folder.path()), QStringLiteral("Note 2.md"));
    // Opening for writing creates the file. The temporary QFile closes it at the end of the
    // statement, and the empty file stays to block "Note 2.md".
    QFile(dir.filePath(QStringLiteral("Note 2.md"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(QHNoteFileService::uniqueFilename(QStringLiteral("Note"), folder.path()), QStringLiteral("Note 3.md"));
}
