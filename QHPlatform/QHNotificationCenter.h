#pragma once
// Named notifications inside one process, over Qt signals: a poster names what happened and any
// observer of that name hears it, on the posting thread or queued to the main thread.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

struct QHNotification {
    QString name;
    QPointer<QObject> object;
    QVariantMap userInfo;
};
Q_DECLARE_METATYPE(QHNotification)

// A user info value that is a string; none when the key is missing or holds another type.
inline std::optional<QString> qhUserInfoString(const QVariantMap &userInfo, const QString &key)
{
    const QVariant value = userInfo.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

class QHNotificationCenter : public QObject {
    Q_OBJECT
public:
    // Where an observer hears a notification: synchronously on the thread that posts it, or on
    // the main (GUI) thread, at once when posted there and queued when posted elsewhere.
    enum class Delivery { postingThread, mainThread };
    using Handler = std::function<void(const QHNotification &)>;

    // The process's default center; it lives until the process ends.
    static QHNotificationCenter &defaultCenter();

    explicit QHNotificationCenter(QObject *parent = nullptr);

    void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

    // The handler hears every notification of that name until the returned connection is
    // removed or the context object is destroyed; a null context ties it to the center. A
    // delivery already queued to the main thread is dropped only when the context is gone.
    QMetaObject::Connection addObserver(const QString &name, QObject *context, Delivery delivery, Handler handler);
    void removeObserver(const QMetaObject::Connection &observer);

signals:
    void posted(const QHNotification &notification);
};
