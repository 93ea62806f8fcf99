#pragma once
// Attribute runs over a text: named values (any QVariant) per stretch of characters, found by
// offset in logarithmic time. Runs stay canonical: none is empty and no two neighbours carry equal
// attributes. The styling of a text and the overlays that views lay over it are made of these.
// An invalid QVariant is no value: setting it removes the attribute.

#include "QHAttributedString.h"
#include "QHRange.h"
#include "QHSpanList.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

enum class QHEnumerationOrder { forward, reverse };

class QHAttributeRuns {
public:
    struct Run {
        qsizetype length = 0;
        QVariantMap attributes;
    };
    // A visitor sets stop to end the enumeration after this call.
    using AttributesVisitor = std::function<void(const QVariantMap &attributes, QHRange range, bool &stop)>;
    // value is invalid where the attribute is absent.
    using AttributeVisitor = std::function<void(const QVariant &value, QHRange range, bool &stop)>;

    QHAttributeRuns() = default;
    explicit QHAttributeRuns(qsizetype length, const QVariantMap &attributes = {});

    qsizetype length() const { return m_runs.length(); }
    qsizetype runCount() const { return m_runs.spanCount(); }
    // In text order, covering the whole length.
    QList<QHAttributedString::Run> runs() const;
    std::vector<Run> slice(QHRange range) const;
    // Every run in order, moved out: the runs are left empty.
    std::vector<Run> takeAll() { return m_runs.takeAll(); }

    // The characters of range are replaced by `length` characters carrying attributes.
    void replace(QHRange range, qsizetype length, const QVariantMap &attributes);
    // The characters of range are replaced by characters carrying these runs.
    void replace(QHRange range, std::vector<Run> runs);
    // What plain text put in place of range carries: the attributes of the first replaced character,
    // else of the character before, else (at the start) of the one after.
    QVariantMap attributesForReplacing(QHRange range) const;

    // Replaces every attribute of range; add and remove change one name and keep the others.
    void setAttributes(const QVariantMap &attributes, QHRange range);
    void addAttribute(const QString &name, const QVariant &value, QHRange range);
    void addAttributes(const QVariantMap &attributes, QHRange range);
    void removeAttribute(const QString &name, QHRange range);

    // The attributes at index and the run they hold over; an index outside the text has none (and
    // the range QHNotFoundRange). With a limiting range: the longest stretch inside it over which
    // they hold.
    QVariantMap attributes(qsizetype index, QHRange *effectiveRange = nullptr) const;
    QVariantMap attributes(qsizetype index, QHRange *longestEffectiveRange, QHRange range) const;
    QVariant attribute(const QString &name, qsizetype index, QHRange *effectiveRange = nullptr) const;
    QVariant attribute(const QString &name, qsizetype index, QHRange *longestEffectiveRange, QHRange range) const;

    // Every stretch of range with its attributes, or with its value of one name (stretches with
    // equal values taken together); the text must not change meanwhile.
    void enumerateAttributes(
        QHRange range, const AttributesVisitor &visit, QHEnumerationOrder order = QHEnumerationOrder::forward) const;
    void enumerateAttribute(const QString &name, QHRange range, const AttributeVisitor &visit,
        QHEnumerationOrder order = QHEnumerationOrder::forward) const;

    friend bool operator==(const QHAttributeRuns &a, const QHAttributeRuns &b);

private:
    struct Traits {
        using Span = Run;
        static constexpr qsizetype kMaxSpansPerBlock = 64;
        static qsizetype length(const Run &run) { return run.length; }
        static Run cut(const Run &run, qsizetype, qsizetype length) { return { length, run.attributes }; }
        static bool join(Run &left, const Run &right)
        {
            if (left.attributes != right.attributes)
                return false;
            left.length += right.length;
            return true;
        }
    };
    using Runs = QHSpanList<Traits>;

    // Stretches of range, neighbouring runs taken together where `same` says so.
    void walk(QHRange range, QHEnumerationOrder order, const std::function<bool(const Run &, const Run &)> &same,
        const std::function<void(const Run &, QHRange, bool &)> &visit) const;
    void modify(QHRange range, const std::function<void(QVariantMap &)> &change);
    QHRange longest(
        const Runs::Position &at, qsizetype index, QHRange limit, const std::function<bool(const Run &)> &same) const;

    Runs m_runs;
};
