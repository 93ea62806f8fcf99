// A property row edited as the user does it: keys typed into its field, stars, the open button
// and the option picker, with the row's callbacks recorded in the order they come.

#include "Quillhive/PropertiesBlock/QHPropertyRowView.h"

#include "Quillhive/PropertiesBlock/QHPropertyCalendarController.h"
#include "Quillhive/PropertiesBlock/QHPropertyPickerController.h"
#include "Quillhive/PropertiesBlock/QHPropertyValueEditors.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/PropertiesBlock/QHPropertiesBlockTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Type = QHPropertyType;

// Members are destroyed in reverse order of declaration, so the view goes first, while the log and
// the controller slot its callbacks write to are still alive. Keep the view last. Its lambdas hold
// a pointer to this object, so a Row has to stay where it was built.
struct Row {
    Row(const QHPropertyDefinition &definition, const QString &value, bool locked = false)
        : view(QHPropertiesBlockModel::Row { definition.name, definition }, value, locked,
            QHPropertiesBlockStyle::current())
    {
        // The text follows the word and a space, so a cleared value is logged as "commit " with
        // the trailing space, which the expected lists below spell out.
        view.onCommit = [this](const QString &text) { log << QStringLiteral("commit ") + text; };
        view.onFinishTyping = [this] { log << QStringLiteral("finish"); };
        view.onTab
            = [this](bool backwards) { log << (backwards ? QStringLiteral("tab back") : QStringLiteral("tab")); };
        view.onEditorClosed = [this] { log << QStringLiteral("closed"); };
        view.onClosePopover = [this] { log << QStringLiteral("close popover"); };
        // The row hands over a controller and the Row owns it from then on; a second one would
        // delete the first. Nothing is put on screen, which is why the tests call load() on the
        // controller themselves.
        view.onPresent = [this](QWidget *controller, QWidget *, const QRect &) { presented.reset(controller); };
        view.resize(500, 40);
        // Qt reports a child as visible only while its ancestors are shown, so the button checks
        // below depend on this call.
        view.show();
    }
    // Plays one whole edit: start typing, empty the field, enter the text and end with a key.
    // Return is the default end; Escape and Tab give the other ways out.
    void type(const QString &text, Qt::Key end = Qt::Key_Return)
    {
        view.activate();
        view.field->selectAll();
        // The selection is deleted by a key of its own because keyClicks with an empty string
        // presses nothing. Without it, typing "" would leave the old value in place instead of
        // clearing it.
        QTest::keyClick(view.field, Qt::Key_Backspace);
        QTest::keyClicks(view.field, text);
        QTest::keyClick(view.field, end);
    }
    QStringList log;
    std::unique_ptr<QWidget> presented;
    QHPropertyRowView view;
};

// Replaces the beep function shared by all rows with a counter for the life of this object. The
// lambda points at the object, so the destructor must put in a function that does not, or a later
// beep would use a dead pointer.
struct Beeps {
    Beeps()
    {
        QHPropertyRowView::beep() = [this] { ++count; };
    }
    ~Beeps()
    {
        QHPropertyRowView::beep() = [] {};
    }
    int count = 0;
};

// Works like Beeps, but for the function that opens addresses: they are listed as strings and no
// browser or mail program starts.
struct Opened {
    Opened()
    {
        QHPropertyRowView::opener() = [this](const QUrl &url) { urls << url.toString(); };
    }
    ~Opened()
    {
        QHPropertyRowView::opener() = [](const QUrl &) {};
    }
    QStringList urls;
};

} // namespace

// Return always ends with the editor closing and then the finish call. The commit comes before
// both, and is missing when the trimmed text equals the value the row began with.
TEST(RowEditing, TypedValuesAreTrimmedStoredAndCommittedOnceTypingEnds)
{
    // Number reading follows the default locale. In US English the comma groups digits, so "1,234"
    // is 1234; a locale with a decimal comma would read it differently.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Beeps beeps;
    struct Case {
        Type type;
        QString before;
        QString typed;
        QStringList log;
    };
    // Outer spaces go and inner ones stay: "  b c " is committed as "b c". The number is committed
    // in its plain form, without the grouping comma. An emptied text field is a real change and
    // commits the empty string.
    const Case cases[] = {
        { Type::number, QStringLiteral("7"), QStringLiteral("  42  "), { "commit 42", "closed", "finish" } },
        { Type::number, QStringLiteral("7"), QStringLiteral("1,234"), { "commit 1234", "closed", "finish" } },
        { Type::text, QStringLiteral("a"), QStringLiteral("  b c "), { "commit b c", "closed", "finish" } },
        // The same text as before commits nothing, but the editor still closes.
        { Type::text, QStringLiteral("same"), QStringLiteral("same "), { "closed", "finish" } },
        { Type::text, QStringLiteral("a"), QString(), { "commit ", "closed", "finish" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Row row(blockDefinition(QStringLiteral("P"), c.type), c.before);
        row.type(c.typed);
        EXPECT_EQ(row.log, c.log);
        EXPECT_FALSE(row.view.isTyping);
    }
    // One counter spans the whole loop, so a beep from any of the cases would show up here.
    EXPECT_EQ(beeps.count, 0);
}

// The keys are sent one step at a time instead of through Row::type, because the issue has to be
// looked at between the last letter and Return.
TEST(RowEditing, AnUnreadableNumberIsFlaggedWhileTypedThenBeepsAndRestores)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Beeps beeps;
    Row row(blockDefinition(QStringLiteral("Count"), Type::number), QStringLiteral("12345"));
    // At rest the label shows the number grouped for the locale, while the value itself stays
    // 12345.
    EXPECT_EQ(row.view.fieldLabel->text(), QStringLiteral("12,345"));
    row.view.activate();
    // While typing the stored form is edited.
    EXPECT_EQ(row.view.field->text(), QStringLiteral("12345"));
    row.view.field->selectAll();
    // The selection made just before is replaced by the first letter, so the field holds "abc" and
    // nothing of the old number.
    QTest::keyClicks(row.view.field, QStringLiteral("abc"));
    EXPECT_EQ(row.view.issue, QStringLiteral("Not a number"));
    QTest::keyClick(row.view.field, Qt::Key_Return);
    EXPECT_EQ(beeps.count, 1);
    // No commit entry comes first: text that cannot be read as a number never reaches the owner,
    // yet the editor closes in the usual order.
    EXPECT_EQ(row.log, (QStringList { "closed", "finish" }));
    EXPECT_EQ(row.view.value, QStringLiteral("12345"));
    EXPECT_EQ(row.view.fieldLabel->text(), QStringLiteral("12,345"));
    // The hidden side is restored too. The field goes back from "abc" to the grouped display form,
    // and the issue is gone because the old value is a good number.
    EXPECT_EQ(row.view.field->text(), QStringLiteral("12,345"));
    EXPECT_FALSE(row.view.issue.has_value());
}

// Each block checks one way out of the editor. Leaving by Tab calls onTab in place of
// onFinishTyping, so "finish" is absent there.
TEST(RowEditing, EscapeCommitsNothingAndTabCommitsBeforeMoving)
{
    {
        Row row(blockDefinition(QStringLiteral("P"), Type::text), QStringLiteral("old"));
        row.type(QStringLiteral("new"), Qt::Key_Escape);
        EXPECT_EQ(row.log, (QStringList { "closed", "finish" }));
        EXPECT_EQ(row.view.fieldLabel->text(), QStringLiteral("old"));
    }
    {
        Row row(blockDefinition(QStringLiteral("P"), Type::text), QStringLiteral("old"));
        row.type(QStringLiteral("new"), Qt::Key_Tab);
        // The commit has to come before the move, so that the value is stored by the time the
        // owner starts editing another row.
        EXPECT_EQ(row.log, (QStringList { "commit new", "closed", "tab" }));
    }
    {
        Row row(blockDefinition(QStringLiteral("P"), Type::text), QStringLiteral("old"));
        row.view.activate();
        // Nothing was typed, so there is no commit. Shift+Tab arrives in Qt as the separate key
        // Backtab, which the row reports as a backward move.
        QTest::keyClick(row.view.field, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(row.log, (QStringList { "closed", "tab back" }));
    }
    {
        // A required property emptied shows what it breaks.
        Row row(blockDefinition(QStringLiteral("P"), Type::text, {}, true), QStringLiteral("old"));
        row.type(QString());
        // Being required does not block the commit: the empty value is passed on first, and the
        // row then marks it as an issue.
        EXPECT_EQ(row.log.first(), QStringLiteral("commit "));
        EXPECT_EQ(row.view.issue, QStringLiteral("Required"));
        EXPECT_EQ(row.view.issueLabel->text(), QStringLiteral("· Required"));
    }
}

// Rating with the number already set takes the rating away, unless the property is required, when
// nothing is logged. Zero clears an existing rating and does nothing to an empty one.
TEST(RowEditing, StarsSetClearOrKeepARating)
{
    struct Case {
        QString value;
        bool required;
        int n;
        QStringList log;
    };
    const Case cases[] = {
        { QStringLiteral("3"), false, 3, { "commit " } },
        { QStringLiteral("3"), true, 3, {} },
        { QStringLiteral("3"), false, 5, { "commit 5" } },
        { QString(), false, 2, { "commit 2" } },
        { QString(), false, 0, {} },
        { QStringLiteral("1"), false, 0, { "commit " } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.value).arg(c.required).arg(c.n).toStdString());
        Row row(blockDefinition(QStringLiteral("Stars"), Type::rating, {}, c.required), c.value);
        row.view.rate(c.n);
        EXPECT_EQ(row.log, c.log);
    }
    // The third star's cell of a rating of 3 is a click that clears it.
    Row row(blockDefinition(QStringLiteral("Stars"), Type::rating), QStringLiteral("3"));
    QHPropertyStarsView *stars = row.view.stars;
    // Cells are taken as 1.1 heights wide, so the third runs from 2.2 to 3.3 heights and 2.5 * 1.1
    // = 2.75 is its middle. At a height of 20 that is x = 55, between 44 and 66. Changing the cell
    // width in the view means changing this factor.
    QTest::mouseClick(stars, Qt::LeftButton, {}, QPoint(int(2.5 * 1.1 * stars->height()), stars->height() / 2));
    EXPECT_EQ(row.log, QStringList { "commit " });
    // Decrementing from 1 reports 1; nothing above 5.
    Row one(blockDefinition(QStringLiteral("Stars"), Type::rating), QStringLiteral("1"));
    EXPECT_TRUE(one.view.stars->decrement());
    // Going down from one star gives an empty value, not a stored "0".
    EXPECT_EQ(one.log, QStringList { "commit " });
    Row five(blockDefinition(QStringLiteral("Stars"), Type::rating), QStringLiteral("9"));
    // A stored 9 is beyond the scale and is shown as 5, so there is no step left upwards and
    // increment returns false.
    EXPECT_EQ(five.view.stars->rating(), 5);
    EXPECT_FALSE(five.view.stars->increment());
}

TEST(RowEditing, TheOpenButtonOpensOnlyWebMailAndPhoneAddresses)
{
    Opened opened;
    struct Case {
        Type type;
        QString value;
        QString opens;
    };
    // Phone numbers lose their spaces but keep the brackets. A web address without a scheme gets
    // https, and one with http keeps it once trimmed. An empty third value means the click must
    // open nothing.
    const Case cases[] = {
        { Type::phone, QStringLiteral("+1 (555) 010 0000"), QStringLiteral("tel:+1(555)0100000") },
        { Type::url, QStringLiteral("example.com/a"), QStringLiteral("https://example.com/a") },
        { Type::url, QStringLiteral(" http://example.com "), QStringLiteral("http://example.com") },
        { Type::email, QStringLiteral("a@example.com"), QStringLiteral("mailto:a@example.com") },
        { Type::url, QStringLiteral("file:///etc/passwd"), QString() },
        { Type::url, QStringLiteral("smb://server/share"), QString() },
        { Type::url, QStringLiteral("javascript:alert(1)"), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // The recorder outlives the rows of the loop, so what the previous case opened has to be
        // dropped first.
        opened.urls.clear();
        Row row(blockDefinition(QStringLiteral("Link"), c.type), c.value);
        row.view.setHovered(true);
        // The button is there even for addresses that will not open; the scheme is judged when it
        // is clicked.
        EXPECT_TRUE(row.view.openButton->isVisible());
        row.view.openButton->click();
        EXPECT_EQ(opened.urls, c.opens.isEmpty() ? QStringList() : QStringList { c.opens });
    }
    // An empty link has no open button.
    Row empty(blockDefinition(QStringLiteral("Link"), Type::url), QString());
    empty.view.setHovered(true);
    EXPECT_FALSE(empty.view.openButton->isVisible());
}

TEST(RowEditing, AMultiSelectPickKeepsTheFlowFormAndAPickTwiceTakesItOut)
{
    Row row(blockDefinition(QStringLiteral("Tags"), Type::multiSelect,
                { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }),
        QStringLiteral("[a, b]"));
    row.view.activate();
    auto *picker = dynamic_cast<QHPropertyPickerController *>(row.presented.get());
    ASSERT_TRUE(picker);
    // The entries are read after load(), which a popover would normally trigger and this test has
    // to call by hand.
    picker->load();
    EXPECT_EQ(picker->entryTitles(), (QStringList { "a", "b", "c" }));
    // The second pick builds on the first. Index 2 adds c to [a, b], giving [a, b, c]; index 0
    // then finds a already in and removes it, leaving [b, c]. No "close popover" is logged, so
    // several picks can be made in one go.
    picker->take(2);
    picker->take(0);
    EXPECT_EQ(row.log, (QStringList { "commit [a, b, c]", "commit [b, c]" }));
    // Toggling never clears: a multi-select picker has no clear line.
    EXPECT_FALSE(picker->clearTitle.has_value());
}

TEST(RowEditing, ASingleSelectPickerOffersClearOnlyForAnOptionalValue)
{
    const QStringList options { QStringLiteral("Low"), QStringLiteral("High") };
    struct Case {
        bool required;
        QString value;
        bool clear;
    };
    // Clear needs both a value to remove and a property that may be empty, so two of the three
    // cases lack one of the conditions.
    for (const Case &c : { Case { false, QStringLiteral("Low"), true }, Case { true, QStringLiteral("Low"), false },
             Case { false, QString(), false } }) {
        Row row(blockDefinition(QStringLiteral("Priority"), Type::singleSelect, options, c.required), c.value);
        row.view.activate();
        auto *picker = dynamic_cast<QHPropertyPickerController *>(row.presented.get());
        ASSERT_TRUE(picker);
        picker->load();
        EXPECT_EQ(picker->entryTitles().contains(QStringLiteral("Clear")), c.clear);
        // Index 1 is High in all three cases, so the Clear entry, where there is one, must come
        // after the options.
        picker->take(1);
        // A single choice ends the picking: the popover is closed first and the value is committed
        // after it.
        EXPECT_EQ(row.log, (QStringList { "close popover", "commit High" }));
    }
}

TEST(RowEditing, ADateRowOpensItsCalendarWithoutClearWhenRequired)
{
    for (const bool required : { false, true }) {
        Row row(blockDefinition(QStringLiteral("Due"), Type::date, {}, required), QStringLiteral("2024-03-05"));
        row.view.activate();
        auto *calendar = dynamic_cast<QHPropertyCalendarController *>(row.presented.get());
        ASSERT_TRUE(calendar);
        calendar->load();
        EXPECT_EQ(calendar->clearButton() != nullptr, !required);
        EXPECT_EQ(calendar->date().date(), QDate(2024, 3, 5));
        calendar->todayButton()->click();
        // Today's date is committed in ISO form, and the log has no "close popover" entry, so the
        // calendar stays usable for the click on Clear below.
        EXPECT_EQ(row.log, QStringList { QStringLiteral("commit ") + QDate::currentDate().toString(Qt::ISODate) });
        if (!required) {
            calendar->clearButton()->click();
            // mid(1) skips the commit of today. Clearing does close the popover, and does so
            // before the empty commit.
            EXPECT_EQ(row.log.mid(1), (QStringList { "close popover", "commit " }));
        }
    }
}

TEST(RowEditing, ReadOnlyAndLockedRowsShowTheirValueButTakeNoEdit)
{
    QHPropertiesBlockModel::Row kept { QStringLiteral("Notes"), QHPropertiesBlockModel::ReadOnlyReason::keptAsWritten };
    // Built without the Row helper, which needs a property definition; this row has a name and a
    // reason for being read-only instead. No callbacks are recorded here.
    QHPropertyRowView readOnly(kept, QStringLiteral("first\nsecond\nthird"), false, QHPropertiesBlockStyle::current());
    ASSERT_TRUE(readOnly.textValue);
    // A value of three lines is cut to its first in the row.
    EXPECT_EQ(readOnly.textValue->shownText(), QStringLiteral("first"));
    EXPECT_EQ(readOnly.nameLabel->toolTip(), QStringLiteral("Notes"));
    EXPECT_TRUE(readOnly.toolTip().startsWith(QStringLiteral("Text over several lines")));
    EXPECT_FALSE(readOnly.canEdit());

    // "TRUE" counts as checked whatever its case, whereas "yes" further down does not. Hovering a
    // locked row must not bring up its remove button.
    Row locked(blockDefinition(QStringLiteral("Done"), Type::checkbox), QStringLiteral("TRUE"), true);
    EXPECT_TRUE(locked.view.checkbox->isChecked());
    EXPECT_FALSE(locked.view.checkbox->isEnabled());
    locked.view.setHovered(true);
    EXPECT_FALSE(locked.view.removeButton->isVisible());
    Row yes(blockDefinition(QStringLiteral("Done"), Type::checkbox), QStringLiteral("yes"));
    EXPECT_FALSE(yes.view.checkbox->isChecked());
    yes.view.checkbox->click();
    // The click turns the unchecked "yes" into the plain form "true", so the odd value is replaced
    // by the edit and not before.
    EXPECT_EQ(yes.log, QStringList { "commit true" });
    Row lockedText(blockDefinition(QStringLiteral("P"), Type::text), QString(), true);
    EXPECT_EQ(lockedText.view.fieldLabel->text(), QString());
    // On a locked row activate() returns without starting an edit, so no field is opened for
    // typing.
    lockedText.view.activate();
    EXPECT_FALSE(lockedText.view.isTyping);
}

namespace {

// A registry with two fixed names, so the picker's list does not depend on real projects.
// ensureExists does nothing, which keeps a typed name from being added to the list.
class KnownProjects : public QHProjectRegistry {
public:
    void ensureExists(const QSet<QString> &) override { }
    QStringList allKnownNames() override { return { QStringLiteral("Home"), QStringLiteral("Work") }; }
};

} // namespace

TEST(RowEditing, AProjectRowPicksFromTheKnownProjectsOrTakesTheTypedName)
{
    // The registry is shared by the whole process, so the one in place is kept here and put back
    // at the end.
    const std::shared_ptr<QHProjectRegistry> before = QHProjectRegistry::registered();
    QHProjectRegistry::setRegistered(std::make_shared<KnownProjects>());
    Row row(blockDefinition(QStringLiteral("Project"), Type::project), QStringLiteral("Garden"));
    // A project value outside every list is no off-list chip.
    EXPECT_TRUE(row.view.chips->offList.isEmpty());
    row.view.activate();
    // Select rows have their picker as soon as activate() returns. Here the test runs events for
    // up to two seconds until the controller arrives.
    QHEventWait::until([&] { return row.presented != nullptr; }, 2000);
    auto *picker = dynamic_cast<QHPropertyPickerController *>(row.presented.get());
    ASSERT_TRUE(picker);
    picker->load();
    // The known names come first, then the row's own value because the registry lacks it, then
    // Clear.
    EXPECT_EQ(picker->entryTitles(), (QStringList { "Home", "Work", "Garden", "Clear" }));
    EXPECT_FALSE(picker->footer());
    EXPECT_EQ(picker->searchField()->placeholderText(), QStringLiteral("Set the project"));
    const QList<QHPropertyPickerController::Item> &items = picker->items();
    EXPECT_EQ(items[0].symbol, QStringLiteral("folder"));
    EXPECT_FALSE(items[0].asChip);
    // Index 2 is Garden: checked because it is the current value, muted because it is not a known
    // project.
    EXPECT_TRUE(items[2].isChecked && items[2].isMuted);
    picker->searchField()->setText(QStringLiteral("Errands"));
    // No entry matches the text, so the list shrinks to the offer to use it as typed. That puts it
    // at index 0 for the pick below.
    EXPECT_EQ(picker->entryTitles(), QStringList { QStringLiteral("Use “Errands”") });
    picker->take(0);
    EXPECT_EQ(row.log, (QStringList { "close popover", "commit Errands" }));
    QHProjectRegistry::setRegistered(before);
}
