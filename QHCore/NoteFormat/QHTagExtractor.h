#pragma once
// What the index keeps of a note body: its tags, task counts and task lines with their metadata,
// heading paths and comments, date references, attachment names and wiki-link titles. A pure
// reading of the inline lexer's tokens; generated text between no-index markers is left out.

#include "QHPlatform/QHRange.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct QHProjectTermsSnapshot;

class QHTagExtractor {
public:
    struct TaskInfo {
        QString text;
        bool isComplete = false;
        // 0 open, 1 in progress, 2 done, 3 cancelled.
        int statusRaw = 0;
        std::optional<QDateTime> dueDate;
        std::optional<QDateTime> doneDate;
        int priority = 0;
        std::optional<QString> project;
        QStringList contexts;
        // Zero-based line of the task in the body split at "\n".
        qint64 paragraphIndex = 0;
        std::optional<QString> detail;
        std::optional<QDateTime> scheduledDate;
        QStringList headingPath;

        friend bool operator==(const TaskInfo &, const TaskInfo &) = default;
    };

    struct ExtractionResult {
        QSet<QString> tags;
        bool hasActiveTasks = false;
        qint64 activeTaskCount = 0;
        qint64 doneTaskCount = 0;
        qint64 overdueTaskCount = 0;
        QSet<QString> dateRefs;
        QList<TaskInfo> tasks;
        QStringList imageAttachments;
        // The notes the wiki links name, by their targets.
        QSet<QString> backlinks;
    };

    static inline const QString noIndexOpenMarker = QStringLiteral("<!--qh:noindex-->");
    static inline const QString noIndexCloseMarker = QStringLiteral("<!--/qh:noindex-->");

    // attachmentsDirectory: the collection's attachments folder; when given, only names of files
    // that exist there count as attachments.
    static ExtractionResult extract(const QString &body, const std::optional<QString> &attachmentsDirectory = {});
    // The same with the moment that decides what is overdue given, in the process's time zone.
    static ExtractionResult extract(
        const QString &body, const std::optional<QString> &attachmentsDirectory, const QDateTime &now);
    static QSet<QString> extractTags(const QString &body);
    // Where the body's tags stand, "#" included, in order: only what reads as a tag, never text
    // in code, link targets or no-index regions.
    static QList<QHRange> tagRanges(const QString &body);
    // One reading of the body under the given project words: where its tags stand and where the
    // task metadata tokens of a project keyword ("project:Acme", key to value) stand.
    struct MetadataRanges {
        QList<QHRange> tags;
        QList<QHRange> projectMeta;
    };
    static MetadataRanges metadataRanges(const QString &body, const QHProjectTermsSnapshot &terms);
    // The tags a note's "tags" property names, as other applications write it (a flow list, a
    // block list, items separated by commas, with or without "#"): each item that reads as a tag
    // where the body would. They join the tags of the body.
    static QSet<QString> propertyTags(const QMap<QString, QString> &userProperties);

    // The body with every line of a no-index region, its marker lines included, turned into as
    // many spaces as it has characters, so that line numbers and lengths stay as they were.
    static QString blankingNoIndexRegions(const QString &body);
};
