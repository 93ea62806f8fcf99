#pragma once
// What the main window's import flows need of the importers: the context every import writes
// through, the results they hand back, and one service that scans and imports plain files, Bear
// exports, Obsidian vaults and Capacities exports. The importers register the service; until they
// do, the import commands are disabled.
// Scans (collect*, plan*, scan*) are synchronous and may run on any thread. The import* calls run
// on the main thread, hold QHImportActivity while they run and answer through their completion,
// also on the main thread; their progress callbacks are called there too.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QHModelContext;
class QHTag;

// Where and how an import writes its notes. Imports take it by reference and may update it (a
// tag they create joins tagsByText).
struct QHImportContext {
    // The collection folder the notes are written to.
    QString destinationFolder;
    // The collection's ".attachments" folder; none when it could not be made.
    std::optional<QString> attachmentsDirectory;
    // The index context the imports write through.
    std::shared_ptr<QHModelContext> context;
    // Every tag row of that context by its text.
    QHash<QString, std::shared_ptr<QHTag>> tagsByText;
    // The file a note of that name gets, through the sync engine; empty without one.
    std::function<QString(const QString &name)> documentURLProvider;
};

// A file that could not be imported and why.
struct QHImportError {
    QString filename;
    QString reason;
    bool operator==(const QHImportError &) const = default;
};

struct QHImportBatchResult {
    int importedCount = 0;
    int skippedCount = 0;
    QList<QHImportError> errors;
};

struct QHBearEntry {
    QString url;
    QString tag;
};

struct QHObsidianFrontMatter {
    std::optional<QString> title;
    QStringList aliases;
    QStringList tags;
    std::optional<QString> date;
    std::optional<QString> cssclass;
};

struct QHObsidianEntry {
    QString url;
    std::optional<QString> folderTag;
    std::optional<QHObsidianFrontMatter> frontMatter;
    QString body;
};

struct QHObsidianAttachmentPlan {
    // The pictures some note refers to.
    QStringList sources;
    // Each note's pictures, by the note's URL.
    QHash<QString, QStringList> perNote;
    int unresolvedCount = 0;
};

struct QHCapacitiesFrontMatter {
    std::optional<QString> type;
    std::optional<QString> title;
    std::optional<QString> date;
    std::optional<QString> createdAt;
    QStringList tags;
    std::optional<QString> status;
    std::optional<QString> priority;
    std::optional<QString> completed;
    std::optional<QString> phone;
    std::optional<QString> contact;
    QStringList organisations;
    std::optional<QString> category;
    std::optional<QString> memoryJog;
    QStringList collections;
    bool operator==(const QHCapacitiesFrontMatter &) const = default;
};

struct QHCapacitiesEntry {
    QString url;
    QString folderName;
    QHCapacitiesFrontMatter frontMatter;
    QString body;

    bool isDailyNote() const { return folderName == QStringLiteral("DailyNotes"); }
    // The front matter's title, else the file name without its extension.
    QString title() const;
};

struct QHCapacitiesScan {
    QString rootURL;
    QList<QHCapacitiesEntry> entries;
    QStringList imageCandidates;
    int usedImageCount = 0;
    QSet<QString> existingTitles;
    // The library's daily note of each day, by day key.
    QHash<QString, QString> existingDailyNotes;
    QSet<QString> trashedDailyDays;
};

// What happens to a day that already has a daily note.
enum class QHDailyConflictMode { append, overwrite, skip };

struct QHCapacitiesImportResult {
    int notes = 0;
    int dailyNotes = 0;
    int dailyNotesSkipped = 0;
    int dailyNotesInTrash = 0;
    int pictures = 0;
    QList<QHImportError> errors;
};

class QHImportServices {
public:
    virtual ~QHImportServices() = default;

    using Progress = std::function<void(int current, int total)>;
    template <class Result> using Completion = std::function<void(Result)>;

    // The imports the service answers; a command whose kind it does not answer is disabled.
    enum class Kind { files, bear, obsidian, capacities };
    virtual bool supports(Kind kind) const
    {
        (void)kind;
        return true;
    }

    // The largest asset a files import copies, in bytes.
    static constexpr qint64 maxAssetSize = 20'000'000;

    // ---- Files ----
    // The chosen files, and what importable files and ".textbundle" packages the chosen folders
    // hold, in order; what does not exist is dropped.
    virtual QStringList expandDirectories(const QStringList &urls) const = 0;
    virtual void importFiles(
        const QStringList &sourceURLs, QHImportContext &context, Completion<QHImportBatchResult> completion)
        = 0;

    // ---- Bear ----
    virtual QList<QHBearEntry> collectBearEntries(const QString &rootURL) const = 0;
    virtual void importBear(const QList<QHBearEntry> &entries, bool collapseParagraphs, QHImportContext &context,
        Completion<QHImportBatchResult> completion)
        = 0;

    // ---- Obsidian ----
    virtual QList<QHObsidianEntry> collectObsidianEntries(const QString &rootURL) const = 0;
    virtual QStringList collectObsidianImages(const QString &rootURL) const = 0;
    virtual QHObsidianAttachmentPlan planObsidianAttachments(
        const QList<QHObsidianEntry> &entries, const QString &rootURL, const QStringList &candidates) const = 0;
    virtual void importObsidian(const QList<QHObsidianEntry> &entries, const QStringList &imageURLs,
        const QString &rootURL, bool collapseParagraphs, QHImportContext &context, Progress progress,
        Completion<QHImportBatchResult> completion)
        = 0;

    // ---- Capacities ----
    virtual QHCapacitiesScan scanCapacities(const QString &chosenFolder) const = 0;
    // The day key of a front-matter date; none when there is no date or it cannot be read.
    virtual std::optional<QString> capacitiesDailyDay(const std::optional<QString> &date) const = 0;
    virtual void importCapacities(const QList<QHCapacitiesEntry> &entries, const QStringList &imageCandidates,
        QHDailyConflictMode conflictMode, const QHash<QString, QString> &existingDailyNotes,
        const QSet<QString> &trashedDailyDays, bool collapseParagraphs, QHImportContext &context, Progress progress,
        Completion<QHCapacitiesImportResult> completion)
        = 0;

    // The registered importers; none until they register. Main thread only.
    static std::shared_ptr<QHImportServices> shared();
    static void setShared(std::shared_ptr<QHImportServices> services);
};
