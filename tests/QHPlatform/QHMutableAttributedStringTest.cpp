/*
 * Checks an editable styled text, whose characters are divided into runs with attributes, against
 * expected results written out by hand or against a plain QString given the same edits. The table
 * tests parse a short bracketed notation, apply one edit and compare the description of the
 * result, which shows text and attributes together. The random tests build texts long enough to be
 * kept in several pieces and use fixed seeds, so a failure comes back on the next run. Reading,
 * searching and enumerating by attribute are checked on one small text of four runs.
 */
#include "QHPlatform/QHMutableAttributedString.h"

#include "QHStyledText.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QUrl>

#include <functional>

using QHStyledText::describe;
using QHStyledText::parse;

namespace {

// Both before and after use the notation "[text|name=value,...]", one bracket for a run. "[ef|]"
// is text without attributes, and an empty string is an empty text.
struct Edit {
    const char *name;
    QString before;
    std::function<void(QHMutableAttributedString &)> apply;
    QString after;
};

// Each edit gets a freshly parsed text, so the cases do not depend on one another or on their
// order.
void expectEdits(const std::vector<Edit> &edits)
{
    for (const Edit &edit : edits) {
        QHMutableAttributedString text = parse(edit.before);
        edit.apply(text);
        EXPECT_EQ(describe(text), edit.after) << edit.name;
    }
}

QVariantMap attributes(const char *written)
{
    return QHStyledText::attributes(QString::fromLatin1(written));
}

} // namespace

TEST(QHMutableAttributedString, AppendedRunsAreCutOutAgain)
{
    QHMutableAttributedString text;
    text.append(QHAttributedString(QStringLiteral("ab\n"), { { QStringLiteral("k"), 1 } }));
    text.append(QHAttributedString(QStringLiteral("cd\n"), { { QStringLiteral("k"), 2 } }));
    // The two values of "k" differ, so the appended texts must stay two runs. The count is
    // asserted because the next line reads the second run.
    ASSERT_EQ(text.runs().size(), 2);
    EXPECT_EQ(text.runs()[1].range, (QHRange { 3, 3 }));
    const auto second = text.attributedSubstring({ 3, 2 });
    EXPECT_EQ(second.string(), QStringLiteral("cd"));
    ASSERT_EQ(second.runs().size(), 1);
    // Runs of a substring count from its own start: the run at 3 in the whole text is at 0 here.
    EXPECT_EQ(second.runs()[0].range, (QHRange { 0, 2 }));
    EXPECT_EQ(second.toAttributedString().runs()[0].attributes.value(QStringLiteral("k")).toInt(), 2);
    // Characters 2 and 3 are the line break of the first run and the "c" of the second, so even
    // this short cut has two runs.
    EXPECT_EQ(text.attributedSubstring({ 2, 2 }).runs().size(), 2);
}

TEST(QHMutableAttributedString, SetAttributesReplacesAllWhileAddAndRemoveChangeOne)
{
    const QString plain = QStringLiteral("[abcdef|b=1,i=1]");
    // The borders lie at 2 and 4. A range of { 1, 4 } therefore takes half of the first run, the
    // whole second and half of the third.
    const QString three = QStringLiteral("[ab|b=1][cd|i=1][ef|]");
    expectEdits({
        { "set replaces every attribute", plain,
            [](auto &t) {
                t.setAttributes(attributes("u=1"), { 2, 2 });
            },
            "[ab|b=1,i=1][cd|u=1][ef|b=1,i=1]" },
        { "add keeps the others", plain,
            [](auto &t) {
                t.addAttributes(attributes("u=1"), { 2, 2 });
            },
            "[ab|b=1,i=1][cd|b=1,i=1,u=1][ef|b=1,i=1]" },
        { "add of a present name changes its value", plain,
            [](auto &t) {
                t.addAttribute("b", 2, { 2, 2 });
            },
            "[ab|b=1,i=1][cd|b=2,i=1][ef|b=1,i=1]" },
        { "remove takes one name", plain,
            [](auto &t) {
                t.removeAttribute("i", { 2, 2 });
            },
            "[ab|b=1,i=1][cd|b=1][ef|b=1,i=1]" },
        { "set to what is there changes nothing", plain,
            [](auto &t) {
                // The range would cut the run at 2 and 4, but the three parts stay equal, so a
                // single run has to come out.
                t.setAttributes(attributes("b=1,i=1"), { 2, 2 });
            },
            plain },
        { "remove of an absent name changes nothing", plain,
            [](auto &t) {
                t.removeAttribute("x", { 0, 6 });
            },
            plain },
        { "set to nothing clears all", plain,
            [](auto &t) {
                t.setAttributes({}, { 0, 6 });
            },
            "[abcdef|]" },
        { "an invalid value removes", plain,
            [](auto &t) {
                // An invalid QVariant stands for no value. The name goes from the first three
                // characters, and "i" stays on them.
                t.addAttribute("b", QVariant(), { 0, 3 });
            },
            "[abc|i=1][def|b=1,i=1]" },
        { "add over several runs cuts the outer ones", three,
            [](auto &t) {
                // The range ends inside "ab" and "ef", so these are cut at 1 and 5, while "cd"
                // lies wholly inside. Each part keeps what it had and gains "u".
                t.addAttribute("u", 1, { 1, 4 });
            },
            "[a|b=1][b|b=1,u=1][cd|i=1,u=1][e|u=1][f|]" },
        { "set over several runs makes one", three,
            [](auto &t) {
                t.setAttributes(attributes("u=1"), { 1, 4 });
            },
            "[a|b=1][bcde|u=1][f|]" },
        { "runs that become equal join", three,
            [](auto &t) {
                // The range covers "cd" and "ef". Once both carry b=1 they equal each other and
                // also "ab" before the range, so joining must look past the edge of the range.
                t.setAttributes(attributes("b=1"), { 2, 4 });
            },
            "[abcdef|b=1]" },
        { "add then remove gives the runs back", three,
            [](auto &t) {
                // The first call cuts runs at 1 and 5. After the second the cut parts are equal
                // again and must join, or five runs would be left instead of three.
                t.addAttribute("u", 1, { 1, 4 });
                t.removeAttribute("u", { 0, 6 });
            },
            three },
        { "an empty range changes nothing", three,
            [](auto &t) {
                // Position 3 is inside "cd". An empty range must neither clear anything nor leave
                // a cut there.
                t.setAttributes({}, { 3, 0 });
            },
            three },
    });
}

TEST(QHMutableAttributedString, EditsAtRunEdgesTakeTheirNeighboursAttributes)
{
    const QString two = QStringLiteral("[ab|b=1][cd|i=1]");
    expectEdits({
        { "at the start, the one after", two,
            [](auto &t) {
                // Nothing stands before position 0, so the first run lends its attributes.
                t.replaceCharacters({ 0, 0 }, "X");
            },
            "[Xab|b=1][cd|i=1]" },
        { "at a run's end, the one before", two,
            [](auto &t) {
                // Both runs touch position 2. The character before the insertion decides, so X
                // gets b=1 and not i=1.
                t.replaceCharacters({ 2, 0 }, "X");
            },
            "[abX|b=1][cd|i=1]" },
        { "at the end, the last", two,
            [](auto &t) {
                t.replaceCharacters({ 4, 0 }, "X");
            },
            "[ab|b=1][cdX|i=1]" },
        { "a replacement, the first replaced", two,
            [](auto &t) {
                // With a range that is not empty the first replaced character decides, here "c" at
                // 2. The "b" before it has no say, unlike in an insertion at the same place.
                t.replaceCharacters({ 2, 1 }, "XY");
            },
            "[ab|b=1][XYd|i=1]" },
        { "across runs, the first replaced", two,
            [](auto &t) {
                // The range takes "b" and "c" from different runs. "b" comes first, so X gets b=1.
                t.replaceCharacters({ 1, 2 }, "X");
            },
            "[aX|b=1][d|i=1]" },
        { "deletion across runs", two,
            [](auto &t) {
                t.deleteCharacters({ 1, 2 });
            },
            "[a|b=1][d|i=1]" },
        { "deletion of a whole run", two,
            [](auto &t) {
                t.deleteCharacters({ 0, 2 });
            },
            "[cd|i=1]" },
        { "deletion of everything", two,
            [](auto &t) {
                t.deleteCharacters({ 0, 4 });
            },
            "" },
        { "deletion joins equal neighbours", "[ab|b=1][cd|i=1][ef|b=1]",
            [](auto &t) {
                // Once "cd" is gone, "ab" and "ef" meet with equal attributes and become one run.
                t.deleteCharacters({ 2, 2 });
            },
            "[abef|b=1]" },
        { "styled text joins an equal neighbour", two,
            [](auto &t) {
                t.replaceCharacters({ 2, 0 }, parse("[X|b=1]"));
            },
            "[abX|b=1][cd|i=1]" },
        { "styled text keeps its own attributes", two,
            [](auto &t) {
                t.replaceCharacters({ 2, 0 }, parse("[X|u=1]"));
            },
            "[ab|b=1][X|u=1][cd|i=1]" },
        { "styled replacement across runs", two,
            [](auto &t) {
                // Y brings its own i=1, which equals that of the remaining "d", so the two join.
                // The replaced "b" lends it nothing.
                t.replaceCharacters({ 1, 2 }, parse("[Y|i=1]"));
            },
            "[a|b=1][Yd|i=1]" },
        { "plain text into an empty string", "",
            [](auto &t) {
                t.replaceCharacters({ 0, 0 }, "X");
            },
            "[X|]" },
        { "a string into itself", two,
            [](auto &t) {
                // The text is both source and target, so the insertion must use its content from
                // before the edit: "a", then "abcd", then "bcd", eight characters in all.
                t.replaceCharacters({ 1, 0 }, t);
            },
            "[aab|b=1][cd|i=1][b|b=1][cd|i=1]" },
    });
}

// Styled text kept whole goes in as the same text made editable first would: runs apart leave
// their gaps unstyled, runs that overlap are laid over one another, and runs past the end are cut.
TEST(QHMutableAttributedString, StyledTextKeptWholeGoesInAsItsEditableFormWould)
{
    const QVariantMap bold = attributes("b=1");
    const QVariantMap italic = attributes("i=1");
    using Run = QHAttributedString::Run;
    const QString longText = QString(3000, u'x') + u'\n';
    struct Case {
        const char *name;
        QHRange range;
        QHAttributedString inserted;
        QString after;
    };
    // In the first case Y lies between the runs and stays bare, while X and Z join their
    // neighbours. In the second the later run replaces the earlier one where they overlap, so Y
    // has i=1 without b=1. In the third the run { 1, 5 } on two characters is cut to { 1, 1 }.
    const std::vector<Case> cases {
        { "runs in order, a gap between", { 2, 0 },
            QHAttributedString(QStringLiteral("XYZ"), QList<Run> { { { 0, 1 }, bold }, { { 2, 1 }, italic } }),
            "[abX|b=1][Y|][Zcd|i=1]" },
        { "overlapping runs", { 1, 2 },
            QHAttributedString(QStringLiteral("XYZ"), QList<Run> { { { 0, 3 }, bold }, { { 1, 1 }, italic } }),
            "[aX|b=1][Y|i=1][Z|b=1][d|i=1]" },
        { "a run past the end", { 4, 0 }, QHAttributedString(QStringLiteral("XY"), QList<Run> { { { 1, 5 }, italic } }),
            "[ab|b=1][cd|i=1][X|][Y|i=1]" },
        { "nothing in place of a range", { 1, 2 }, QHAttributedString(), "[a|b=1][d|i=1]" },
        { "a text of several pieces", { 0, 4 }, QHAttributedString(longText, bold), "[" + longText + "|b=1]" },
    };
    for (const Case &c : cases) {
        QHMutableAttributedString whole = parse(QStringLiteral("[ab|b=1][cd|i=1]"));
        QHMutableAttributedString editable = whole;
        whole.replaceCharacters(c.range, c.inserted);
        // The same styled text, made editable before it goes in. Both texts start equal and get
        // the same range, so a difference can come only from the form of the insertion.
        editable.replaceCharacters(c.range, QHMutableAttributedString(c.inserted));
        EXPECT_EQ(describe(whole), describe(editable)) << c.name;
        // The line above would also pass if both forms went wrong in the same way, so the result
        // is compared with the written one too.
        EXPECT_EQ(describe(whole), c.after) << c.name;
        EXPECT_EQ(whole.string(), editable.string()) << c.name;
    }
}

// A styled text handed over to be used up gives the text a copy of it would, joined to its
// neighbours where their attributes or pieces meet, and is left empty.
TEST(QHMutableAttributedString, StyledTextMovedInGoesInAsACopyWould)
{
    const QString longText = QString(3000, u'x') + u'\n';
    struct Case {
        const char *name;
        QString before;
        QHRange range;
        QString inserted;
        QString after;
    };
    const std::vector<Case> cases {
        { "between runs it joins", "[ab|b=1][cd|i=1]", { 2, 0 }, "[X|b=1][Y|i=1]", "[abX|b=1][Ycd|i=1]" },
        { "over a range", "[ab|b=1][cd|i=1]", { 1, 2 }, "[XY|]", "[a|b=1][XY|][d|i=1]" },
        { "at the start", "[ab|b=1]", { 0, 0 }, "[X|b=1]", "[Xab|b=1]" },
        { "at the end", "[ab|b=1]", { 2, 0 }, "[X|i=1]", "[ab|b=1][X|i=1]" },
        { "into nothing", "", { 0, 0 }, "[XY|i=1]", "[XY|i=1]" },
        { "nothing in place of a range", "[ab|b=1][cd|i=1]", { 1, 2 }, "", "[a|b=1][d|i=1]" },
        { "several pieces", "[ab|b=1]", { 1, 0 }, "[" + longText + "|i=1]", "[a|b=1][" + longText + "|i=1][b|b=1]" },
    };
    for (const Case &c : cases) {
        QHMutableAttributedString copied = parse(c.before);
        // Taken before any edit, so both texts start from the same state.
        QHMutableAttributedString moved = copied;
        QHMutableAttributedString inserted = parse(c.inserted);
        // Passed as const, the inserted text stays whole for the move on the next line. In the
        // opposite order the copy would be made from a text already emptied.
        copied.replaceCharacters(c.range, std::as_const(inserted));
        moved.replaceCharacters(c.range, std::move(inserted));
        EXPECT_EQ(describe(moved), c.after) << c.name;
        EXPECT_EQ(describe(moved), describe(copied)) << c.name;
        EXPECT_EQ(moved.string(), copied.string()) << c.name;
        // An ordinary moved-from object may hold anything valid. This one must be empty, by its
        // length and by its characters.
        EXPECT_EQ(inserted.length(), 0) << c.name;
        EXPECT_EQ(inserted.string(), QString()) << c.name;
    }
    // Into itself it goes as a copy.
    QHMutableAttributedString text = parse(QStringLiteral("[ab|b=1][cd|i=1]"));
    // Source and target are one object, so using up the source would destroy the text being
    // edited. It must grow to eight characters and not end up empty.
    text.replaceCharacters({ 1, 0 }, std::move(text));
    EXPECT_EQ(describe(text), QStringLiteral("[aab|b=1][cd|i=1][b|b=1][cd|i=1]"));
}

// The reader gives the characters of any stretch of a text kept in many pieces, read in text
// order, backwards or at random, as the whole string would.
TEST(QHMutableAttributedString, TheCharacterReaderReadsStretchesAcrossPieces)
{
    QRandomGenerator random(11);
    QHMutableAttributedString text;
    QString model;
    // Uneven pieces: long insertions cut into kilobytes, then short edits among them.
    for (int step = 0; step < 60; ++step) {
        // The upper bound is exclusive, so the added 1 allows an insertion at the very end. It
        // also gives 0 for the empty text of the first step.
        const qsizetype at = random.bounded(int(model.size() + 1));
        // The first ten insertions have 1 to 3000 characters, the later ones 1 to 40. The letter
        // changes with the step, so characters read from the wrong place are likely to show.
        QString inserted(random.bounded(step < 10 ? 3000 : 40) + 1, QChar(u'a' + step % 26));
        text.replaceCharacters({ at, 0 }, inserted);
        model.insert(at, inserted);
    }
    ASSERT_GT(model.size(), 4000);
    // Made after the last edit and shared by all checks below, so whatever it keeps from one read
    // is there at the next, whether that lies ahead, behind or far away.
    QHMutableAttributedString::CharacterReader reader(text);
    const auto check = [&](QHRange range) {
        const QString expected = model.mid(range.location, range.length);
        EXPECT_EQ(reader.read(range), expected) << range.location << " " << range.length;
        EXPECT_TRUE(reader.matches(range, expected));
        if (!expected.isEmpty()) {
            QString other = expected;
            // The insertions hold only the letters a to z, so "#" is sure to differ. Being the
            // last character, it is found only if the comparison goes through to the end of the
            // stretch.
            other[other.size() - 1] = u'#';
            EXPECT_FALSE(reader.matches(range, other));
        }
        // Text that begins with the right characters but is one longer must not match. For an
        // empty stretch this is the only check that expects a refusal.
        EXPECT_FALSE(reader.matches(range, expected + u'x'));
    };
    // Steps of 97 with stretches of up to 1500 make neighbouring reads overlap: 0 to 1499, then 97
    // to 1596. Near the end the stretch is cut to what is left.
    for (qsizetype at = 0; at < model.size(); at += 97)
        check({ at, std::min<qsizetype>(1500, model.size() - at) });
    for (qsizetype at = model.size(); at > 0; at -= 331)
        check({ at - 1, 1 });
    for (int k = 0; k < 200; ++k) {
        const qsizetype at = random.bounded(int(model.size()));
        // The position is below the size, so at least one character is left and the length runs
        // from 1 to exactly that rest.
        check({ at, random.bounded(int(model.size() - at)) + 1 });
    }
    // An empty range at the end of the text is a valid one to read.
    check({ model.size(), 0 });
}

TEST(QHMutableAttributedString, LongestEffectiveRangeSpansRunsWithTheSameValue)
{
    const QHMutableAttributedString text = parse("[ab|b=1][cd|b=1,i=1][ef|i=1][gh|]");
    const QHRange whole { 0, text.length() };
    struct Case {
        const char *name;
        qsizetype index;
        QHRange limit;
        QVariant value;
        QHRange longest;
    };
    // The longest range goes on over run borders while the one asked value stays the same, and a
    // missing value counts as a value too: "b" is absent from 4 to 7, over two runs. The limit
    // cuts the result: "i" covers 2 to 5, and the limit { 3, 5 } leaves { 3, 3 }.
    const Case cases[] = {
        { "b", 0, whole, 1, { 0, 4 } },
        { "b", 3, whole, 1, { 0, 4 } },
        { "b", 5, whole, QVariant(), { 4, 4 } },
        { "i", 3, whole, 1, { 2, 4 } },
        { "i", 7, whole, QVariant(), { 6, 2 } },
        { "i", 0, whole, QVariant(), { 0, 2 } },
        { "b", 1, { 1, 2 }, 1, { 1, 2 } },
        { "i", 4, { 3, 5 }, 1, { 3, 3 } },
    };
    for (const Case &c : cases) {
        QHRange longest;
        EXPECT_EQ(text.attribute(c.name, c.index, &longest, c.limit), c.value) << c.name << " at " << c.index;
        EXPECT_EQ(longest, c.longest) << c.name << " at " << c.index;
    }
    QHRange effective;
    // Without a limit only the run around the index is reported. The same value goes on to 4, yet
    // the range ends at 2.
    EXPECT_EQ(text.attribute("b", 0, &effective), 1);
    EXPECT_EQ(effective, (QHRange { 0, 2 })) << "the effective range is the run";
    EXPECT_EQ(describe(text.attributes(3, &effective, whole)), "b=1,i=1");
    EXPECT_EQ(effective, (QHRange { 2, 2 }));
    // The length is not the index of a character, so there are no attributes and the range is set
    // to the one for nothing found.
    EXPECT_TRUE(text.attributes(text.length(), &effective).isEmpty());
    EXPECT_EQ(effective, QHNotFoundRange);
}

TEST(QHMutableAttributedString, EnumerationGoesBothWaysAndStops)
{
    const QHMutableAttributedString text = parse("[ab|b=1][cd|b=1,i=1][ef|i=1][gh|]");
    // Writes each visit as value@location+length, with nothing before the @ where the attribute is
    // absent. A stopAfter of 0 never stops, because the count is at least 1 once a visit is noted.
    const auto values = [&](QHRange range, QHEnumerationOrder order, int stopAfter) {
        QStringList seen;
        text.enumerateAttribute(
            "b", range,
            [&](const QVariant &value, QHRange found, bool &stop) {
                seen.append(QStringLiteral("%1@%2+%3").arg(value.toString()).arg(found.location).arg(found.length));
                stop = seen.size() == stopAfter;
            },
            order);
        return seen.join(u' ');
    };
    // The range ends before 7. "b" holds from 1 to 3 over two runs and is absent from 4 to 6, so
    // four runs give two visits, both cut to the range.
    EXPECT_EQ(values({ 1, 6 }, QHEnumerationOrder::forward, 0), "1@1+3 @4+3");
    EXPECT_EQ(values({ 1, 6 }, QHEnumerationOrder::reverse, 0), "@4+3 1@1+3");
    EXPECT_EQ(values({ 0, 8 }, QHEnumerationOrder::forward, 1), "1@0+4");
    // In reverse the stretch at the end comes first, and stopping there leaves the one at the
    // start unvisited.
    EXPECT_EQ(values({ 0, 8 }, QHEnumerationOrder::reverse, 1), "@4+4");
    EXPECT_EQ(values({ 3, 0 }, QHEnumerationOrder::forward, 0), "");

    const auto runs = [&](QHRange range, QHEnumerationOrder order, int stopAfter) {
        QStringList seen;
        text.enumerateAttributes(
            range,
            [&](const QVariantMap &found, QHRange at, bool &stop) {
                seen.append(QStringLiteral("%1@%2+%3").arg(describe(found)).arg(at.location).arg(at.length));
                stop = seen.size() == stopAfter;
            },
            order);
        return seen.join(u' ');
    };
    // Here whole sets of attributes are compared, so the range that gave two visits for "b" alone
    // gives four.
    EXPECT_EQ(runs({ 1, 6 }, QHEnumerationOrder::forward, 0), "b=1@1+1 b=1,i=1@2+2 i=1@4+2 @6+1");
    EXPECT_EQ(runs({ 1, 6 }, QHEnumerationOrder::reverse, 0), "@6+1 i=1@4+2 b=1,i=1@2+2 b=1@1+1");
    EXPECT_EQ(runs({ 1, 6 }, QHEnumerationOrder::reverse, 2), "@6+1 i=1@4+2");
}

TEST(QHMutableAttributedString, ValuesOfAnyTypeTellRunsApart)
{
    QHMutableAttributedString text(QStringLiteral("abcd"));
    text.addAttribute("link", QUrl(QStringLiteral("https://example.org/a")), { 0, 2 });
    text.addAttribute("link", QUrl(QStringLiteral("https://example.org/b")), { 2, 2 });
    EXPECT_EQ(text.runCount(), 2);
    // This QUrl is a new object equal to the one on the first half. The runs can join only if
    // values are compared by content.
    text.addAttribute("link", QUrl(QStringLiteral("https://example.org/a")), { 2, 2 });
    EXPECT_EQ(text.runCount(), 1);
    EXPECT_EQ(text.attribute("link", 3).toUrl(), QUrl(QStringLiteral("https://example.org/a")));
}

// Texts of hundreds of kilobytes, edited at random with pieces of up to a few thousand
// characters, read back as a plain string would.
TEST(QHMutableAttributedString, LongTextsReadBackAsPlainStrings)
{
    QRandomGenerator random(5);
    QHMutableAttributedString text;
    QString model;
    for (int step = 0; step < 300; ++step) {
        // May equal the size, which makes the edit an insertion at the end.
        const qsizetype from = random.bounded(int(model.size() + 1));
        // At most 2000 characters, and no more than are left after the start. Insertions have up
        // to 3999, so the text grows on the whole.
        const qsizetype length = random.bounded(int(std::min<qsizetype>(model.size() - from, 2000) + 1));
        QString inserted(random.bounded(4000), QChar(u'a' + step % 26));
        if (!inserted.isEmpty())
            inserted[0] = u'\n';
        text.replaceCharacters({ from, length }, inserted);
        // The value differs in each step, so new stretches do not join older ones and the runs
        // pile up along with the pieces. After an empty insertion the range is empty and nothing
        // changes.
        text.addAttribute("step", step, { from, inserted.size() });
        model.replace(from, length, inserted);
        ASSERT_EQ(text.length(), model.size());
        const qsizetype probe = model.isEmpty() ? 0 : random.bounded(int(model.size()));
        if (!model.isEmpty()) {
            ASSERT_EQ(text.characterAt(probe), model.at(probe));
        }
        // The range given to substring has to be cut at the end of the text here, while
        // QString::mid does that by itself.
        ASSERT_EQ(text.substring({ probe, std::min<qsizetype>(5000, model.size() - probe) }), model.mid(probe, 5000));
    }
    EXPECT_EQ(text.string(), model);
    EXPECT_GT(model.size(), 200000);
    // Taken while the text is full. Deleting everything from the original afterwards must leave
    // the characters of the copy alone.
    const QHMutableAttributedString copy = text;
    text.deleteCharacters({ 0, text.length() });
    EXPECT_EQ(copy.string(), model) << "copies are independent";
}

TEST(QHMutableAttributedString, SmallEditsInsideAndAcrossPiecesReadBackAsPlainStrings)
{
    // Short insertions, deletions and replacements land inside one piece, at its edges, and
    // across several, in a text kept in many pieces; each kind of styled replacement too.
    QRandomGenerator random(11);
    QString model;
    // The 400 lines make 8290 characters to start with.
    for (int line = 0; line < 400; ++line)
        model += QStringLiteral("line %1 of the note\n").arg(line);
    QHMutableAttributedString text(model);
    for (int step = 0; step < 3000; ++step) {
        const qsizetype from = random.bounded(int(model.size() + 1));
        // Most steps remove at most 12 characters, which stay within a piece or cross one border.
        // Each 300th may remove up to 600.
        const qsizetype longest = step % 300 == 0 ? 600 : 12;
        const qsizetype length = random.bounded(int(std::min<qsizetype>(model.size() - from, longest) + 1));
        const QString inserted = QString(random.bounded(step % 7 == 0 ? 0 : 20), QChar(u'a' + step % 26));
        // The three forms of replacement take turns on one text: plain characters, a styled text
        // with its own run, and an editable one without attributes. They must change the
        // characters alike, whatever attributes they bring.
        switch (step % 3) {
        case 0:
            text.replaceCharacters({ from, length }, inserted);
            break;
        case 1:
            text.replaceCharacters({ from, length },
                QHAttributedString(inserted,
                    QList<QHAttributedString::Run> {
                        { QHRange { 0, inserted.size() }, QVariantMap { { "step", step } } } }));
            break;
        default:
            text.replaceCharacters({ from, length }, QHMutableAttributedString(inserted));
            break;
        }
        model.replace(from, length, inserted);
        ASSERT_EQ(text.length(), model.size()) << "step " << step;
        const qsizetype probe = model.isEmpty() ? 0 : random.bounded(int(model.size()));
        ASSERT_EQ(text.substring({ probe, std::min<qsizetype>(80, model.size() - probe) }), model.mid(probe, 80))
            << "step " << step;
        if (step % 100 == 0) {
            // Comparing the whole text costs time in proportion to its length, so it is done at
            // each 100th step. In between, the length and a random stretch of up to 80 characters
            // are checked.
            ASSERT_EQ(text.string(), model) << "step " << step;
        }
    }
    EXPECT_EQ(text.string(), model);
    EXPECT_GT(model.size(), 2048) << "the text stayed longer than one piece";
}
