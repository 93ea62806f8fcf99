#pragma once
// The Bike tab: which outline attributes are drawn as badges after a row's text, one switch per
// attribute the program knows, per property of the collection that maps to an attribute, and one
// for all others. The switches write the hidden set at once; the attribute stays in the file.

#include "QHCore/Bike/QHBikeSettings.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QCheckBox;
class QVBoxLayout;

class BikeSettingsView : public QWidget {
    Q_OBJECT
public:
    using Groups = QList<std::pair<QHBikeSettings::Group, QList<QHBikeSettings::BadgeControl>>>;
    // The controls as the pane lists them: one switch per identifier, labelled by the first
    // property that gives it.
    static Groups distinct(const Groups &groups);
    // Whether the tab is offered: beside a registered outside folder, in the default collection.
    static bool isAvailable();

    explicit BikeSettingsView(const QHPreferencesContext &context, QWidget *parent = nullptr);

    static void registerPane();

    QSet<QString> hidden() const { return m_hidden; }
    const Groups &groups() const { return m_groups; }
    // Reads the hidden set at once and the collection's properties off the main thread, as
    // showing the pane does; `loaded` runs once the switches stand for them.
    void reload(std::function<void()> loaded = {});

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(const Groups &groups);
    void toggled(const QString &id, bool on);

    QHPreferencesContext m_context;
    QSet<QString> m_hidden;
    Groups m_groups;
    QVBoxLayout *m_groupsColumn;
    QWidget *m_groupsBox = nullptr;
    QList<std::pair<QString, QCheckBox *>> m_switches;
    int m_generation = 0;
};
