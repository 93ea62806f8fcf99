/*
 * Turns what a preview page posts into typed values and passes them to the pane. postMessage picks
 * a check by the handler's name; the check unwraps the message through body(), tests the keys it
 * needs and gives an empty optional on a mismatch, which ends the delivery. Scroll and swipe
 * reports reach the pane at once, a task action through the event loop.
 */
#include "Quillhive/Preview/QHPreviewScriptMessages.h"

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>

#include <cmath>

bool QHPreviewScriptMessages::isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(value.toDouble());
    default:
        return false;
    }
}

namespace {

bool isWholeNumber(const QVariant &value)
{
    if (!QHPreviewScriptMessages::isNumber(value))
        return false;
    const double number = value.toDouble();
    // 2.0 passes, 2.5 and 1e15 do not; below this bound a double holds every whole number exactly.
    return number == std::floor(number) && std::abs(number) < 1e15;
}

} // namespace

std::optional<QVariantMap> QHPreviewScriptMessages::body(const QVariant &message)
{
    if (message.typeId() == QMetaType::QVariantMap)
        return message.toMap();
    if (message.typeId() == QMetaType::QJsonObject)
        return message.toJsonObject().toVariantMap();
    if (message.typeId() == QMetaType::QJsonValue && message.toJsonValue().isObject())
        return message.toJsonValue().toObject().toVariantMap();
    return std::nullopt;
}

std::optional<QVariantMap> QHPreviewScriptMessages::scrollReport(const QVariant &message)
{
    const std::optional<QVariantMap> map = body(message);
    if (!map || !isWholeNumber(map->value(QStringLiteral("a"))) || !isWholeNumber(map->value(QStringLiteral("b")))
        || !isNumber(map->value(QStringLiteral("f"))))
        return std::nullopt;
    return map;
}

std::optional<bool> QHPreviewScriptMessages::swipe(const QVariant &message)
{
    const std::optional<QVariantMap> map = body(message);
    const QVariant value = map ? map->value(QStringLiteral("toTheRight")) : QVariant();
    // A missing key gives an invalid QVariant, which fails here too; 1 or "true" is not converted.
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<QUuid> QHPreviewScriptMessages::cycledTask(const QVariant &message)
{
    const std::optional<QVariantMap> map = body(message);
    if (!map)
        return std::nullopt;
    const QVariant action = map->value(QStringLiteral("action"));
    const QVariant taskID = map->value(QStringLiteral("taskId"));
    if (action.typeId() != QMetaType::QString || action.toString() != u"cycleTask"
        || taskID.typeId() != QMetaType::QString)
        return std::nullopt;
    const QUuid id = QUuid::fromString(taskID.toString());
    // fromString() gives the null UUID for malformed text, so this also drops the all-zero id.
    if (id.isNull())
        return std::nullopt;
    return id;
}

QHPreviewScriptMessageHandler::QHPreviewScriptMessageHandler(const QString &name, QHPreviewPaneViewController *owner)
    : QObject(owner)
    , m_name(name)
    , m_owner(owner)
{
}

void QHPreviewScriptMessageHandler::postMessage(const QVariant &message)
{
    if (!m_owner)
        return;
    if (m_name == QHPreviewScriptMessages::scrollName) {
        if (const std::optional<QVariantMap> report = QHPreviewScriptMessages::scrollReport(message))
            m_owner->handlePageScroll(*report);
        return;
    }
    if (m_name == QHPreviewScriptMessages::swipeName) {
        if (const std::optional<bool> toTheRight = QHPreviewScriptMessages::swipe(message))
            m_owner->handleSwipe(*toTheRight);
        return;
    }
    // Any name but the two above lands here.
    const std::optional<QUuid> task = QHPreviewScriptMessages::cycledTask(message);
    if (!task)
        return;
    // The task is cycled after the delivery has returned.
    QTimer::singleShot(0, m_owner, [owner = m_owner, id = *task] {
        if (owner)
            owner->handleTaskAction(id);
    });
}
