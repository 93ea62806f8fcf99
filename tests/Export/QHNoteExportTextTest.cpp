// The text rules of single-note exports: proposed names, blog tags, the Markdown with the
// content options applied by the manuscript engine's body filters, and blog front matter that a
// YAML reader takes back.

#include "QHCore/Export/QHNoteExportText.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Mode = QHMarkdownToHTML::TaskExportMode;

TEST(QHNoteExportText, ProposedNamesAndTagWords)
{
    // Slashes, backslashes and colons become "-", dots and spaces at the front and spaces at the
    // end go, and a title with nothing left becomes "Note". A dot or space is only trimmed at the
    // ends: "a/b: c" keeps its space.
    const QList<std::pair<QString, QString>> names { { "a/b: c", "a-b- c" }, { "...", "Note" }, { "", "Note" },
        { ". x", "x" }, { " .hidden/report: notes ", "hidden-report- notes" }, { "back\\slash", "back-slash" } };
    for (const auto &[title, name] : names)
        EXPECT_EQ(QHNoteExportText::exportBaseName(title), name) << title.toStdString();
    // Words are split at commas and white space and lose one leading "#". Repeated tags stay, a
    // second "#" stays, and a lone "#" leaves nothing and is dropped.
    EXPECT_EQ(QHNoteExportText::tagWords("#pkm, markdown  #pkm"), (QStringList { "pkm", "markdown", "pkm" }));
    EXPECT_EQ(QHNoteExportText::tagWords("#travel, #food  notes"), (QStringList { "travel", "food", "notes" }));
    EXPECT_EQ(QHNoteExportText::tagWords("##x # ,\t\n"), (QStringList { "#x" }));
    EXPECT_TRUE(QHNoteExportText::tagWords(",,").isEmpty());
}

TEST(QHNoteExportText, ContentOptionsShapeTheMarkdown)
{
    // Has a tag, a comment and tasks in running text, and again a task and a "#" inside code and
    // in a link, where the rules differ.
    const QString note = "Intro #plan <!-- private --> text\n"
                         "- [ ] Call Ana due:2026-01-02 priority:high #work\n"
                         "  - [x] Nested done:2026-01-01 id:7\n"
                         "```\n- [ ] code due:2026-01-01 #not-a-tag\n```\n"
                         "[site](https://e.com/p#intro) and `#code`\n";
    // With both flags on and tasks kept, the text must come back unchanged to the last character.
    EXPECT_EQ(QHNoteExportText::markdown(note, true, true, Mode::keepAll), note);
    const QString stripped = QHNoteExportText::markdown(note, false, false, Mode::stripMetadata);
    // The manuscript engine's rules: tags stay in code, task words and lines go wherever they stand.
    EXPECT_EQ(stripped,
        "Intro text\n- [ ] Call Ana\n  - [x] Nested\n```\n- [ ] code #not-a-tag\n```\n"
        "[site](https://e.com/p#intro) and `#code`\n");
    // The first flag keeps comments and the second keeps tags, so "#plan" stays while "private"
    // goes. Whole task lines are dropped inside the fence too, which leaves its two markers next
    // to each other.
    const QString noTasks = QHNoteExportText::markdown(note, false, true, Mode::stripLines);
    EXPECT_FALSE(noTasks.contains("Call Ana"));
    EXPECT_FALSE(noTasks.contains("Nested"));
    EXPECT_TRUE(noTasks.contains("#plan"));
    EXPECT_FALSE(noTasks.contains("- [ ] code"));
    EXPECT_TRUE(noTasks.contains("```\n```\n"));
    EXPECT_FALSE(noTasks.contains("private"));
}

namespace {

// Reads every blog file back with python3-yaml in a child process; its answer, one line a file,
// is the title and the tags joined by "|".
QStringList readBack(const QStringList &files)
{
    QProcess python;
    // Takes the text between the first two "---" lines as YAML. Python's repr escapes control
    // characters, so each answer stays on one line, and a missing tags key reads as an empty list.
    python.start("python3",
        QStringList { "-c",
            "import sys, yaml\n"
            "for path in sys.argv[1:]:\n"
            "    text = open(path, encoding='utf-8').read()\n"
            "    block = text.split('---\\n')[1]\n"
            "    data = yaml.safe_load(block)\n"
            "    print(repr(data['title']) + '|' + repr([str(t) for t in data.get('tags', [])]) + '|' + "
            "repr(data['draft']))\n" }
            + files);
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        // An ASSERT cannot be used in a function that returns a value. The empty list makes the
        // caller's size check stop the test before it indexes.
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(QHNoteExportText, BlogFrontMatterIsValidYAML)
{
    const QDate day(2026, 3, 4);
    const QString pkm = QHNoteExportText::blogMarkdown("Trip", day, QHNoteExportText::tagWords("#pkm, markdown  #pkm"),
        "\n\nBody #own <!-- c -->\n- [ ] t due:2026-01-01\n\n");
    // Blank lines around the body are trimmed and one newline ends it. The body loses its tag,
    // comment and task words, while the space after "Body" remains and the repeated tag in the
    // list is kept.
    EXPECT_EQ(pkm,
        "---\ntitle: \"Trip\"\ndate: 2026-03-04\ntags: [pkm, markdown, pkm]\ndraft: false\n---\n\n"
        "Body \n- [ ] t\n");
    // With no tags the whole line is left out instead of an empty list being written.
    EXPECT_EQ(QHNoteExportText::blogMarkdown("T", day, {}, "x"),
        "---\ntitle: \"T\"\ndate: 2026-03-04\ndraft: false\n---\n\nx\n");

    // The expected text is what Python's repr prints, written as a raw string so that "\x07"
    // stands there as four characters.
    struct Case {
        QString title;
        QStringList tags;
        QString expected;
    };
    const QList<Case> cases {
        { "Say \"hi\"", {}, R"('Say "hi"'|[]|False)" },
        { "ends in \\", { "a:b", "c#" }, R"('ends in \\'|['a:b', 'c#']|False)" },
        { QString("tab\there") + QChar(0x7), { "x,y", "[z]", "path/to_a-b" },
            R"('tab\there\x07'|['x,y', '[z]', 'path/to_a-b']|False)" },
    };
    QTemporaryDir folder;
    QStringList files;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString path = folder.filePath(QString::number(i) + ".md");
        // Declared inside the loop so that it is closed, and its data written out, before python
        // opens the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QHNoteExportText::blogMarkdown(cases[i].title, day, cases[i].tags, "Body").toUtf8());
        files.append(path);
    }
    // The title's one backslash has to be doubled; a single one would escape the closing quote and
    // run the string on into the next line.
    EXPECT_TRUE(QHNoteExportText::blogMarkdown("ends in \\", day, { "a:b" }, "").contains("title: \"ends in \\\\\"\n"));
    // Only a tag that needs quotes gets them: "a:b" does, a slash alone does not.
    EXPECT_TRUE(QHNoteExportText::blogMarkdown("x", day, { "a:b", "ok/tag" }, "").contains("tags: [\"a:b\", ok/tag]"));
    const QStringList answers = readBack(files);
    ASSERT_EQ(answers.size(), cases.size());
    // The files were handed over in the order of the cases and python answers in that order, so
    // the index matches the two.
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(answers[i], cases[i].expected) << i;
}
