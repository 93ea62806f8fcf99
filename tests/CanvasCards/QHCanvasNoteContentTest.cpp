/*
 * Checks how a note's Markdown body becomes an intro and sections, made of blocks and these of
 * runs. Whole fixture notes are parsed, written out as JSON and compared with stored copies, while
 * short bodies written in the tests pin down single rules and limits by comparing blocks and runs
 * directly. Other tests cover what is asked of the parsed result, such as finding a section by
 * subpath, hiding folded ones and taking a branch, and the choice of a tag's icon. The JSON
 * helpers also print blocks when a comparison fails, so their format serves both uses.
 */
#include "QHCore/CanvasCards/QHCanvasNoteContent.h"

#include "QHCore/Properties/QHAutoTint.h"
#include "QHCore/Properties/QHTagIconSource.h"

#include "tests/support/QHTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using Content = QHCanvasNoteContent;
using Block = QHCanvasBlock;
using Inline = QHCanvasInline;
using Kind = Inline::Kind;

namespace {
// Declared ahead because PrintTo needs it before its definition. PrintTo itself stays outside the
// unnamed namespace: GoogleTest finds it by argument-dependent lookup, which searches the global
// namespace where QHCanvasBlock lives.
QJsonArray blocksJSON(const QList<QHCanvasBlock> &blocks);
}

// Readable failures: a block as the JSON of the digests.
void PrintTo(const QHCanvasBlock &block, std::ostream *out)
{
    *out << QJsonDocument(blocksJSON({ block })).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// The switch has no default, so a compiler can warn when a new kind is left out. These names are
// part of the stored digests, and changing one makes the fixtures differ.
const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return "text";
    case Kind::code:
        return "code";
    case Kind::tag:
        return "tag";
    case Kind::link:
        return "link";
    case Kind::date:
        return "date";
    case Kind::meta:
        return "meta";
    case Kind::wikiLink:
        return "wikiLink";
    }
    return "?";
}

// Target and flags are written only where they say something, which keeps plain runs short in the
// digests. Flags always come in the order b, i, s, m, so a bold and struck run reads "bs".
QJsonArray runsJSON(const QHCanvasRuns &runs)
{
    QJsonArray list;
    for (const Inline &run : runs) {
        QJsonObject o { { "text", run.text }, { "kind", kindName(run.kind) } };
        if (run.kind == Kind::wikiLink)
            o["target"] = run.target;
        QString flags;
        flags += run.bold ? "b" : "";
        flags += run.italic ? "i" : "";
        flags += run.strike ? "s" : "";
        flags += run.mark ? "m" : "";
        if (!flags.isEmpty())
            o["flags"] = flags;
        list.append(o);
    }
    return list;
}

// Writes for a block the fields that its kind uses, so a value left in an unrelated field doesn't
// show in the digest.
QJsonArray blocksJSON(const QList<Block> &blocks)
{
    // Both tables are indexed by the enumerator's integer value, so their order must follow the
    // enums. A kind or state added to an enum needs its name at the same place here.
    static const char *const names[]
        = { "paragraph", "bullet", "number", "task", "quote", "code", "table", "picture", "rule", "cut" };
    static const char *const states[] = { "open", "done", "inProgress", "cancelled" };
    QJsonArray list;
    for (const Block &block : blocks) {
        QJsonObject o { { "block", names[int(block.kind)] } };
        switch (block.kind) {
        case Block::Kind::number:
            o["number"] = block.number;
            // A number item has everything a bullet has besides its number, so it goes on into the
            // bullet's fields.
            [[fallthrough]];
        case Block::Kind::bullet:
            o["level"] = block.level;
            o["runs"] = runsJSON(block.runs);
            break;
        case Block::Kind::task:
            o["state"] = states[int(block.state)];
            o["level"] = block.level;
            o["runs"] = runsJSON(block.runs);
            break;
        case Block::Kind::paragraph:
        case Block::Kind::quote:
            o["runs"] = runsJSON(block.runs);
            break;
        case Block::Kind::code:
            o["lines"] = QJsonArray::fromStringList(block.lines);
            break;
        case Block::Kind::table: {
            QJsonArray rows;
            for (const auto &row : block.rows) {
                QJsonArray cells;
                for (const QHCanvasRuns &cell : row)
                    cells.append(runsJSON(cell));
                rows.append(cells);
            }
            o["rows"] = rows;
            break;
        }
        case Block::Kind::picture:
            o["reference"] = block.picture.reference;
            o["alt"] = block.picture.alt;
            o["amongWords"] = block.amongWords;
            break;
        case Block::Kind::rule:
        // A rule and a cut carry no data; the block name says it all.
        case Block::Kind::cut:
            break;
        }
        list.append(o);
    }
    return list;
}

// Title, tags, date and the note's own task counts are left out, so the digest covers what was
// read from the body. QJsonObject keeps its keys sorted, so the order written here doesn't affect
// the output, and the indented form gives a difference line by line.
QByteArray digestJSON(const Content &content)
{
    QJsonArray sections;
    for (const Content::Section &section : content.sections)
        sections.append(QJsonObject { { "heading", section.heading }, { "level", section.level },
            { "tasks", section.taskCount }, { "done", section.doneTaskCount }, { "hasChildren", section.hasChildren },
            { "blocks", blocksJSON(section.blocks) } });
    return QJsonDocument(QJsonObject { { "intro", blocksJSON(content.intro) }, { "sections", sections },
                             { "hiddenSectionCount", content.hiddenSectionCount } })
        .toJson(QJsonDocument::Indented);
}

QString fixture(const QString &name)
{
    // EXPECT is used because ASSERT can't stand in a function that returns a value. A fixture that
    // can't be opened records a failure and then reads as an empty string.
    QFile file(QHTest::fixturePath(QStringLiteral("Canvas/notes/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The default title "Note" takes part in parsing: a first level 1 heading with the same words is
// dropped as the title line. Cases that use such a heading depend on it.
Content parse(const QString &body, const QString &title = QStringLiteral("Note"))
{
    return Content::parse(QUuid(), title, body, {}, std::nullopt, 0, 0, 0);
}

Inline text(const QString &t)
{
    return Inline(t, Kind::text);
}

// Sets the heading and level and leaves the other fields at their defaults, so tests built on it
// rest on levels alone.
Content::Section section(const QString &heading, int level)
{
    Content::Section s;
    s.heading = heading;
    s.level = level;
    return s;
}

// The outline is A over B and D, with C under B, and E beside A. It has a return to a middle level
// at D and to the top at E, the two places where a fold or a branch must end.
Content fiveSections()
{
    Content content;
    content.sections = { section("A", 1), section("B", 2), section("C", 3), section("D", 2), section("E", 1) };
    return content;
}

// Turns visible sections into short strings, with "+" after a folded heading. The index points
// into content.sections, so both arguments must come from the same content.
QStringList headingsOf(const Content &content, const QList<Content::VisibleSection> &visible)
{
    QStringList list;
    for (const auto &shown : visible)
        list.append(content.sections[shown.index].heading + (shown.isFolded ? "+" : ""));
    return list;
}

} // namespace

// The fixtures' digests, blocks and runs written out as JSON, against the reviewed copies beside
// them. A changed reading of any line kind, run or bound shows as a difference.
TEST(QHCanvasNoteContent, FixturesDigestAsReviewed)
{
    for (const QString name : { "Plan", "Long", "Empty" }) {
        // The name is passed as the title too, so a fixture that opens with its own name as a
        // level 1 heading loses that line.
        const Content content = parse(fixture(name + ".md"), name);
        const QByteArray json = digestJSON(content);
        QFile golden(QHTest::fixturePath(QStringLiteral("Canvas/notes/") + name + ".digest.json"));
        if (!golden.open(QIODevice::ReadOnly)) {
            // Without a stored digest the fresh one is saved to the artifacts directory, if that
            // is set, to be looked over and added. The case still fails, and the loop goes on to
            // the next fixture.
            if (const QByteArray dir = qgetenv("QH_ARTIFACTS_DIR"); !dir.isEmpty()) {
                QFile out(QString::fromUtf8(dir) + "/" + name + ".digest.json");
                if (out.open(QIODevice::WriteOnly))
                    out.write(json);
            }
            ADD_FAILURE() << "no reviewed digest for " << name.toStdString();
            continue;
        }
        // The comparison is exact, down to white space and the final line break that toJson
        // writes.
        EXPECT_EQ(QString::fromUtf8(golden.readAll()).toStdString(), QString::fromUtf8(json).toStdString())
            << name.toStdString();
    }
}

TEST(QHCanvasNoteContent, SubpathsFoldsAndBranches)
{
    const Content five = fiveSections();
    struct Case {
        std::optional<QString> subpath;
        std::optional<qsizetype> index;
    };
    // The three added sections get the indexes 5, 6 and 7, which the cases below refer to.
    Content named = five;
    named.sections.append(section("Plans", 2));
    named.sections.append(section("Goals#Plans", 2));
    named.sections.append(section("", 3));
    // A match on the whole heading wins over one on its last part: "#Goals#Plans" finds 6, not the
    // plain "Plans" at 5. "Other#Plans" has no such heading and falls back to "Plans". "##" leaves
    // an empty name after its last mark and so finds the empty heading at 7.
    for (const Case &c : std::initializer_list<Case> { { std::nullopt, std::nullopt }, { "", std::nullopt },
             { "#Plans", 5 }, { "Plans", 5 }, { "#Goals#Plans", 6 }, { "Other#Plans", 5 }, { "#Nothing", std::nullopt },
             { "##", 7 } })
        EXPECT_EQ(named.sectionIndex(c.subpath), c.index) << c.subpath.value_or("(none)").toStdString();
    // "#" alone names nothing when no heading is empty.
    EXPECT_EQ(five.sectionIndex(QStringLiteral("#")), std::nullopt);
    EXPECT_EQ(five.sectionIndex(QStringLiteral("##")), std::nullopt);

    EXPECT_EQ(headingsOf(five, five.visibleSections({})), QStringList({ "A", "B", "C", "D", "E" }));
    // Folding B hides C, which is deeper, and D shows again because it is on B's own level.
    EXPECT_EQ(headingsOf(five, five.visibleSections({ "B" })), QStringList({ "A", "B+", "D", "E" }));
    EXPECT_EQ(headingsOf(five, five.visibleSections({ "A" })), QStringList({ "A+", "E" }));

    // A branch is the section itself and the deeper ones after it, up to the next section on the
    // same or a higher level.
    const auto branchHeadings = [&five](qsizetype from) {
        QStringList list;
        for (const auto &s : five.branch(from))
            list.append(s.heading);
        return list;
    };
    EXPECT_EQ(branchHeadings(1), QStringList({ "B", "C" }));
    EXPECT_EQ(branchHeadings(0), QStringList({ "A", "B", "C", "D" }));
    EXPECT_EQ(branchHeadings(4), QStringList({ "E" }));
    // An index past the end or below zero gives an empty branch instead of reading outside the
    // list.
    EXPECT_TRUE(five.branch(5).isEmpty());
    EXPECT_TRUE(five.branch(-1).isEmpty());

    EXPECT_NE(five.section("B"), nullptr);
    // Headings are looked up with exact letter case, unlike the title line, which is matched in
    // any case.
    EXPECT_EQ(five.section("b"), nullptr);
    EXPECT_EQ(five.headings(), QStringList({ "A", "B", "C", "D", "E" }));
}

TEST(QHCanvasNoteContent, TagsTakeTheIconOfTheNearestLevelThatHasOne)
{
    // Either half of an entry may be missing. "a/b" has a tint alone, "x" a symbol alone, and
    // "x/y" neither, so it counts as having no icon.
    const QHash<QString, QHTagIconEntry> icons { { "a", { "star", "red" } }, { "a/b", { std::nullopt, "blue" } },
        { "x", { "flag", std::nullopt } }, { "x/y", { std::nullopt, std::nullopt } } };
    struct Case {
        QString name;
        QString symbol;
        QString tint;
    };
    // The search goes from the full name towards its root and stops at the first level with a
    // symbol or a tint. "a/b/c" stops at "a/b" and takes the symbol "tag", not the star of "a";
    // "x/y/z" passes the empty "x/y" and stops at "x". When nothing is found, the tint comes from
    // the full name.
    for (const Case &c : std::initializer_list<Case> {
             { "a", "star", "red" },
             { "a/b/c", "tag", "blue" },
             { "a/c", "star", "red" },
             // A symbol without a tint takes the automatic tint of the level it was found at.
             { "x/y/z", "flag", qhAutoTintKey("x") },
             { "other/deep", "tag", qhAutoTintKey("other/deep") },
         }) {
        const QHCanvasTag tag = QHCanvasTag::resolve(c.name, icons);
        EXPECT_EQ(tag.name, c.name);
        EXPECT_EQ(tag.symbol, c.symbol) << c.name.toStdString();
        EXPECT_EQ(tag.tintKey, c.tint) << c.name.toStdString();
    }
    // With no icons at all the nested name gets the default symbol and its own automatic tint.
    const QHCanvasTag plain = QHCanvasTag::resolve("a/b/c", {});
    EXPECT_EQ(plain, QHCanvasTag("a/b/c", "tag", qhAutoTintKey("a/b/c")));
}

TEST(QHCanvasNoteContent, DigestsCompareFieldByField)
{
    Content a = parse("Text\n# Head\nMore");
    Content b = a;
    EXPECT_EQ(a, b);
    b.modified = QDateTime::fromSecsSinceEpoch(0);
    EXPECT_NE(a, b);
    // Starting again from a makes the next change the only difference, so the comparison can't
    // succeed because of the date.
    b = a;
    // The change lies three levels down, so equality has to reach through sections and blocks to
    // the runs.
    b.sections[0].blocks[0].runs[0].bold = true;
    EXPECT_NE(a, b);
    QHInlineImage one;
    one.reference = "a.png";
    QHInlineImage two = one;
    two.requestedWidth = 30;
    EXPECT_NE(Block::image(one, false), Block::image(two, false));
    // The same picture standing alone and standing among words makes two different blocks.
    EXPECT_NE(Block::image(one, false), Block::image(one, true));
    EXPECT_NE(Inline("t", Kind::wikiLink, false, false, false, false, "A"),
        Inline("t", Kind::wikiLink, false, false, false, false, "B"));
}

TEST(QHCanvasNoteContent, BodyParseCases)
{
    const Content empty = parse("");
    EXPECT_TRUE(empty.intro.isEmpty());
    EXPECT_TRUE(empty.sections.isEmpty());
    EXPECT_EQ(empty.hiddenSectionCount, 0);

    // The title line goes in any letter case, but only first and at level 1.
    EXPECT_TRUE(parse("# nOTE\nText", "Note").sections.isEmpty());
    // An intro line before the heading, or a second "#" in it, keeps the heading as a section even
    // though its words equal the title.
    EXPECT_EQ(parse("Intro\n# Note\nText", "Note").sections.size(), 1);
    EXPECT_EQ(parse("## Note\nText", "Note").sections.size(), 1);

    // Lines join into one paragraph unless a blank line parts them; quotes join across blanks.
    EXPECT_EQ(parse("one\ntwo").intro, QList<Block>({ Block::paragraph({ text("one"), text("\n"), text("two") }) }));
    EXPECT_EQ(parse("one\n\ntwo").intro, QList<Block>({ Block::paragraph({ text("one") }), Block::paragraph({ text("two") }) }));
    // (The quote's text keeps the space after its marker.)
    EXPECT_EQ(parse("> one\n\n> two").intro, QList<Block>({ Block::quote({ text(" one"), text("\n"), text(" two") }) }));
    // Every kind of line break parts lines.
    EXPECT_EQ(parse(QString("one\r\ntwo\rthree") + QChar(0x2028) + "four" + QChar(0x2029) + "five").intro.first().runs.size(), 9);

    // Fences: ten lines kept, a fence that never closes keeps nothing.
    QString fence = "```swift\n";
    for (int i = 1; i <= 12; ++i)
        fence += QString("line %1\n").arg(i);
    // The closing fence is added here; the twelve lines before it come down to the first ten, and
    // the rest are dropped.
    const Content fenced = parse(fence + "```");
    ASSERT_EQ(fenced.intro.size(), 1);
    EXPECT_EQ(fenced.intro[0].lines.size(), 10);
    EXPECT_EQ(fenced.intro[0].lines.last(), "line 10");
    EXPECT_TRUE(parse("~~~\nopen code").intro.isEmpty());

    // A 300-character code line keeps 200 but counts 300 against its section's budget.
    const QString wide(300, u'x');
    // The fence stands under a heading because the budget is checked on that section's blocks.
    QString budget = "# S\n```\n" + wide + "\n```\n";
    for (int i = 0; i < 13; ++i)
        budget += QString(300, u'y') + "\n\n";
    const Content spent = parse(budget);
    ASSERT_EQ(spent.sections.size(), 1);
    EXPECT_EQ(spent.sections[0].blocks[0].lines[0].size(), 200);
    // 300 + 12 × 300 reaches 3900: the 13th paragraph is read, and a cut follows nothing more.
    EXPECT_EQ(spent.sections[0].blocks.size(), 1 + 13);

    // A table keeps its rows, not its separator.
    const Content table = parse("| A | B |\n|---|:-:|\n| 1 | 2 |");
    ASSERT_EQ(table.intro.size(), 1);
    EXPECT_EQ(table.intro[0].rows, (QList<QList<QHCanvasRuns>> { { { text("A") }, { text("B") } }, { { text("1") }, { text("2") } } }));

    // The 81st heading and every later line make nothing.
    QString many;
    for (int i = 1; i <= 83; ++i)
        many += QString("## H%1\nline %1\n").arg(i);
    const Content bounded = parse(many);
    EXPECT_EQ(bounded.sections.size(), 80);
    // 83 headings less the 80 that are kept leaves 3 counted as hidden.
    EXPECT_EQ(bounded.hiddenSectionCount, 3);
    EXPECT_EQ(bounded.sections.last().heading, "H80");
    // The last section keeps its own line and nothing more: the lines under headings 81 to 83 must
    // not run on into it.
    EXPECT_EQ(bounded.sections.last().blocks.size(), 1);

    // 5,000 characters of paragraphs end in one cut; the next heading starts afresh.
    QString longSection = "# One\n";
    for (int i = 0; i < 10; ++i)
        longSection += QString(500, u'w') + "\n\n";
    // The task lies past the cut, so it makes no block, yet it is still counted below: the budget
    // limits what is kept, not what is counted.
    longSection += "- [ ] past the cut\n# Two\nfresh";
    const Content cut = parse(longSection);
    ASSERT_EQ(cut.sections.size(), 2);
    EXPECT_EQ(std::count(cut.sections[0].blocks.cbegin(), cut.sections[0].blocks.cend(), Block::cut()), 1);
    // The cut is the last block, so nothing may be added to the section after it.
    EXPECT_EQ(cut.sections[0].blocks.last(), Block::cut());
    EXPECT_EQ(cut.sections[0].taskCount, 1);
    EXPECT_EQ(cut.sections[1].blocks, QList<Block>({ Block::paragraph({ text("fresh") }) }));

    // Task counts under headings.
    struct Count {
        QString line;
        int tasks;
        int done;
    };
    // A cancelled task counts as done, and one in progress as open. An unknown mark such as ">", a
    // box without words, and boxes after a number or "+" count as no task.
    for (const Count &c : std::initializer_list<Count> { { "- [x] done", 1, 1 }, { "* [X] done", 1, 1 },
             { "- [-] dropped", 1, 1 }, { "- [ ] open", 1, 0 }, { "- [/] going", 1, 0 }, { "- [>] later", 0, 0 },
             { "- [ ]", 0, 0 }, { "1. [x] numbered", 0, 0 }, { "+ [x] plus", 0, 0 } }) {
        const Content counted = parse("# H\n" + c.line);
        EXPECT_EQ(counted.sections[0].taskCount, c.tasks) << c.line.toStdString();
        EXPECT_EQ(counted.sections[0].doneTaskCount, c.done) << c.line.toStdString();
    }
    // Task counts are kept by section, and a task in the intro doesn't create one.
    EXPECT_TRUE(parse("- [x] in the intro").sections.isEmpty());

    // A rule, and the text after it starts a new paragraph.
    EXPECT_EQ(parse("one\n---\ntwo").intro,
        QList<Block>({ Block::paragraph({ text("one") }), Block::rule(), Block::paragraph({ text("two") }) }));

    // Headings: only "#" … "######", a space, and something after it; folded ones have children.
    const Content headings = parse("#tag line\n####### seven\n #indented\n# \n## Parent\n### Child");
    // The first four lines each break one condition: no space after the mark, seven marks, an
    // indent, and nothing after the space.
    EXPECT_EQ(headings.headings(), QStringList({ "Parent", "Child" }));
    // A heading has children when a deeper one follows under it; the last heading has none.
    EXPECT_TRUE(headings.sections[0].hasChildren);
    EXPECT_FALSE(headings.sections[1].hasChildren);
}

TEST(QHCanvasNoteContent, PlainHeadings)
{
    // Pictures leave their alt text, links their label, and wiki links the label or else the page
    // name. Removing a comment leaves the spaces on both sides, hence the two in "Before  after",
    // while spaces at the ends are trimmed.
    for (const auto &[raw, plain] : std::initializer_list<std::pair<QString, QString>> {
             { "![cat](c.png) and **bold**", "cat and bold" },
             { "[[Page|the page]] and [[Other]]", "the page and Other" },
             { "[site](https://x.org) `code` ~~old~~ ==new== __u__", "site code old new u" },
             { "Before <!-- gone --> after ", "Before  after" },
             { "<!-- only -->", "" },
         })
        EXPECT_EQ(Content::plainHeading(raw), plain) << raw.toStdString();
}

TEST(QHCanvasNoteContent, LinesReadIntoKindsAndRuns)
{
    using LK = Content::LineKind;
    struct Case {
        QString line;
        LK kind;
        QHCanvasRuns runs;
    };
    // Brackets without an address stay plain text. A line of nothing but tags is skipped although
    // its runs are read, but the same tag after "- " makes a bullet. The "[!NOTE]" of a quote
    // becomes a bold run without its brackets.
    for (const Case &c : std::initializer_list<Case> {
             { "plain **bold** text", LK::paragraph,
                 { text("plain "), Inline("bold", Kind::text, true), text(" text") } },
             { "a *b* ~~c~~ ==d==", LK::paragraph,
                 { text("a "), Inline("b", Kind::text, false, true), text(" "), Inline("c", Kind::text, false, false, true),
                     text(" "), Inline("d", Kind::text, false, false, false, true) } },
             { "[site](https://x.org) and [note]", LK::paragraph,
                 { Inline("site", Kind::link), text(" and [note]") } },
             { "[[Page|the page]] [[Page]]", LK::paragraph,
                 { Inline("the page", Kind::wikiLink, false, false, false, false, "Page"), text(" "),
                     Inline("Page", Kind::wikiLink, false, false, false, false, "Page") } },
             { "#work #area/home", LK::skip, { Inline("work", Kind::tag), text(" "), Inline("area/home", Kind::tag) } },
             { "- #work", LK::bullet, { Inline("work", Kind::tag) } },
             { "- [x] done `it`", LK::task, { text("done "), Inline("it", Kind::code) } },
             { "3. third", LK::number, { text("third") } },
             { "> [!NOTE] Keep", LK::quote, { Inline("NOTE", Kind::text, true), text(" Keep") } },
             { "", LK::skip, {} },
         }) {
        const Content::LineReading reading = Content::readLine(c.line);
        EXPECT_EQ(reading.kind, c.kind) << c.line.toStdString();
        // A skipped line that lists no runs here is checked for its kind alone.
        if (c.kind != LK::skip || !c.runs.isEmpty()) {
            EXPECT_EQ(reading.runs, c.runs) << c.line.toStdString();
        }
    }
    EXPECT_EQ(Content::readLine("3. third").number, 3);
    EXPECT_EQ(Content::readLine("- [/] going").state, QHCanvasTaskState::inProgress);
    EXPECT_EQ(Content::readLine("- [-] dropped").state, QHCanvasTaskState::cancelled);
    // One tab of indent is one level, so two tabs give level 2.
    EXPECT_EQ(Content::readLine("\t\t- deep").level, 2);

    // Pictures: alone they are picture blocks; among words a placeholder run stays in the text.
    const Content::LineReading alone = Content::readLine("![](photo.png)");
    EXPECT_EQ(alone.kind, LK::picturesOnly);
    // The picture leaves no run behind, so a line of pictures alone adds no empty paragraph.
    EXPECT_TRUE(alone.runs.isEmpty());
    ASSERT_EQ(alone.pictures.size(), 1);
    EXPECT_EQ(alone.pictures[0].reference, "photo.png");
    const Content::LineReading among = Content::readLine("See ![](cat.png)");
    EXPECT_EQ(among.kind, LK::paragraph);
    // With an empty alt text the placeholder reads "Picture". The picture is also listed in
    // pictures, so it can still be shown as a block.
    EXPECT_EQ(among.runs, QHCanvasRuns({ text("See "), Inline("Picture", Kind::meta) }));
    EXPECT_EQ(among.pictures.size(), 1);

    // Lines are read as their first 3,000 characters.
    const Content::LineReading wide = Content::readLine(QString(5000, u'z'));
    ASSERT_EQ(wide.runs.size(), 1);
    // The cut comes before the reading, so the 5,000 letters give one run of 3,000 and no
    // remainder.
    EXPECT_EQ(wide.runs[0].text.size(), 3000);
}
