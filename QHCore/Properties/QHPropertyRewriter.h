#pragma once
// Collection-wide changes of note properties as values: the four kinds of change, which value
// wins when one property is merged into another, the merge rule of two values, and the flag by
// which a running rewrite is cancelled.

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace QHPropertyRewriter {

// Which value a merge keeps where a note or row already holds one for the property merged into.
enum class MergeKeep { target, source };
QString rawValue(MergeKeep keep);
// "target" or "source", exactly; none otherwise.
std::optional<MergeKeep> mergeKeep(const QString &rawValue);

struct RenameProperty {
    QString from;
    QString to;
    friend bool operator==(const RenameProperty &, const RenameProperty &) = default;
};
struct RemoveProperty {
    QString name;
    friend bool operator==(const RemoveProperty &, const RemoveProperty &) = default;
};
struct ChangeOptions {
    QString property;
    bool isMultiSelect = false;
    QHash<QString, QString> renames;
    QSet<QString> cleared;
    friend bool operator==(const ChangeOptions &, const ChangeOptions &) = default;
};
struct MergeProperty {
    QString from;
    QString into;
    MergeKeep keep = MergeKeep::target;
    bool isMultiSelect = false;
    friend bool operator==(const MergeProperty &, const MergeProperty &) = default;
};
using Change = std::variant<RenameProperty, RemoveProperty, ChangeOptions, MergeProperty>;

// Shared between whoever cancels and a running rewrite, on any thread.
class Cancellation {
public:
    void cancel()
    {
        QMutexLocker locker(&m_lock);
        m_cancelled = true;
    }
    bool isCancelled() const
    {
        QMutexLocker locker(&m_lock);
        return m_cancelled;
    }

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
};

// The value kept when a moved value meets the target's: no target or an empty side gives the
// other side; single values give the kept side; multi-select values give the kept side's items,
// then the other side's new ones, in the kept side's list form.
QString mergedValue(const QString &moved, const std::optional<QString> &target, MergeKeep keep, bool isMultiSelect);

} // namespace QHPropertyRewriter
