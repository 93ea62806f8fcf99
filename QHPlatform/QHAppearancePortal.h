#pragma once
// The desktop's light or dark preference, read from the desktop portal's "color-scheme" setting
// over D-Bus and kept up to date from its change signal. Without a portal the answer is light.

#include <QDBusConnection>
#include <QObject>

class QDBusMessage;

class QHAppearancePortal : public QObject {
    Q_OBJECT
public:
    // The reader on the user's session bus, made on first use on the main thread.
    static QHAppearancePortal &shared();

    // Asks the portal on this bus for the setting without waiting for the answer.
    explicit QHAppearancePortal(const QDBusConnection &bus, QObject *parent = nullptr);

    // True when the desktop prefers dark; false until the portal answered, and when it cannot.
    bool prefersDark() const { return m_prefersDark; }

signals:
    // The first answer of the portal arrived.
    void initialValueRead();
    // The desktop announced a new value of the setting (also when it did not change).
    void colorSchemeChanged();

private slots:
    void settingChanged(const QDBusMessage &message);

private:
    void takeValue(const QVariant &value);

    QDBusConnection m_bus;
    bool m_prefersDark = false;
};
