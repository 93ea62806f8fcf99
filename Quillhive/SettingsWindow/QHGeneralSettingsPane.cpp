/*
 * Builds the general preferences form: launch behaviour, sample boards, external files,
 * experimental features, updates and task reminders. The constructor creates the controls, and
 * refresh then loads them from QHEditorSettings, from boolean keys in QHUserDefaults and from the
 * registered updater. Edits to the boolean keys go through setFlag, which skips writes that change
 * nothing and can post a notification. The updater is optional and is looked up at the time of
 * use, so the pane also works when none is registered.
 */
#include "QHGeneralSettingsPane.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

using namespace QHSettingsForm;

// Hands out a reference to one process-wide slot, so assigning to the result is how an updater
// gets registered. The slot starts empty, and users have to test it before reaching through it.
std::optional<QHGeneralSettingsPane::Updates> &QHGeneralSettingsPane::updates()
{
    static std::optional<Updates> registered;
    return registered;
}

// Positions matter here: the constructor stores each label's index as item data and later casts it
// to QHTaskNotificationTiming. Reordering the labels without the enum would save the wrong timing.
const QStringList &QHGeneralSettingsPane::timingLabels()
{
    static const QStringList labels { QStringLiteral("Morning of due date (9 AM)"),
        QStringLiteral("Afternoon of due date (2 PM)"), QStringLiteral("Evening of due date (5 PM)"),
        QStringLiteral("Day before (9 AM)") };
    return labels;
}

// The initialiser list already calls flag, which reads m_context. Members are initialised in the
// order the class declares them, so m_context has to be declared ahead of m_showSampleWhiteboards.
QHGeneralSettingsPane::QHGeneralSettingsPane(const QHPreferencesContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_restoreEnabled(context.settings.gotoLastEditedPosition())
    , m_showSampleWhiteboards(flag(showSampleWhiteboardsKey()))
{
    QHEditorSettings &settings = m_context.settings;
    QVBoxLayout *form = column(this);

    QGroupBox *launch = section(form, QStringLiteral("Launch"));
    m_reopen = addSwitch(launch, QStringLiteral("Reopen last note on launch"),
        QStringLiteral("Reopen the note you had open when you last quit. Off: Quillhive launches to a blank note and "
                       "you pick one from the list."),
        [this](bool on) { setFlag(reopenLastDocumentKey(), on, {}); });
    m_gotoLast = addSwitch(launch, QStringLiteral("Return to last edited position"),
        QStringLiteral(
            "Open notes at the cursor position where you last edited them. Off: notes always open at the top."),
        [this, &settings](bool on) {
            // Refresh enables the highlight switch from m_restoreEnabled and not from the setting,
            // so both are updated here. The highlight switch is then enabled or greyed out
            // straight away, because it only has meaning while positions are restored.
            settings.setGotoLastEditedPosition(on);
            m_restoreEnabled = on;
            m_flash->setEnabled(m_restoreEnabled);
        });
    m_flash = addSwitch(launch, QStringLiteral("Highlight restored position"),
        QStringLiteral("Briefly highlight the last edited line when a note opens scrolled to it while browsing (the "
                       "editor isn't focused, so no cursor is shown)."),
        [&settings](bool on) { settings.setFlashRestoredPosition(on); });
    m_flash->setContentsMargins(20, 0, 0, 0);
    m_collapse = addSwitch(launch, QStringLiteral("Start Queries and Database Views collapsed"),
        QStringLiteral("Keep the sidebar's Queries and Database Views sections closed when Quillhive launches so your "
                       "tags stay in view. Expanding or collapsing them during a session is always remembered until "
                       "you quit."),
        [&settings](bool on) { settings.setCollapseLibrarySectionsOnLaunch(on); });

    QGroupBox *boards = section(form, QStringLiteral("Whiteboards"));
    m_samples = addSwitch(boards, QStringLiteral("Show sample whiteboards"),
        QStringLiteral("Whiteboards that come with Quillhive, under Whiteboards › Samples in the sidebar. They're in "
                       "the app, not your collection, so your changes on one aren't kept. Off: they're hidden on "
                       "this computer."),
        [this](bool on) {
            // Set before setFlag, because refresh takes the state of this switch from the member;
            // a refresh set off by the notification then already shows the new choice.
            m_showSampleWhiteboards = on;
            setFlag(showSampleWhiteboardsKey(), on, whiteboardsChangedNotification());
        });

    QGroupBox *external = section(form, QStringLiteral("External Files"));
    m_externalFiles = addSwitch(external, QStringLiteral("Enable External Files"),
        QStringLiteral("Browse and edit Markdown and Bike files outside your collections, in place. Turning this off "
                       "hides External Files from the sidebar and search — your registered folders are remembered "
                       "for when you turn it back on."),
        [this](bool on) {
            // The notification tells the rest of the program that the feature was switched. It
            // goes out only if setFlag really stores something.
            setFlag(QHExternalFoldersStore::featureEnabledKey(), on,
                QHExternalFoldersStore::featureEnabledChangedNotification());
        });

    QGroupBox *experimental = section(form, QStringLiteral("Experimental"));
    m_experimental = addSwitch(experimental, QStringLiteral("Show experimental features"),
        QStringLiteral("Adds an Experimental menu for features that are still finding their shape. They work, but "
                       "they may change or be withdrawn, and some of them write to your files — each says so when "
                       "you open it."),
        [this](bool on) {
            setFlag(QHExternalFoldersStore::experimentalFeaturesKey(), on,
                QHExternalFoldersStore::experimentalFeaturesChangedNotification());
        });

    QGroupBox *updateSection = section(form, QStringLiteral("Updates"));
    // The updater is fetched when the switch is used and not when the pane is built, so one
    // registered later is still found. With none registered the handler does nothing.
    m_automaticUpdates = addSwitch(updateSection, QStringLiteral("Automatically check for updates"), {}, [](bool on) {
        if (updates())
            updates()->setAutomaticallyChecks(on);
    });
    auto *checkRow = new QWidget(updateSection);
    auto *checkLayout = new QHBoxLayout(checkRow);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    auto *checkText = new QLabel(QStringLiteral("Check for new versions now"), checkRow);
    checkText->setForegroundRole(QPalette::PlaceholderText);
    checkLayout->addWidget(checkText);
    checkLayout->addStretch(1);
    m_checkNow = new QPushButton(QStringLiteral("Check Now…"), checkRow);
    connect(m_checkNow, &QPushButton::clicked, this, [] {
        if (updates())
            updates()->checkNow();
    });
    checkLayout->addWidget(m_checkNow);
    rows(updateSection)->addWidget(checkRow);

    QGroupBox *thanks = section(form, QStringLiteral("Acknowledgements"));
    addHelp(thanks,
        QStringLiteral("Update feeds are checked with the Ed25519 signatures of OpenSSL, used under the Apache "
                       "License 2.0."));

    QGroupBox *notifications = section(form, QStringLiteral("Notifications"));
    // Calls refresh itself so that the timing row and the two help texts appear or disappear
    // together with the switch.
    m_notify
        = addSwitch(notifications, QStringLiteral("Notify me about task due dates"), {}, [this, &settings](bool on) {
              settings.setTaskNotificationsEnabled(on);
              refresh();
          });
    // The label and the menu share one widget, which lets refresh hide the whole row with a single
    // call.
    m_timingRow = new QWidget(notifications);
    auto *timingLayout = new QHBoxLayout(m_timingRow);
    timingLayout->setContentsMargins(0, 0, 0, 0);
    timingLayout->addWidget(new QLabel(QStringLiteral("Remind me"), m_timingRow));
    timingLayout->addStretch(1);
    m_timing = new QComboBox(m_timingRow);
    m_timing->setAccessibleName(QStringLiteral("Remind me"));
    // Each item carries its own index as data: "Day before (9 AM)" is item 3 and holds 3, the
    // number that is saved when it is picked.
    for (qsizetype i = 0; i < timingLabels().size(); ++i)
        m_timing->addItem(timingLabels().at(i), int(i));
    // Only a choice by the user emits activated, so selecting the stored timing in refresh does
    // not save it again.
    connect(m_timing, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setTaskNotificationTiming(QHTaskNotificationTiming(m_timing->itemData(index).toInt()));
    });
    timingLayout->addWidget(m_timing);
    rows(notifications)->addWidget(m_timingRow);
    m_notifyHelp = addHelp(notifications,
        QStringLiteral("You'll receive a notification for each task with a due date. Completed and cancelled tasks "
                       "are excluded. Use a notification's Snooze button to snooze it for an hour or until tomorrow."));
    m_alertsHelp = addHelp(notifications,
        QStringLiteral("Reminders disappear after a few seconds by default. To keep them on screen until you act, "
                       "set Quillhive to “Alerts” in your desktop's notification settings."));

    follow(this, settings, [this] { refresh(); });
    // Comes last because refresh uses the controls created above without checking them for null.
    refresh();
}

// A key that was never written counts as on, so the features read through here are enabled until
// someone turns them off. A stored false is respected.
bool QHGeneralSettingsPane::flag(const QString &key) const
{
    const std::optional<QJsonValue> stored = m_context.defaults.object(key);
    return stored ? m_context.defaults.boolForKey(key) : true;
}

// Returns early only if a value is stored and equal to the new one. For a key never written, flag
// already says true, yet setting true still stores it and posts the notification.
void QHGeneralSettingsPane::setFlag(const QString &key, bool value, const QString &notification)
{
    if (m_context.defaults.object(key) && flag(key) == value)
        return;
    m_context.defaults.setBool(key, value);
    // Posted after the write, so observers that read the key see the new value. Callers with
    // nobody to tell pass an empty name.
    if (!notification.isEmpty())
        QHNotificationCenter::defaultCenter().post(notification);
}

// Loads the controls from the stored state and adjusts which of them are visible or enabled. It is
// called at the end of construction and again when the reminder switch changes.
void QHGeneralSettingsPane::refresh()
{
    const QHEditorSettings &settings = m_context.settings;
    setChecked(m_reopen, flag(reopenLastDocumentKey()));
    setChecked(m_gotoLast, settings.gotoLastEditedPosition());
    setChecked(m_flash, settings.flashRestoredPosition());
    m_flash->setEnabled(m_restoreEnabled);
    setChecked(m_collapse, settings.collapseLibrarySectionsOnLaunch());
    setChecked(m_samples, m_showSampleWhiteboards);
    setChecked(m_externalFiles, flag(QHExternalFoldersStore::featureEnabledKey()));
    setChecked(m_experimental, flag(QHExternalFoldersStore::experimentalFeaturesKey()));
    // Without an updater the update controls cannot work.
    const bool updater = updates().has_value();
    m_automaticUpdates->setEnabled(updater);
    m_checkNow->setEnabled(updater);
    // The test on updater comes first, so an empty slot is never dereferenced; the box is then
    // simply shown unchecked and disabled.
    setChecked(m_automaticUpdates, updater && updates()->automaticallyChecks());
    const bool notifying = settings.taskNotificationsEnabled();
    setChecked(m_notify, notifying);
    // The timing and the help texts concern reminders only, so they are hidden while reminders are
    // off. The chosen timing remains stored.
    m_timingRow->setVisible(notifying);
    m_notifyHelp->setVisible(notifying);
    m_alertsHelp->setVisible(notifying);
    // Stays in force to the end of the function, so selecting the stored timing is not announced
    // as a change.
    const QSignalBlocker blocker(m_timing);
    // The item is found by the number it holds. A stored timing that matches no item gives -1,
    // which leaves the menu without a selection.
    m_timing->setCurrentIndex(m_timing->findData(int(settings.taskNotificationTiming())));
}
