#pragma once
// What the settings pane tests share: the names posted while a recorder lives, controls found by
// their label, and a settings file of the test's own with the panes made over it.

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/SettingsWindow/QHPreferencesWindowController.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The names posted on the default center while it lives.
class PostedNames {
public:
    PostedNames()
    {
        m_connection = QObject::connect(&QHNotificationCenter::defaultCenter(), &QHNotificationCenter::posted,
            [this](const QHNotification &notification) { names.append(notification.name); });
    }
    ~PostedNames() { QObject::disconnect(m_connection); }
    qsizetype count(const QString &name) const { return names.count(name); }
    QStringList names;

private:
    QMetaObject::Connection m_connection;
};

template <typename T> T *findNamed(QWidget *root, const QString &name)
{
    for (T *widget : root->findChildren<T *>()) {
        if constexpr (std::is_base_of_v<QAbstractButton, T>) {
            if (widget->text() == name)
                return widget;
        }
        if (widget->accessibleName() == name)
            return widget;
    }
    ADD_FAILURE() << "no control " << name.toStdString();
    return nullptr;
}

inline bool showsText(QWidget *pane, const QString &text)
{
    const QList<QLabel *> labels = pane->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(), [&](QLabel *label) { return label->text() == text; });
}

inline QCheckBox *switchNamed(QWidget *pane, const QString &label)
{
    return findNamed<QCheckBox>(pane, label);
}

inline QHSettingsForm::Segments *segmentsNamed(QWidget *pane, const QString &label)
{
    for (auto *segments : pane->findChildren<QHSettingsForm::Segments *>()) {
        if (segments->accessibleName() == label)
            return segments;
    }
    ADD_FAILURE() << "no segments " << label.toStdString();
    return nullptr;
}

// A settings file of the test's own, its settings and what it wrote.
class SettingsPane : public ::testing::Test {
protected:
    SettingsPane()
        : defaults(dir.filePath(QStringLiteral("settings.json")))
    {
        QHEditorSettings::registerDefaults(defaults);
        settings = std::make_unique<QHEditorSettings>(defaults);
        QObject::connect(&defaults, &QHUserDefaults::changed, [this](const QString &key) { written.append(key); });
    }
    ~SettingsPane() override
    {
        // The panes go before the settings they follow.
        panes.clear();
    }
    template <typename Pane, typename... More> Pane *make(More &&...more)
    {
        auto *pane = new Pane(QHPreferencesContext { *settings, defaults }, std::forward<More>(more)...);
        panes.emplace_back(pane);
        return pane;
    }

    QTemporaryDir dir;
    QHUserDefaults defaults;
    std::unique_ptr<QHEditorSettings> settings;
    QStringList written;
    std::vector<std::unique_ptr<QWidget>> panes;
};

