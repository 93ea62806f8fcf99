/*
 * Builds the Notes tab from three sections of form controls and ties each control to one editor
 * preference. A choice by the user goes straight from the control's handler into the settings
 * object. The way back is refresh(), which runs once at the end of the constructor and again after
 * preference changes through follow(). It sets the controls with their signals blocked, so a value
 * just read is not written back.
 */
#include "QHNotesSettingsPane.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

using namespace QHSettingsForm;

const QStringList &QHNotesSettingsPane::seedLabels()
{
    // The position of a label is the value stored for it: the constructor pairs this list with 0,
    // 1 and 2, so "Overdue tasks" carries 1. Reordering the labels alone would change what a
    // stored seed means.
    static const QStringList labels { QStringLiteral("Blank"), QStringLiteral("Overdue tasks"),
        QStringLiteral("Overdue tasks and activity summary") };
    return labels;
}

QHNotesSettingsPane::QHNotesSettingsPane(const QHPreferencesContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    // The handlers below capture this by reference. It is bound to the settings object and not to
    // a copy, so they stay valid after the constructor returns for as long as the settings live.
    QHEditorSettings &settings = m_context.settings;
    QVBoxLayout *form = column(this);

    QGroupBox *list = section(form, QStringLiteral("Note List"));
    m_textSize = addSegments(list, QStringLiteral("List text size"),
        { QStringLiteral("Default"), QStringLiteral("Medium"), QStringLiteral("Large") },
        QStringLiteral("Text size for note titles and previews in the note list. Larger sizes show fewer notes at "
                       "once."),
        [&settings](int size) { settings.setDocListTextSize(size); });
    m_gallery = addSwitch(list, QStringLiteral("Default to gallery view for notes listing"), {},
        [&settings](bool on) { settings.setDefaultToGalleryView(on); });
    m_newestFirst = addSwitch(list, QStringLiteral("Daily Notes always newest first"),
        QStringLiteral("Keep the Daily Notes section in reverse-date order regardless of the list sort. Turn off to "
                       "have Daily Notes follow the toolbar sort like every other section."),
        [&settings](bool on) { settings.setDailyNotesNewestFirst(on); });

    QGroupBox *daily = section(form, QStringLiteral("Daily Notes"));
    m_seed = addPopUp(daily, QStringLiteral("New daily notes start with"), seedLabels(), { 0, 1, 2 });
    // activated comes from the user's choice and not from setCurrentIndex(). The value is taken
    // from the item's data, not from its row.
    connect(m_seed, &QComboBox::activated, this, [this, &settings](int index) {
        settings.setDailyNoteSeed(QHDailyNoteService::DailySeed(m_seed->itemData(index).toInt()));
    });
    addHelp(daily,
        QStringLiteral("Applies to daily notes created in the app (Ctrl+D, the calendar) and by `quillhive-intents`. "
                       "Either block can be inserted or refreshed at any time from the Edit menu."),
        true);

    QGroupBox *creating = section(form, QStringLiteral("Creating Notes"));
    m_backlinks = addSwitch(creating, QStringLiteral("Create backlinked notes without confirming"), {},
        [&settings](bool on) { settings.setAutoCreateBacklinkNotes(on); });
    m_autoTag = addSwitch(creating, QStringLiteral("Auto-tag new notes with the current tag"), {},
        [&settings](bool on) { settings.setAutoTagNewNotes(on); });

    // Both calls come after the last control is made, because refresh() dereferences every control
    // pointer.
    follow(this, settings, [this] { refresh(); });
    refresh();
}

void QHNotesSettingsPane::refresh()
{
    const QHEditorSettings &settings = m_context.settings;
    m_textSize->select(int(settings.docListTextSize()));
    setChecked(m_gallery, settings.defaultToGalleryView());
    setChecked(m_newestFirst, settings.dailyNotesNewestFirst());
    const QSignalBlocker blocker(m_seed);
    // A stored seed that has no item gives -1 here. The pop-up then shows the first item, "Blank",
    // while the setting keeps its value.
    const int seed = m_seed->findData(int(settings.dailyNoteSeed()));
    m_seed->setCurrentIndex(seed < 0 ? 0 : seed);
    setChecked(m_backlinks, settings.autoCreateBacklinkNotes());
    setChecked(m_autoTag, settings.autoTagNewNotes());
}
