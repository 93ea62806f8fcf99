// Answers to the due-task notifications: "mark done" goes to the scheduler without opening a
// window, a click opens the note as a link would.

#include "AppDelegate.h"

#include "QHPlatform/QHNotificationCenter.h"

#include <QTimer>

namespace {

// Routes a notification response to one of three outcomes: marking a task done, letting the
// scheduler hook take it, or opening the note named in its user info. The branches are tried in
// that order and the first that applies ends the handling. Completion is reported on each path,
// though marking done reports it only once the hook calls back.
std::optional<QString> text(const QVariantMap &userInfo, const QString &key)
{
    return qhUserInfoString(userInfo, key);
}

} // namespace

std::optional<QUuid> AppDelegate::uuid(const QVariantMap &userInfo, const QString &key)
{
    const std::optional<QString> value = text(userInfo, key);
    if (!value)
        return std::nullopt;
    // Malformed text parses to a null id, which is treated like a missing key.
    const QUuid id = QUuid::fromString(*value);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

void AppDelegate::handleNotificationResponse(
    const QHDesktopNotifications::Response &response, std::function<void()> completion)
{
    const QVariantMap &info = response.userInfo;
    if (response.actionIdentifier == markDoneActionID()) {
        // Shared ownership keeps the completion alive until the hook's callback runs, even if that
        // is after this method returns.
        auto box = std::make_shared<CompletionBox>(std::move(completion));
        if (!hooks.performMarkDone) {
            box->finish();
            return;
        }
        hooks.performMarkDone(text(info, QStringLiteral("noteID")), text(info, QStringLiteral("taskID")),
            text(info, QStringLiteral("collectionID")), [box] { box->finish(); });
        return;
    }
    if (hooks.handleSchedulerAction && hooks.handleSchedulerAction(response)) {
        completion();
        return;
    }
    if (const std::optional<QUuid> noteID = uuid(info, QStringLiteral("noteID"))) {
        const std::optional<QUuid> taskID = uuid(info, QStringLiteral("taskID"));
        const std::optional<QUuid> collectionID = uuid(info, QStringLiteral("collectionID"));
        // Opening waits for the event loop, so completion() below runs first. Passing this as
        // context drops the call if the delegate is destroyed before then.
        QTimer::singleShot(0, this, [this, noteID = *noteID, taskID, collectionID] {
            if (hooks.openLinkedNote)
                hooks.openLinkedNote(noteID, taskID, collectionID);
        });
    }
    completion();
}
