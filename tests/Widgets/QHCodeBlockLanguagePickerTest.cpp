// The code block language picker: narrowing by typing, choosing, cancelling with the typed text,
// the keys of its field and the matcher with aliases.

#include "Quillhive/Widgets/QHCodeBlockLanguagePicker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Picked {
    QStringList selected;
    QStringList cancelled;
};

// Opens a picker over a real window and records what its two callbacks receive. The callbacks
// capture this, so the object must stay where it was built, and they may already run during
// construction when an initial query settles the choice.
struct PickerWindow {
    explicit PickerWindow(const QString &initialQuery = {})
    {
        window.resize(400, 300);
        window.show();
        picker = new QHCodeBlockLanguagePicker([this](const QString &id) { picked.selected << id; },
            [this](const QString &query) { picked.cancelled << query; }, initialQuery, &window);
        picker->open(QRect(10, 10, 40, 16), &window);
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto &language : picker->filtered())
            list << language.name;
        return list;
    }
    // Sends one key press per character, so the filter runs after each letter and the picker may
    // choose or cancel before the whole text is typed.
    void type(const QString &text) { QTest::keyClicks(picker->searchField(), text); }

    QWidget window;
    Picked picked;
    QHCodeBlockLanguagePicker *picker = nullptr;
};

} // namespace

TEST(QHCodeBlockLanguagePicker, MatchesUseNamesIdentifiersAndAliases)
{
    const auto identifiers = [](const QString &query) {
        QStringList list;
        for (const auto &language : QHCodeBlockLanguagePicker::matches(query))
            list << language.identifier;
        return list;
    };
    EXPECT_EQ(QHCodeBlockLanguagePicker::languages().size(), 32);
    // The identifier plaintext does not contain txt, so this hit has to come from an alias.
    EXPECT_EQ(identifiers(QStringLiteral("txt")), QStringList { QStringLiteral("plaintext") });
    // Rust also contains a t but is missing here: the query is compared with the start of a name,
    // identifier or alias, not with any place inside it.
    EXPECT_EQ(identifiers(QStringLiteral("t")), (QStringList { QStringLiteral("plaintext"), QStringLiteral("typescript") }));
    EXPECT_EQ(identifiers(QStringLiteral("RU")), (QStringList { QStringLiteral("ruby"), QStringLiteral("rust") }));
    EXPECT_EQ(identifiers(QString()).size(), 32);
}

TEST(QHCodeBlockLanguagePicker, TypingNarrowsChoosesOnOneMatchAndCancelsOnNone)
{
    PickerWindow w;
    EXPECT_EQ(QHCodeBlockLanguagePicker::active(), w.picker);
    w.type(QStringLiteral("ru"));
    EXPECT_EQ(w.names(), (QStringList { QStringLiteral("Ruby"), QStringLiteral("Rust") }));
    EXPECT_EQ(w.picker->list()->currentRow(), 0);
    // The field now holds rub, which leaves Ruby alone, so it is chosen without Return.
    w.type(QStringLiteral("b"));
    EXPECT_EQ(w.picked.selected, QStringList { QStringLiteral("ruby") });
    EXPECT_FALSE(w.picker->isVisible());
    EXPECT_EQ(QHCodeBlockLanguagePicker::active(), nullptr);

    // The cancel callback receives the text exactly as typed: the second case keeps its leading
    // space.
    const std::pair<QString, QStringList> cancels[] = {
        { QStringLiteral("z"), { QStringLiteral("z") } },
        { QStringLiteral(" z"), { QStringLiteral(" z") } },
        { QStringLiteral("txt"), { QStringLiteral("txt") } },
    };
    for (const auto &[typed, expected] : cancels) {
        PickerWindow c;
        // Applied in one step, because typing txt key by key would already choose TypeScript at
        // the first t. The picker filters more narrowly than matches(), which does find plaintext
        // for txt.
        c.picker->applyFilter(typed);
        EXPECT_EQ(c.picked.cancelled, expected) << typed.toStdString();
        EXPECT_TRUE(c.picked.selected.isEmpty());
    }
    for (const QString &letter : { QStringLiteral("x"), QStringLiteral("h") }) {
        PickerWindow one;
        one.type(letter);
        EXPECT_EQ(one.picked.selected, QStringList { QStringLiteral("xml") });
    }
    PickerWindow spaces;
    // Blanks count as an empty query: the full list stays and neither callback runs.
    spaces.type(QStringLiteral("  "));
    EXPECT_EQ(spaces.names().size(), 32);
    EXPECT_TRUE(spaces.picked.selected.isEmpty() && spaces.picked.cancelled.isEmpty());
}

TEST(QHCodeBlockLanguagePicker, KeysMoveWithinTheListReturnChoosesEscapeCloses)
{
    PickerWindow w;
    QTest::keyClick(w.picker->searchField(), Qt::Key_Up);
    EXPECT_EQ(w.picker->list()->currentRow(), 0);
    // The letter has to leave several languages, since a single match would be chosen at once.
    w.type(QStringLiteral("c"));
    const int last = int(w.picker->filtered().size()) - 1;
    // Goes past the end on purpose: from row 0, last presses reach the final row and the three
    // extra ones must neither wrap nor move off it.
    for (int i = 0; i < last + 3; ++i)
        QTest::keyClick(w.picker->searchField(), Qt::Key_Down);
    EXPECT_EQ(w.picker->list()->currentRow(), last);
    QTest::keyClick(w.picker->searchField(), Qt::Key_Return);
    // Read after the choice has closed the picker, so closing must not destroy the object or its
    // filtered list at once.
    EXPECT_EQ(w.picked.selected, QStringList { w.picker->filtered().at(last).identifier });

    PickerWindow escaped;
    QTest::keyClick(escaped.picker->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(escaped.picker->isVisible());
    EXPECT_TRUE(escaped.picked.selected.isEmpty() && escaped.picked.cancelled.isEmpty());
}

TEST(QHCodeBlockLanguagePicker, TheInitialQueryAppliesWhenShown)
{
    PickerWindow w(QStringLiteral("t"));
    EXPECT_EQ(w.picked.selected, QStringList { QStringLiteral("typescript") });
}
