#include "QHCore/NoteFiles/QHExternalFile.h"

#include "QHCore/NoteFormat/QHFileDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using QHTest::readFile;
using QHTest::writeFile;

namespace {
QString save(const QString &fileText, const std::function<QString(QString)> &edit)
{
    const auto opened = QHExternalIndentation::opening(fileText);
    return opened.memory.saving(edit(opened.editorText)).fileText;
}

} // namespace

TEST(QHExternalIndentation, UnchangedFileIsWrittenBackByteForByte)
{
    const QString file = QStringLiteral("- top\n  - two spaces\n     - five spaces\n\t  - tab and spaces\n"
                                        "   - three\n```\n  code stays\n```\n");
    const auto opened = QHExternalIndentation::opening(file);
    EXPECT_EQ(opened.editorText, QHExternalIndentation::editorText(file));
    EXPECT_TRUE(opened.editorText.contains(QStringLiteral("\n\t- two spaces")));
    EXPECT_EQ(opened.memory.saving(opened.editorText).fileText, file);
}

TEST(QHExternalIndentation, EditedLinesKeepTheirOwnIndentation)
{
    const QString file = QStringLiteral("- a\n   - b three\n  - c two\n");
    EXPECT_EQ(save(file, [](QString t) { return t.replace(QStringLiteral("b three"), QStringLiteral("B!")); }),
        QStringLiteral("- a\n   - B!\n  - c two\n"));
    // A line moved elsewhere unchanged keeps its file text, indentation included.
    EXPECT_EQ(save(QStringLiteral("- a\n   - b\n- c\n"), [](QString) { return QStringLiteral("- a\n- c\n\t- b\n"); }),
        QStringLiteral("- a\n- c\n   - b\n"));
}

TEST(QHExternalIndentation, NewLinesTakeTheFilesIndentForTheirLevel)
{
    const auto addLevel2 = [](QString t) { return t + QStringLiteral("\t\t- new"); };
    // Level 2 mostly eight spaces.
    EXPECT_TRUE(save(QStringLiteral("- a\n    - b\n        - c\n        - d\n      - e\n"), addLevel2)
                    .endsWith(QStringLiteral("\n        - new")));
    // No level 2, level 1 two spaces: two repeated twice.
    EXPECT_TRUE(save(QStringLiteral("- a\n  - b\n"), addLevel2).endsWith(QStringLiteral("\n    - new")));
    // No indented lines at all: four spaces per level.
    EXPECT_TRUE(save(QStringLiteral("- a\n"), addLevel2).endsWith(QStringLiteral("\n        - new")));
    // Inside a fence a new line gets the plain conversion, which leaves code alone.
    EXPECT_EQ(save(QStringLiteral("  - a\n```\nx\n```"),
                  [](QString t) { return t.replace(QStringLiteral("x\n"), QStringLiteral("x\n\tnew\n")); }),
        QStringLiteral("  - a\n```\nx\n\tnew\n```"));
}

TEST(QHExternalIndentation, FrontMatterAndMemoryEdgeCases)
{
    const QString onlyFrontMatter = QStringLiteral("---\ntitle:  x\n---");
    EXPECT_EQ(QHExternalIndentation::editorText(onlyFrontMatter), onlyFrontMatter);
    // Indented lines that are no list items are code to a Markdown reader and keep their spaces.
    EXPECT_EQ(QHExternalIndentation::editorText(QStringLiteral("---\n    a:  b\n    - c")),
        QStringLiteral("---\n    a:  b\n    - c"));
    EXPECT_EQ(QHExternalIndentation::editorText(QStringLiteral("---\n    a: b\n---\n- b\n    - c")),
        QStringLiteral("---\n    a: b\n---\n- b\n\t- c"));

    const auto first = QHExternalIndentation().saving(QStringLiteral("- a\n\t- b"));
    EXPECT_EQ(first.fileText, QStringLiteral("- a\n    - b"));
    EXPECT_EQ(first.memory.fileLines, (QStringList { "- a", "    - b" }));
    EXPECT_EQ(first.memory.saving(QStringLiteral("- a\n\t- b\n- c")).fileText, QStringLiteral("- a\n    - b\n- c"));
}

TEST(QHExternalPositionDigest, FingerprintsSizeAndDate)
{
    const QString path = QHTest::homeDir() + QStringLiteral("/outside.md");
    writeFile(path, "12345");
    qhSetContentModificationDate(path, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40, 500), Qt::UTC));
    const auto digest = QHExternalPositionDigest::digest(path);
    EXPECT_EQ(digest, QStringLiteral("5-100.5"));
    EXPECT_TRUE(QHExternalPositionDigest::stillMatches(digest, path));
    EXPECT_FALSE(QHExternalPositionDigest::stillMatches(std::nullopt, path));
    qhSetContentModificationDate(path, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 40), Qt::UTC));
    EXPECT_EQ(QHExternalPositionDigest::digest(path), QStringLiteral("5-100.0"));
    EXPECT_FALSE(QHExternalPositionDigest::stillMatches(digest, path));
    EXPECT_FALSE(QHExternalPositionDigest::digest(path + QStringLiteral(".missing")));

    const QString package = QHTest::homeDir() + QStringLiteral("/Outline.biked");
    QDir().mkpath(package);
    writeFile(package + QStringLiteral("/text.bike"), "<ul id=\"r\"></ul>");
    ASSERT_TRUE(QHExternalPositionDigest::digest(package));
    EXPECT_TRUE(QHExternalPositionDigest::digest(package)->startsWith(QStringLiteral("16-")));
}

TEST(QHExternalPositionDigest, BikeRootIDFromTheHead)
{
    EXPECT_EQ(QHExternalPositionDigest::bikeRootID("<html><body><ul   id=\"root7\">"), QStringLiteral("root7"));
    EXPECT_EQ(QHExternalPositionDigest::bikeRootID("<ul\n id=\"a\">"), QStringLiteral("a"));
    EXPECT_FALSE(QHExternalPositionDigest::bikeRootID("<ul id='a'>"));
    EXPECT_FALSE(QHExternalPositionDigest::bikeRootID(QByteArray(16384, ' ') + "<ul id=\"late\">"));
}
