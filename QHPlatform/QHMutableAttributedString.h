#pragma once
// Styled text that can be edited: UTF-16 text with attribute runs holding named values. The text
// is kept in pieces of at most a kilobyte behind the same logarithmic index as the runs, so an edit
// in a long note costs about what it costs in a short one. A plain value: copies are independent
// and may be used on any thread.

#include "QHAttributeRuns.h"
#include "QHAttributedString.h"
#include "QHRange.h"
#include "QHSpanList.h"

#include <QList>
#include <QString>
#include <QVariant>

class QHMutableAttributedString {
public:
    QHMutableAttributedString() = default;
    explicit QHMutableAttributedString(const QString &text, const QVariantMap &attributes = {});
    // The text with its runs; where they leave characters uncovered, those carry no attributes.
    QHMutableAttributedString(const QHAttributedString &attributedString);

    qsizetype length() const { return m_text.length(); }
    // The whole text, put together anew at each call.
    QString string() const;
    QString substring(QHRange range) const;
    QChar characterAt(qsizetype index) const;
    // Runs in text order covering the whole text, no two neighbours with equal attributes.
    QList<QHAttributedString::Run> runs() const { return m_runs.runs(); }
    qsizetype runCount() const { return m_runs.runCount(); }

    // Plain text takes the attributes of the first replaced character, else of the character
    // before, else (at the start) of the one after; styled text brings its own.
    void replaceCharacters(QHRange range, const QString &string);
    void replaceCharacters(QHRange range, const QHMutableAttributedString &attributedString);
    // The same, taking the pieces and runs of a styled text no one else needs instead of copying
    // them: nothing of it is read on the way in but where it meets the text around it.
    void replaceCharacters(QHRange range, QHMutableAttributedString &&attributedString);
    // The same for styled text kept whole (one string and its runs), without building its pieces
    // and index first.
    void replaceCharacters(QHRange range, const QHAttributedString &attributedString);
    void deleteCharacters(QHRange range) { replaceCharacters(range, QString()); }
    void append(const QHMutableAttributedString &attributedString);

    void setAttributes(const QVariantMap &attributes, QHRange range) { m_runs.setAttributes(attributes, range); }
    void addAttribute(const QString &name, const QVariant &value, QHRange range)
    {
        m_runs.addAttribute(name, value, range);
    }
    void addAttributes(const QVariantMap &attributes, QHRange range) { m_runs.addAttributes(attributes, range); }
    void removeAttribute(const QString &name, QHRange range) { m_runs.removeAttribute(name, range); }

    // The queries of QHAttributeRuns.
    const QHAttributeRuns &attributeRuns() const { return m_runs; }
    QVariantMap attributes(qsizetype index, QHRange *effectiveRange = nullptr) const
    {
        return m_runs.attributes(index, effectiveRange);
    }
    QVariantMap attributes(qsizetype index, QHRange *longestEffectiveRange, QHRange range) const
    {
        return m_runs.attributes(index, longestEffectiveRange, range);
    }
    QVariant attribute(const QString &name, qsizetype index, QHRange *effectiveRange = nullptr) const
    {
        return m_runs.attribute(name, index, effectiveRange);
    }
    QVariant attribute(const QString &name, qsizetype index, QHRange *longestEffectiveRange, QHRange range) const
    {
        return m_runs.attribute(name, index, longestEffectiveRange, range);
    }
    void enumerateAttributes(QHRange range, const QHAttributeRuns::AttributesVisitor &visit,
        QHEnumerationOrder order = QHEnumerationOrder::forward) const
    {
        m_runs.enumerateAttributes(range, visit, order);
    }
    void enumerateAttribute(const QString &name, QHRange range, const QHAttributeRuns::AttributeVisitor &visit,
        QHEnumerationOrder order = QHEnumerationOrder::forward) const
    {
        m_runs.enumerateAttribute(name, range, visit, order);
    }

    QHMutableAttributedString attributedSubstring(QHRange range) const;
    // As an immutable string to share.
    QHAttributedString toAttributedString() const { return QHAttributedString(string(), runs()); }

    friend bool operator==(const QHMutableAttributedString &a, const QHMutableAttributedString &b);

    class CharacterReader;

private:
    struct TextTraits {
        using Span = QString;
        static constexpr qsizetype kMaxSpansPerBlock = 64;
        static constexpr qsizetype kMaxPieceLength = 1024;
        static qsizetype length(const QString &piece) { return piece.size(); }
        static QString cut(const QString &piece, qsizetype from, qsizetype length) { return piece.mid(from, length); }
        static bool join(QString &left, const QString &right)
        {
            if (left.size() + right.size() > kMaxPieceLength)
                return false;
            left.append(right);
            return true;
        }
    };

    // Puts text in place of the characters in [from, to), in pieces of at most kMaxPieceLength.
    void replaceText(qsizetype from, qsizetype to, const QString &text);

    QHSpanList<TextTraits> m_text;
    QHAttributeRuns m_runs;
};

// Reads the characters of stretches of a styled string piece by piece, without putting its whole
// text together. Stretches read in text order cost least: each read starts from the piece the
// last one ended in. Valid while the string is not changed.
class QHMutableAttributedString::CharacterReader {
public:
    explicit CharacterReader(const QHMutableAttributedString &text)
        : m_text(text.m_text)
    {
    }

    // Whether the characters in range are expected; range lies within the text.
    bool matches(QHRange range, QStringView expected);
    // The characters in range; range lies within the text.
    QString read(QHRange range);

private:
    // Visits the parts of range piece by piece until visit answers false; false then.
    template <typename Visit> bool forEachPart(QHRange range, Visit visit);
    // The piece at location, from the last one read when it lies there or just after it.
    void seek(qsizetype location);

    const QHSpanList<TextTraits> &m_text;
    QHSpanList<TextTraits>::Position m_at;
    bool m_placed = false;
};
