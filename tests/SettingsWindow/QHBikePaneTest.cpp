// The Bike tab: its sections and captions, one switch per property of the active collection that
// names an outline attribute, and the hidden set each switch writes.

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/SettingsWindow/BikeSettingsView.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/SettingsWindow/QHSettingsPaneFixture.h"

#include <QGroupBox>

namespace {

// Drives the Bike settings pane against a test collection and reads back what it shows and stores.
// The fixture makes its collection active and drops the property cache, so the switches come from
// that collection's own properties. A test adds properties, calls open to build and load the pane,
// then compares one string per section from layout. Clicks are checked through the stored hidden
// list and the posted names. A property added after open appears only once the cache is dropped
// and the pane reloaded.
class Bike : public SettingsPane {
protected:
    Bike()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHPropertySchemaStore::shared().invalidateCache();
    }
    // The id is random, so two names that lead to one attribute are still two separate
    // definitions. The creation date is the same for each property and so cannot explain their
    // order in the pane.
    void addProperty(const QString &name)
    {
        QHPropertyDefinition made;
        made.id = QUuid::createUuid();
        made.name = name;
        made.type = QHPropertyType::text;
        made.createdDate = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        QHPropertySchemaStore::shared().add(made);
    }
    BikeSettingsView *open()
    {
        BikeSettingsView *pane = make<BikeSettingsView>();
        bool loaded = false;
        pane->reload([&] { loaded = true; });
        // The reload reports its end through a callback, so events must run until the flag is set.
        // EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(QHEventWait::until([&] { return loaded; }, 10000));
        pane->show();
        // The condition never holds, so this simply runs events for 50 ms and lets the shown pane
        // settle.
        QHEventWait::until([&] { return false; }, 50);
        return pane;
    }
    // Each section's title and its switches, in order.
    static QStringList layout(QWidget *pane)
    {
        QStringList shown;
        for (QGroupBox *box : pane->findChildren<QGroupBox *>()) {
            // Boxes without a title are left out, so an index into the result counts titled
            // sections only: 0 is Bike, 1 is Quillhive, 2 is Other.
            if (box->title().isEmpty())
                continue;
            QStringList switches;
            for (QCheckBox *toggle : box->findChildren<QCheckBox *>())
                switches.append(toggle->accessibleName());
            shown.append(box->title() + QStringLiteral(": ") + switches.join(QStringLiteral(", ")));
        }
        return shown;
    }
    QStringList stored() const { return defaults.stringListForKey(QHBikeSettings::hiddenBadgesKey).value_or(QStringList { "absent" }); }

    QHTestCollection collection;
    PostedNames posted;
};

} // namespace

TEST_F(Bike, AFreshInstallationShowsEverySwitchOnWithTheCaptions)
{
    BikeSettingsView *pane = open();
    EXPECT_EQ(layout(pane),
        QStringList({ "Bike: Due, Estimate, Flagged, Priority, Status", "Quillhive: Completion date, manuscript-role",
            "Other: Show other attributes" }))
        << "the built-in property maps to an attribute of its own";
    for (QCheckBox *toggle : pane->findChildren<QCheckBox *>())
        EXPECT_TRUE(toggle->isChecked()) << toggle->accessibleName().toStdString();
    for (const QString &caption : { QStringLiteral("Which attributes appear as badges after a row's text. Hiding one "
                                                   "changes only what is DRAWN — the attribute stays in the file."),
             QHBikeSettings::footer(QHBikeSettings::Group::bike), QHBikeSettings::footer(QHBikeSettings::Group::other),
             QStringLiteral("Written by Quillhive when you complete a task — Bike 297 and later record no date of "
                            "their own. Also shows a date from Bike 2.96 and earlier.") })
        EXPECT_TRUE(showsText(pane, caption)) << caption.toStdString();
    EXPECT_TRUE(posted.names.isEmpty());
}

TEST_F(Bike, PropertiesGetSwitchesInNameOrderOneForEachAttribute)
{
    // The names go in unsorted, so the expected order can only come from the pane's own sorting.
    addProperty(QStringLiteral("Review date"));
    addProperty(QStringLiteral("Area"));
    addProperty(QStringLiteral("1st"));
    addProperty(QStringLiteral("Area!"));
    addProperty(QStringLiteral("Q&A <b>"));
    BikeSettingsView *pane = open();
    EXPECT_EQ(layout(pane).value(1),
        QStringLiteral("Quillhive: Completion date, Area, Q&A <b>, Review date, manuscript-role"))
        << "no switch for 1st; Area! shares Area's attribute and shows once";
    const QCheckBox *area = switchNamed(pane, QStringLiteral("Area"));
    ASSERT_TRUE(area);
    // value(1) returns a temporary pair; binding a const reference to its member keeps the whole
    // pair alive to the end of the test.
    const auto &controls = pane->groups().value(1).second;
    ASSERT_GE(controls.size(), 2);
    // Index 0 is the completion date, so the first property's switch is at 1, and its identifier
    // is the lowercased name behind a prefix.
    EXPECT_EQ(controls.at(1).id, QStringLiteral("data-qh-area"));
    // A name shows as it is written: no mnemonic, no markup.
    EXPECT_EQ(switchNamed(pane, QStringLiteral("Q&A <b>"))->text(), QStringLiteral("Q&&A <b>"));

    // Added while the pane stood: the next showing lists it.
    addProperty(QStringLiteral("Budget"));
    // Without this the reload could list the properties cached by the first load and miss Budget.
    QHPropertySchemaStore::shared().invalidateCache();
    bool loaded = false;
    pane->reload([&] { loaded = true; });
    ASSERT_TRUE(QHEventWait::until([&] { return loaded; }, 10000));
    EXPECT_EQ(layout(pane).value(1), QStringLiteral("Quillhive: Completion date, Area, Budget, Q&A <b>, Review date, manuscript-role"));
}

TEST_F(Bike, EachSwitchWritesTheSortedHiddenSetAndPostsOnce)
{
    BikeSettingsView *pane = open();
    QCheckBox *priority = switchNamed(pane, QStringLiteral("Priority"));
    // Switches start on, so the first click hides the badge and puts its identifier in the set;
    // the second takes it out again.
    priority->click();
    EXPECT_EQ(stored(), QStringList({ "data-priority" }));
    EXPECT_EQ(posted.count(qhBikeBadgeVisibilityChanged), 1);
    priority->click();
    EXPECT_EQ(stored(), QStringList()) << "an empty array, not a missing key";
    EXPECT_EQ(posted.count(qhBikeBadgeVisibilityChanged), 2);

    // Status is clicked before Due, yet data-due must come first in the stored list.
    switchNamed(pane, QStringLiteral("Status"))->click();
    switchNamed(pane, QStringLiteral("Due"))->click();
    EXPECT_EQ(stored(), QStringList({ "data-due", "data-status" }));

    // An identifier no switch has stays in the set; a showing reads the set again.
    QHEditorSettings::setHiddenBikeBadges(defaults, { QStringLiteral("data-qh-gone"), QStringLiteral("group.other") });
    pane->hide();
    // The set was replaced behind the pane's back. Due was hidden by a click above but is not in
    // the new set, so it must come back checked.
    pane->show();
    EXPECT_FALSE(switchNamed(pane, QStringLiteral("Show other attributes"))->isChecked());
    EXPECT_TRUE(switchNamed(pane, QStringLiteral("Due"))->isChecked());
    // The write adds to the stored set instead of rebuilding it from the switches, or data-qh-gone
    // would be lost here.
    switchNamed(pane, QStringLiteral("Flagged"))->click();
    EXPECT_EQ(stored(), QStringList({ "data-flagged", "data-qh-gone", "group.other" }));
}
