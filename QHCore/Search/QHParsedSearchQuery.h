#pragma once
// A search text split into free words and qualifiers: "tag:" words, "has:tasks", "is:favourite"
// (or "is:favorite") and "is:overdue", recognised in any letter case as whole words.

#include "QHSearchTagRule.h"

#include <QList>
#include <QString>
#include <QStringList>

class QHModelContext;
class QHNote;

struct QHParsedSearchQuery {
    // The other words as typed, joined by single spaces.
    QString textQuery;
    // The cleaned values of the "tag:" words in order, as typed, duplicates kept.
    QStringList tags;
    bool hasActiveTasks = false;
    bool isFavourite = false;
    bool hasOverdue = false;

    // Words are split at tabs and space separators; line breaks do not separate.
    static QHParsedSearchQuery parse(const QString &text);

    bool hasQualifiers() const { return !tags.isEmpty() || hasActiveTasks || isFavourite || hasOverdue; }
    bool isEmpty() const { return textQuery.isEmpty() && !hasQualifiers(); }

    // One rule per tag, resolved against the tag names the collection knows.
    QList<QHSearchTagRule> tagRules(const QStringList &knownNames) const;
    // The same against the context's tag rows; a failed read counts as no tags. With no tags the
    // context is not read.
    QList<QHSearchTagRule> tagRules(QHModelContext &context) const;
    // Whether the note meets every rule (some tag of it each) and every flag set; the text and
    // the query's own tags are not read.
    bool qualifiersMatch(const QHNote &note, const QList<QHSearchTagRule> &rules) const;

    friend bool operator==(const QHParsedSearchQuery &, const QHParsedSearchQuery &) = default;
};
