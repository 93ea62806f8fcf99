#pragma once
// The choices of List Notes: how recently a note changed, and whether a tag takes its sub-tags.
// Each case stands for the note filters' case of the same raw value.

#include "QHCore/Queries/QHNoteFilters.h"

#include <QList>
#include <QString>

#include <optional>

struct QHNoteRecencyFilter {
    using Case = QHNoteFilters::RecencyWindow;
    static QList<Case> allCases() { return { Case::any, Case::today, Case::last7Days, Case::last30Days }; }
    static QString rawValue(Case value) { return QHNoteFilters::rawValue(value); }
    static std::optional<Case> fromRawValue(const QString &raw) { return QHNoteFilters::recencyWindow(raw); }
    static QString title(Case value);
    static QString typeName() { return QStringLiteral("Recency"); }
};

struct QHTagMatchMode {
    using Case = QHNoteFilters::TagMatch;
    static QList<Case> allCases() { return { Case::exact, Case::subtree }; }
    static QString rawValue(Case value) { return QHNoteFilters::rawValue(value); }
    static std::optional<Case> fromRawValue(const QString &raw) { return QHNoteFilters::tagMatch(raw); }
    static QString title(Case value);
    static QString typeName() { return QStringLiteral("Tag Match Mode"); }
};
