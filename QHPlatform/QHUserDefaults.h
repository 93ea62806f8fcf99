#pragma once
// Settings as typed values under string keys, kept in one JSON file that is rewritten atomically
// on every change, with a registration domain of fallback values that is never saved and a
// signal for every changed key. Safe to use from several threads.

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QHUserDefaults : public QObject {
    Q_OBJECT
public:
    // The settings of the user: "settings.json" in the configuration folder, made on first use.
    static QHUserDefaults &standard();

    // Settings kept in this file, read now; a missing file is an empty store.
    explicit QHUserDefaults(const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }

    // The stored value, else the registered one; none when neither exists.
    std::optional<QJsonValue> object(const QString &key) const;
    // Whether a value is stored for the key, the registration domain aside.
    bool hasStoredValue(const QString &key) const;

    // Readings that convert as far as sensible and give a neutral value otherwise: a number, a
    // numeric text or "true"/"yes" reads as a boolean, a boolean or a numeric text as a number.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    // A text (a number is written out); none for anything else.
    std::optional<QString> stringForKey(const QString &key) const;
    // An array made only of texts; none for anything else.
    std::optional<QStringList> stringListForKey(const QString &key) const;
    // Bytes, stored as Base64 text.
    std::optional<QByteArray> dataForKey(const QString &key) const;
    // A moment, stored as ISO 8601 text in UTC with milliseconds.
    std::optional<QDateTime> dateForKey(const QString &key) const;

    // Stores the value and saves; a null or undefined value removes the key.
    void setObject(const QString &key, const QJsonValue &value);
    void setBool(const QString &key, bool value) { setObject(key, value); }
    void setInteger(const QString &key, qint64 value) { setObject(key, value); }
    void setDouble(const QString &key, double value) { setObject(key, value); }
    void setString(const QString &key, const QString &value) { setObject(key, value); }
    void setStringList(const QString &key, const QStringList &value);
    void setData(const QString &key, const QByteArray &value);
    void setDate(const QString &key, const QDateTime &value);
    void removeObject(const QString &key);

    // Adds fallback values that readings use while no value is stored; they are never saved and
    // announce no change.
    void registerDefaults(const QJsonObject &defaults);

signals:
    // A value was stored or removed under the key, on the thread that changed it.
    void changed(const QString &key);

private:
    void load();
    // Called with the lock held.
    void save();

    const QString m_filePath;
    mutable QMutex m_lock;
    QJsonObject m_values;
    QJsonObject m_registered;
    // The file held something we could not read: keep it aside before the first save.
    bool m_unreadableOnDisk = false;
};
