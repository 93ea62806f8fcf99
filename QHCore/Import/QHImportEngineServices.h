/*
 * Declares the implementation of the import services that forwards to the real importers. Once it
 * is registered, callers reach it through the shared services object and need no importer headers.
 * The collecting, scanning and planning methods return their results directly, and those results
 * are what the caller passes to the matching import method, which answers through a completion.
 */
#pragma once
// The importers the main window's import commands reach: Import Files, Bear exports, Obsidian
// vaults and Capacities exports.

#include "QHCore/NoteFiles/QHImportServices.h"

class QHImportEngineServices : public QHImportServices {
public:
    // Makes these the registered importers (main thread).
    static void registerShared();

    // Answers yes for every kind.
    bool supports(Kind kind) const override;

    QStringList expandDirectories(const QStringList &urls) const override;
    void importFiles(
        const QStringList &sourceURLs, QHImportContext &context, Completion<QHImportBatchResult> completion) override;
    QList<QHBearEntry> collectBearEntries(const QString &rootURL) const override;
    void importBear(const QList<QHBearEntry> &entries, bool collapseParagraphs, QHImportContext &context,
        Completion<QHImportBatchResult> completion) override;

    QList<QHObsidianEntry> collectObsidianEntries(const QString &rootURL) const override;
    QStringList collectObsidianImages(const QString &rootURL) const override;
    // The candidates are the files that references in the notes may resolve to; the plan lists the
    // chosen sources, the sources per note and the number left unresolved.
    QHObsidianAttachmentPlan planObsidianAttachments(
        const QList<QHObsidianEntry> &entries, const QString &rootURL, const QStringList &candidates) const override;
    void importObsidian(const QList<QHObsidianEntry> &entries, const QStringList &imageURLs, const QString &rootURL,
        bool collapseParagraphs, QHImportContext &context, Progress progress,
        Completion<QHImportBatchResult> completion) override;
    QHCapacitiesScan scanCapacities(const QString &chosenFolder) const override;
    // None when the date is missing or names no day.
    std::optional<QString> capacitiesDailyDay(const std::optional<QString> &date) const override;
    void importCapacities(const QList<QHCapacitiesEntry> &entries, const QStringList &imageCandidates,
        QHDailyConflictMode conflictMode, const QHash<QString, QString> &existingDailyNotes,
        const QSet<QString> &trashedDailyDays, bool collapseParagraphs, QHImportContext &context, Progress progress,
        Completion<QHCapacitiesImportResult> completion) override;
};
