/*
 * Checks how a text storage gathers edits into rounds and hands them out. An edit, or a batch
 * between beginEditing and endEditing, ends in one round that carries a mask, a range in the
 * edited text and a change in length. The delegate's will hook gets it first, then its did hook,
 * then the layouts. Hooks and Layout write down what they are told and share one log that shows
 * the order, and Fixture wires them to a storage. Further tests cover temporary attributes,
 * enumeration over text that changes meanwhile, and layouts that join and leave.
 */
#include "QHPlatform/QHTextStorage.h"

#include "QHStyledText.h"

#include <gtest/gtest.h>

#include <functional>

using QHStyledText::describe;
using QHStyledText::parse;

namespace {

// One processed round as a delegate hook or a layout saw it.
struct Round {
    // 1 means attributes changed, 2 means characters changed, and 3 means both.
    int mask = 0;
    // Counted in the text as it stands after the edits, so deleting { 2, 3 } gives the empty range
    // { 2, 0 }.
    QHRange range;
    qsizetype changeInLength = 0;
    friend bool operator==(const Round &, const Round &) = default;
};

// Lets gtest print a failed comparison in words; without it the struct would show up as raw bytes.
std::ostream &operator<<(std::ostream &out, const Round &round)
{
    return out << "mask " << round.mask << " at " << round.range.location << "+" << round.range.length << " change "
               << round.changeInLength;
}

class Hooks : public QHTextStorageDelegate {
public:
    using Hook = std::function<void(QHTextStorage &, const Round &)>;

    void willProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange range, qsizetype changeInLength) override
    {
        record("will", willRounds, will, storage, { int(mask), range, changeInLength });
    }
    void didProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange range, qsizetype changeInLength) override
    {
        record("did", didRounds, did, storage, { int(mask), range, changeInLength });
    }
    // Notes the round before running the hook, so edits made by the hook don't show in the entry
    // for that same call. The log pointer is used without a check and must be set before the first
    // edit.
    void record(
        const char *name, std::vector<Round> &rounds, const Hook &hook, QHTextStorage &storage, const Round &round)
    {
        rounds.push_back(round);
        log->append(name);
        if (hook)
            hook(storage, round);
    }

    // Both hooks may stay empty, in which case a call is only recorded.
    Hook will;
    Hook did;
    std::vector<Round> willRounds;
    std::vector<Round> didRounds;
    QStringList *log = nullptr;
};

class Layout : public QHTextStorageLayout {
public:
    explicit Layout(QString name, QStringList *log)
        : name(std::move(name))
        , log(log)
    {
    }
    // Copies the text at the moment of the call, so a test can tell whether the layout ran before
    // or after the edits made by the hooks.
    void processEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange range, qsizetype changeInLength) override
    {
        rounds.push_back({ int(mask), range, changeInLength });
        texts.append(storage.string());
        log->append(name);
    }

    QString name;
    QStringList *log;
    std::vector<Round> rounds;
    QStringList texts;
};

// Builds a storage from bracket notation, where each [text|attributes] is one run and nothing
// after the bar means no attributes.
struct Fixture {
    explicit Fixture(const QString &written)
        : storage(parse(written))
    {
        // Set before any edit can reach the hooks, since record writes through this pointer.
        hooks.log = &log;
        storage.setDelegate(&hooks);
        storage.addLayout(&first);
        storage.addLayout(&second);
    }

    // Declared first so that it is destroyed last: the hooks and both layouts hold its address.
    // The storage likewise outlives the layouts attached to it.
    QStringList log;
    QHTextStorage storage;
    Hooks hooks;
    Layout first { "first", &log };
    Layout second { "second", &log };
};

} // namespace

TEST(QHTextStorage, WillProcessRewriteJoinsTheRoundThatDidProcessAndEveryLayoutSee)
{
    Fixture f("[one\ntwo\nthree\n|]");
    f.hooks.will = [](QHTextStorage &storage, const Round &) {
        // The inserted "X" has moved "two\n" from 4 to 5 by the time the hook runs. Checking the
        // text keeps the rewrite from being applied to anything else.
        if (storage.substring({ 5, 4 }) == "two\n") {
            storage.replaceCharacters({ 5, 4 }, "TWO!!\n");
            // Covers the five characters "TWO!!" without the newline, and adds the attribute bit
            // to a round that so far held only characters.
            storage.addAttribute("heading", 1, { 5, 5 });
        }
    };
    f.storage.replaceCharacters({ 0, 0 }, "X");

    EXPECT_EQ(f.storage.string(), "Xone\nTWO!!\nthree\n");
    // The will hook is told of the plain insertion only, and is not called again for its own
    // rewrite.
    EXPECT_EQ(f.hooks.willRounds, (std::vector<Round> { { 2, { 0, 1 }, 1 } }));
    // The insertion { 0, 1 } and the rewritten line { 5, 6 } join to 0 up to 11. The length grows
    // by 1 for the "X" and by 2 for six characters in place of four, and mask 2 joined with 1
    // gives 3.
    const std::vector<Round> whole { { 3, { 0, 11 }, 3 } };
    EXPECT_EQ(f.hooks.didRounds, whole);
    EXPECT_EQ(f.first.rounds, whole);
    EXPECT_EQ(f.second.rounds, whole);
    EXPECT_EQ(f.log, QStringList({ "will", "did", "first", "second" }));
    EXPECT_EQ(f.first.texts, QStringList { f.storage.string() }) << "layouts see the text after the hooks";
    EXPECT_EQ(f.storage.editedMask(), QHTextStorage::EditedMask()) << "reset once the round is done";
}

TEST(QHTextStorage, RoundsGatherEveryChangeOfABatch)
{
    // The expected round is compared with what the first layout and the will hook saw, and after
    // is the text once the batch is done.
    struct Case {
        const char *name;
        std::function<void(QHTextStorage &)> edit;
        Round round;
        QString after;
    };
    const QString text = "[0123456789abcdef|]";
    const Case cases[] = {
        { "insertion",
            [](auto &s) {
                s.replaceCharacters({ 3, 0 }, "xy");
            },
            { 2, { 3, 2 }, 2 }, "012xy3456789abcdef" },
        { "deletion",
            [](auto &s) {
                s.deleteCharacters({ 2, 3 });
            },
            { 2, { 2, 0 }, -3 }, "0156789abcdef" },
        { "attributes only",
            [](auto &s) {
                s.addAttribute("b", 1, { 1, 4 });
            },
            { 1, { 1, 4 }, 0 }, "0123456789abcdef" },
        { "styled text",
            [](auto &s) {
                // Styled text brings attributes along with its characters, hence mask 3 where a
                // plain string gives 2.
                s.replaceCharacters({ 1, 1 }, parse("[xy|b=1]"));
            },
            { 3, { 1, 2 }, 1 }, "0xy23456789abcdef" },
        { "an insertion before an earlier one moves it",
            [](auto &s) {
                s.replaceCharacters({ 10, 0 }, "x");
                // Pushes the earlier "x" from 10 to 12, so the joined range runs from 2 up to 13,
                // which is { 2, 11 }.
                s.replaceCharacters({ 2, 0 }, "yy");
            },
            { 2, { 2, 11 }, 3 }, "01yy23456789xabcdef" },
        { "a deletion then an insertion in its place",
            [](auto &s) {
                s.deleteCharacters({ 5, 5 });
                // The deletion leaves { 5, 0 } with a change of -5; three new characters make it {
                // 5, 3 } and -2.
                s.replaceCharacters({ 5, 0 }, "abc");
            },
            { 2, { 5, 3 }, -2 }, "01234abcabcdef" },
        { "a deletion inside an insertion",
            [](auto &s) {
                s.replaceCharacters({ 2, 0 }, "abc");
                // Takes one character out of the edited range { 2, 3 }, which shrinks to { 2, 2 }
                // instead of gaining a second piece.
                s.deleteCharacters({ 3, 1 });
            },
            { 2, { 2, 2 }, 2 }, "01ac23456789abcdef" },
        { "attributes, then characters further on",
            [](auto &s) {
                s.setAttributes({}, { 0, 2 });
                // The untouched characters from 2 to 8 fall inside the round too, because a round
                // holds a single range that spans all its changes.
                s.replaceCharacters({ 8, 0 }, "z");
            },
            { 3, { 0, 9 }, 1 }, "01234567z89abcdef" },
        { "a deletion over an earlier change",
            [](auto &s) {
                s.replaceCharacters({ 6, 1 }, "XYZ");
                // The first edit leaves "XYZ" at { 6, 3 } with a change of +2. This one removes
                // "45XY", so only "Z" is left of it, now at 4, and the change is 2 - 4 = -2.
                s.deleteCharacters({ 4, 4 });
            },
            { 2, { 4, 1 }, -2 }, "0123Z789abcdef" },
    };
    for (const Case &c : cases) {
        Fixture f(text);
        f.storage.beginEditing();
        // Batches nest: the second begin means that the first endEditing below must not process
        // anything yet.
        f.storage.beginEditing();
        c.edit(f.storage);
        f.storage.endEditing();
        EXPECT_TRUE(f.first.rounds.empty()) << c.name << ": processed before the outermost batch ended";
        f.storage.endEditing();
        EXPECT_EQ(f.first.rounds, std::vector<Round> { c.round }) << c.name;
        EXPECT_EQ(f.hooks.willRounds, std::vector<Round> { c.round }) << c.name;
        EXPECT_EQ(f.storage.string(), c.after) << c.name;
    }
}

TEST(QHTextStorage, EditsOutsideABatchAreProcessedOneByOne)
{
    Fixture f("[abc|]");
    f.storage.replaceCharacters({ 0, 0 }, "x");
    f.storage.addAttribute("b", 1, { 0, 1 });
    f.storage.replaceCharacters({ 4, 0 }, QString()); // changes nothing
    // The empty replacement at the end of the text adds no third round.
    EXPECT_EQ(f.first.rounds, (std::vector<Round> { { 2, { 0, 1 }, 1 }, { 1, { 0, 1 }, 0 } }));
}

TEST(QHTextStorage, DidProcessAttributeChangesReachTheLayouts)
{
    Fixture f("[first line\nsecond\n|]");
    f.hooks.did = [](QHTextStorage &storage, const Round &round) {
        // Reacts to character changes only, as a spelling checker would, and leaves rounds that
        // hold just attributes alone.
        if (round.mask & QHTextStorage::editedCharacters)
            storage.addAttribute("spell", 1, { 0, 5 });
    };
    f.storage.replaceCharacters({ 11, 0 }, "new ");
    EXPECT_EQ(f.hooks.didRounds, (std::vector<Round> { { 2, { 11, 4 }, 4 } }));
    // The attribute at { 0, 5 } joins the insertion at { 11, 4 }, giving 0 up to 15. The did hook
    // itself ran once, with the range from before its own change.
    EXPECT_EQ(f.first.rounds, (std::vector<Round> { { 3, { 0, 15 }, 4 } }));
    EXPECT_EQ(describe(f.storage.attributedString()), "[first|spell=1][ line\nnew second\n|]");
}

TEST(QHTextStorage, TemporaryAttributesMoveWithTheTextButStayOutOfIt)
{
    Fixture f("[one two three|]");
    QHTemporaryAttributes &marks = f.first.temporaryAttributes();
    marks.addAttribute("misspelled", 1, { 4, 3 });
    f.storage.replaceCharacters({ 0, 0 }, ">> ");
    QHRange found;
    // Asks at 8, inside the moved word, and gets the whole marked stretch back through found.
    EXPECT_EQ(marks.attribute("misspelled", 8, &found, { 0, marks.length() }), 1);
    EXPECT_EQ(found, (QHRange { 7, 3 })) << "moved with the insertion before it";
    f.storage.replaceCharacters({ 8, 0 }, "X");
    EXPECT_EQ(marks.length(), f.storage.length());
    EXPECT_FALSE(marks.attribute("misspelled", 8).isValid()) << "inserted characters start unmarked";
    EXPECT_EQ(marks.attribute("misspelled", 9), 1);
    // The word and the "X" inside it now take up 7 up to 11, so this removes the last marked
    // characters and leaves one unmarked run.
    f.storage.deleteCharacters({ 7, 4 });
    EXPECT_EQ(marks.runCount(), 1) << "deleting the marked word deletes its marks";
    EXPECT_EQ(f.storage.runCount(), 1) << "marks never enter the text's runs";
    EXPECT_EQ(f.second.temporaryAttributes().runCount(), 1) << "each layout has its own";
}

TEST(QHTextStorage, EnumerationGoesOnAfterAChangedStretch)
{
    QHTextStorage storage(parse("[aa|link=1][bbb|][cc|link=2][d|]"));
    QStringList seen;
    // The end of the range is worked out once, as 8, yet "d" is still visited at 9. The
    // enumeration therefore has to carry its position and its end along with the length changes
    // made in the callback.
    storage.enumerateAttribute("link", { 0, storage.length() }, [&](const QVariant &value, QHRange range, bool &) {
        seen.append(QStringLiteral("%1+%2").arg(range.location).arg(range.length));
        if (value.isValid())
            storage.replaceCharacters(range, "[" + value.toString() + "]");
    });
    // Replacing "aa" with "[1]" adds one character, so "bbb" is met at 3 instead of 2; "[2]" adds
    // another, which puts "d" at 9.
    EXPECT_EQ(seen, QStringList({ "0+2", "3+3", "6+2", "9+1" }));
    EXPECT_EQ(storage.string(), "[1]bbb[2]d");
}

TEST(QHTextStorage, LayoutsComeAndGo)
{
    QStringList log;
    QHTextStorage storage(QHMutableAttributedString(QStringLiteral("abc")));
    Layout kept("kept", &log);
    storage.addLayout(&kept);
    {
        Layout passing("passing", &log);
        storage.addLayout(&passing);
        // Adding the same layout twice must not list it twice, or it would hear each round two
        // times.
        storage.addLayout(&passing);
        EXPECT_EQ(storage.layouts().size(), 2U);
    }
    EXPECT_EQ(storage.layouts().size(), 1U) << "a destroyed layout leaves its storage";
    storage.replaceCharacters({ 0, 1 }, "x");
    EXPECT_EQ(log, QStringList { "kept" });
    QHTextStorage other;
    // Joining another storage takes the layout off the first one without a call to remove it.
    other.addLayout(&kept);
    EXPECT_TRUE(storage.layouts().empty()) << "a layout shows one storage at a time";
    EXPECT_EQ(kept.textStorage(), &other);
}
