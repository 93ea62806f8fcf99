#pragma once
// The self-contained page that shows two versions of a note (header, summary, property table,
// unified and side-by-side line diffs, merge preview) and the fragment in which the user
// resolves a merge, conflict by conflict. Pure functions of their arguments.

#include "QHCore/Diff/QHLineDiff.h"
#include "QHCore/Diff/QHPropertyDiff.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QHDiffHTML {
public:
    // One side of the comparison.
    struct VersionInfo {
        std::optional<QString> device;
        std::optional<QDateTime> date;
        // The column title of the side in the side-by-side layout.
        QString label;
    };

    // `viewMode` is "unified" or "sidebyside"; `showResolutionButtons` changes nothing, as the
    // host shows those buttons in its own toolbar.
    static QString generate(const QString &title, const QList<QHLineDiff::DiffLine> &diffLines,
        const QHLineDiff::DiffSummary &summary, const QList<QHPropertyDiff::PropertyChange> &propertyChanges,
        const QHPropertyDiff::PropertyDiffSummary &propertySummary, const VersionInfo &mineInfo,
        const VersionInfo &theirsInfo, bool isDark, bool showResolutionButtons,
        const std::optional<QString> &mergePreviewText, const QString &viewMode);

    // A fragment for the body of a page that carries the style sheet and script: one choice per
    // property conflict ("mine" or "theirs") and per text conflict ("mine", "theirs" or
    // "both"), "mine" where none is recorded, and the merged text. `isDark` changes nothing.
    static QString generateMergePreview(const QList<QHLineDiff::MergeChunk> &chunks, const QMap<int, QString> &choices,
        const QList<QHPropertyDiff::Conflict> &propertyConflicts, const QMap<QString, QString> &propertyChoices,
        bool isDark);

    // The content security policy of both pages: only their own inline script and style.
    static QString contentSecurityPolicy();

    // Note text made safe to stand in HTML text and attribute values.
    static QString escapeHTML(const QString &text);
    // The content of a single-quoted script string that reads back as the text.
    static QString escapeScriptString(const QString &text);
};
