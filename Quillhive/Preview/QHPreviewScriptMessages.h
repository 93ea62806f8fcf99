#pragma once
// The messages a preview page posts ("previewScroll", "previewSwipe", "taskAction") and the
// channel object that receives each name for a pane. Every message is checked before the pane
// sees it: a body that is not an object, a missing key, a value of the wrong type, a number that
// is not finite or a task id that is not a UUID drops the message without a word.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantMap>

#include <optional>

class QHPreviewPaneViewController;

class QHPreviewScriptMessages {
public:
    static inline const QString scrollName = QStringLiteral("previewScroll");
    static inline const QString swipeName = QStringLiteral("previewSwipe");
    static inline const QString taskActionName = QStringLiteral("taskAction");

    // A finite number of any of the types a page's numbers arrive as.
    static bool isNumber(const QVariant &value);
    // The body as an object with string keys; none for any other shape.
    static std::optional<QVariantMap> body(const QVariant &message);
    // A scroll report with "a" and "b" whole numbers and "f" a finite number.
    static std::optional<QVariantMap> scrollReport(const QVariant &message);
    static std::optional<bool> swipe(const QVariant &message);
    // The task of a "cycleTask" action.
    static std::optional<QUuid> cycledTask(const QVariant &message);
};

// The page's handler of one message name; holds its pane weakly.
class QHPreviewScriptMessageHandler : public QObject {
    Q_OBJECT
public:
    QHPreviewScriptMessageHandler(const QString &name, QHPreviewPaneViewController *owner);

    Q_INVOKABLE void postMessage(const QVariant &message);

private:
    QString m_name;
    QPointer<QHPreviewPaneViewController> m_owner;
};
