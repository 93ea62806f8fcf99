#pragma once
// The four facts of a task line that every task view shows at once (status, due day, priority,
// scheduled day), read from the raw line, and the in-process notice that a task changed.

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// Posted with no object and the change under "change" in the user info.
inline const QString qhTaskLiveChanged = QStringLiteral("com.quillhive.taskLiveChanged");

namespace QHTaskPriority {
// 0 none, 1 low, 2 medium, 3 high, from a token's value: a whole decimal number clamped to 0...3,
// else "high", "medium" or "low" in any case, else 0.
int rawValue(const QString &text);
} // namespace QHTaskPriority

struct QHTaskDiscreteState {
    int statusRaw = 0;
    std::optional<QDateTime> dueDate;
    int priority = 0;
    std::optional<QDateTime> scheduledDate;

    // The state of one raw note line, none when the line (after leading tabs only) does not
    // begin with a task marker.
    static std::optional<QHTaskDiscreteState> parse(const QString &line);

    friend bool operator==(const QHTaskDiscreteState &, const QHTaskDiscreteState &) = default;
};

struct QHTaskLiveChange {
    enum class Origin { semantic = 0, typing = 1 };

    QUuid taskID;
    QUuid noteID;
    QHTaskDiscreteState state;
    std::optional<QString> text;
    std::optional<QStringList> comments;
    Origin origin = Origin::semantic;

    // Tells every observer of qhTaskLiveChanged, synchronously on the calling thread.
    void post() const;
};

Q_DECLARE_METATYPE(QHTaskLiveChange)
