/*
 * Adapts the shared import services interface to the concrete importers. Calls are handed to the
 * general engine, the Bear importer, the Obsidian importer or the Capacities importer, with
 * completions and progress callbacks moved along, so results come back straight from the importer
 * that did the work. The class holds no state of its own, and the caller's context is passed on by
 * reference. Two results are reshaped on the way back: the Obsidian attachment plan is flattened,
 * and a Capacities day is cut down to its key.
 */
#include "QHCore/Import/QHImportEngineServices.h"

#include "QHCore/Import/QHBearImporter.h"
#include "QHCore/Import/QHCapacitiesImporter.h"
#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHObsidianImporter.h"
#include "QHPlatform/QHTimeZoneWatch.h"

#include <utility>

void QHImportEngineServices::registerShared()
{
    // A repeated call puts a fresh instance in place, which loses nothing because the class has no
    // fields.
    setShared(std::make_shared<QHImportEngineServices>());
    // The signal is connected on the first call only. A second connection would make the Obsidian
    // importer handle each time zone change twice. The flag is an ordinary static without a lock,
    // which is enough because registration belongs to the main thread.
    static bool following = false;
    if (!std::exchange(following, true))
        QObject::connect(&QHTimeZoneWatch::system(), &QHTimeZoneWatch::systemTimeZoneChanged,
            &QHTimeZoneWatch::system(), [] { QHObsidianImporter::timeZoneChanged(); });
}

bool QHImportEngineServices::supports(Kind kind) const
{
    (void)kind;
    // Each kind has its importer here, so the answer does not depend on the argument.
    return true;
}

QStringList QHImportEngineServices::expandDirectories(const QStringList &urls) const
{
    return QHImportEngine::expandDirectories(urls);
}

void QHImportEngineServices::importFiles(
    const QStringList &sourceURLs, QHImportContext &context, Completion<QHImportBatchResult> completion)
{
    QHImportEngine::performImport(sourceURLs, context, std::move(completion));
}

QList<QHBearEntry> QHImportEngineServices::collectBearEntries(const QString &rootURL) const
{
    return QHBearImporter::collectEntries(rootURL);
}

void QHImportEngineServices::importBear(const QList<QHBearEntry> &entries, bool collapseParagraphs,
    QHImportContext &context, Completion<QHImportBatchResult> completion)
{
    QHBearImporter::performImport(entries, collapseParagraphs, context, std::move(completion));
}

QList<QHObsidianEntry> QHImportEngineServices::collectObsidianEntries(const QString &rootURL) const
{
    return QHObsidianImporter::collectEntries(rootURL);
}

QStringList QHImportEngineServices::collectObsidianImages(const QString &rootURL) const
{
    return QHObsidianImporter::collectImages(rootURL);
}

QHObsidianAttachmentPlan QHImportEngineServices::planObsidianAttachments(
    const QList<QHObsidianEntry> &entries, const QString &rootURL, const QStringList &candidates) const
{
    const QHObsidianImporter::AttachmentPlan plan = QHObsidianImporter::planAttachments(entries, rootURL, candidates);
    QHObsidianAttachmentPlan flat;
    flat.sources = plan.sources;
    flat.unresolvedCount = plan.unresolvedCount;
    // Only the source of each reference goes into the flat plan. The entry for a note is created
    // by its first reference, so a note whose reference list is empty gets no key; look notes up
    // without assuming that one exists.
    for (auto it = plan.perNote.cbegin(); it != plan.perNote.cend(); ++it)
        for (const QHObsidianImporter::AttachmentRef &ref : it.value())
            flat.perNote[it.key()] << ref.source;
    return flat;
}

void QHImportEngineServices::importObsidian(const QList<QHObsidianEntry> &entries, const QStringList &imageURLs,
    const QString &rootURL, bool collapseParagraphs, QHImportContext &context, Progress progress,
    Completion<QHImportBatchResult> completion)
{
    QHObsidianImporter::performImport(
        entries, imageURLs, rootURL, collapseParagraphs, context, std::move(progress), std::move(completion));
}

QHCapacitiesScan QHImportEngineServices::scanCapacities(const QString &chosenFolder) const
{
    return QHCapacitiesImporter::scan(chosenFolder);
}

std::optional<QString> QHImportEngineServices::capacitiesDailyDay(const std::optional<QString> &date) const
{
    // A date the importer cannot turn into a day stays none, so the caller can tell it from a real
    // key.
    if (const std::optional<QHCapacitiesImporter::DailyDay> day = QHCapacitiesImporter::dailyDay(date))
        return day->key;
    return std::nullopt;
}

void QHImportEngineServices::importCapacities(const QList<QHCapacitiesEntry> &entries,
    const QStringList &imageCandidates, QHDailyConflictMode conflictMode,
    const QHash<QString, QString> &existingDailyNotes, const QSet<QString> &trashedDailyDays,
    bool collapseParagraphs, QHImportContext &context, Progress progress,
    Completion<QHCapacitiesImportResult> completion)
{
    QHCapacitiesImporter::performImport(entries, imageCandidates, conflictMode, existingDailyNotes, trashedDailyDays,
        collapseParagraphs, context, std::move(progress), std::move(completion));
}
