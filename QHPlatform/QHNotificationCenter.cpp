#include "QHNotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

QHNotificationCenter &QHNotificationCenter::defaultCenter()
{
    // Never destroyed: observers may still be removed while static objects are torn down.
    static auto *center = new QHNotificationCenter;
    return *center;
}

QHNotificationCenter::QHNotificationCenter(QObject *parent)
    : QObject(parent)
{
}

void QHNotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    emit posted(QHNotification { name, object, userInfo });
}

QMetaObject::Connection QHNotificationCenter::addObserver(
    const QString &name, QObject *context, Delivery delivery, Handler handler)
{
    QObject *receiver = context ? context : this;
    QPointer<QObject> guard(receiver);
    // Direct connections run in the posting thread; the hop to the main thread is made here
    // rather than through the receiver's thread, which need not be the main one.
    return connect(
        this, &QHNotificationCenter::posted, receiver,
        [name, delivery, guard, handler = std::move(handler)](const QHNotification &notification) {
            if (notification.name != name)
                return;
            QCoreApplication *app = QCoreApplication::instance();
            if (delivery == Delivery::postingThread || !app || QThread::currentThread() == app->thread()) {
                handler(notification);
                return;
            }
            QMetaObject::invokeMethod(
                app,
                [guard, handler, notification] {
                    if (guard)
                        handler(notification);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void QHNotificationCenter::removeObserver(const QMetaObject::Connection &observer)
{
    disconnect(observer);
}
