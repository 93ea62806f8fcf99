#pragma once
// The General tab: launch, the sample boards, outside files, the experimental menu, updates and
// due-task reminders. Every control writes its setting at once.

#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class QHGeneralSettingsPane : public QWidget {
    Q_OBJECT
public:
    // Settings keys this pane writes itself, true while never written, and what it posts.
    static QString reopenLastDocumentKey() { return QStringLiteral("reopenLastDocument"); }
    static QString showSampleWhiteboardsKey() { return QStringLiteral("QHShowSampleWhiteboards"); }
    static QString whiteboardsChangedNotification() { return QStringLiteral("com.quillhive.whiteboardsChanged"); }
    // The labels of the reminder times, in the order of their stored values.
    static const QStringList &timingLabels();

    // The software updater as the launch registers it; without one the Updates rows are disabled.
    struct Updates {
        std::function<bool()> automaticallyChecks;
        std::function<void(bool)> setAutomaticallyChecks;
        std::function<void()> checkNow;
    };
    static std::optional<Updates> &updates();

    explicit QHGeneralSettingsPane(const QHPreferencesContext &context, QWidget *parent = nullptr);

    // Reads every setting again into its control.
    void refresh();

private:
    void setFlag(const QString &key, bool value, const QString &notification);
    bool flag(const QString &key) const;

    QHPreferencesContext m_context;
    bool m_restoreEnabled;
    bool m_showSampleWhiteboards;
    QCheckBox *m_reopen;
    QCheckBox *m_gotoLast;
    QCheckBox *m_flash;
    QCheckBox *m_collapse;
    QCheckBox *m_samples;
    QCheckBox *m_externalFiles;
    QCheckBox *m_experimental;
    QCheckBox *m_automaticUpdates;
    QPushButton *m_checkNow;
    QCheckBox *m_notify;
    QWidget *m_timingRow;
    QComboBox *m_timing;
    QLabel *m_notifyHelp;
    QLabel *m_alertsHelp;
};
