#pragma once
// Capacities exports (unzipped, Markdown): one folder per kind of object, one note file per
// object, pictures and files in "Images/Media". Notes of every kind arrive tagged below
// "imported/capacities", tasks become task lines and people get a block of their details, links
// between objects become [[links]], embedded files are copied into ".attachments", and days
// become daily notes or are merged into the collection's existing ones as the user chose.
// The reads never follow a link and read only plain files. Everything but performImport may run
// on any thread.

#include "QHCore/NoteFiles/QHImportServices.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QHModelContext;

namespace QHCapacitiesImporter {

using Entry = QHCapacitiesEntry;
using FrontMatter = QHCapacitiesFrontMatter;
using Scan = QHCapacitiesScan;
using DailyConflictMode = QHDailyConflictMode;
using ImportResult = QHCapacitiesImportResult;

inline const QString dailyNotesFolder = QStringLiteral("DailyNotes");
inline const QString tagPrefix = QStringLiteral("imported/capacities/");

// Sub-folders of an export that hold no notes.
const QSet<QString> &ignoredExportFolders();

Scan scan(const QString &chosenFolder);
// The chosen folder's "Notes" when that holds "DailyNotes" or "AtomicNotes"; else the folder.
QString effectiveRoot(const QString &chosenFolder);
// The Markdown files of the root's sub-folders (one level), in listing order; empty notes are
// dropped unless they are days.
QList<Entry> collectEntries(const QString &rootURL);
// The attachment files of the root's "Images/Media".
QStringList imageCandidates(const QString &rootURL);

struct AttachmentPlan {
    // The candidates some note embeds, once each, in order of first reference.
    QStringList sources;
    // Picture references naming no candidate, every occurrence counted.
    int unresolvedCount = 0;
};
AttachmentPlan planAttachments(const QList<Entry> &entries, const QStringList &candidates);

QSet<QString> existingTitles(QHModelContext &context);
// By day key: the file of the day's live daily note (the first met).
QHash<QString, QString> existingDailyNotes(QHModelContext &context);
QSet<QString> trashedDailyDays(QHModelContext &context);

std::pair<FrontMatter, QString> parseFrontMatter(const QString &text);
// An internet date-time (with or without a fraction of a second) or a day at midnight UTC.
std::optional<QDateTime> parseDate(const std::optional<QString> &text);
struct DailyDay {
    QDateTime date;
    QString key;
};
// The day a daily note's front-matter date names, from its first ten characters.
std::optional<DailyDay> dailyDay(const std::optional<QString> &date);

// ---- Text ----
// "[Label](../Folder/Name.md)" becomes "[[Name]]".
QString convertLinks(const QString &text);
// Pictures of "../Images/Media/" that were copied point into ".attachments/".
QString rewriteImagePaths(const QString &text, const QHash<QString, QString> &importedImages);
// The title line becomes a task line with its status, completion day and priority.
QString convertTask(const QString &body, const FrontMatter &frontMatter);
// A block of the person's phone, email, category, organisations and memory jog below the title.
QString convertPerson(const QString &body, const FrontMatter &frontMatter);
QString kebabCase(const QString &text);
// "imported/capacities/<folder>/<tag>/…", every part in kebab case.
QString tagPath(const QString &folderName, const QStringList &tags);

// Call on the main thread; the context must live until the completion has run.
void performImport(const QList<Entry> &entries, const QStringList &imageCandidates, DailyConflictMode conflictMode,
    const QHash<QString, QString> &existingDailyNotes, const QSet<QString> &trashedDailyDays,
    bool collapseParagraphs, QHImportContext &importContext, QHImportServices::Progress progress,
    QHImportServices::Completion<ImportResult> completion);

} // namespace QHCapacitiesImporter
