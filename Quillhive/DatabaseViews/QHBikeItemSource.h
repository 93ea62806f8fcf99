#pragma once
// Gathers the rows of the outlines in the external folders as items for a database view over
// outline rows. The folders resolve on the main thread; the outlines are read and made into
// items on the thread pool over copied values; the report comes back on the main thread. Requests
// made while a scan runs are coalesced: one more scan runs after it, and only the latest
// completion is called, with both reports. Nothing is kept between scans. Where the outlines lie
// comes from the folders the application registers at launch.

#include "QHCore/DatabaseViews/QHItem.h"
#include "QHCore/Properties/QHPropertyDefinition.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QHPropertySchemaSource;

class QHBikeItemSource : public QObject {
    Q_OBJECT
public:
    struct Report {
        // Folder by folder, in each in the scanner's order.
        QList<QHItem> items;
        qint64 scannedFiles = 0;
        QStringList skippedDataless;
        QStringList failedFiles;
    };
    using Completion = std::function<void(const Report &)>;

    // Main thread, before each scan.
    struct Folders {
        // The paths of the folders to scan, in order; none while outside folders are switched off.
        std::function<QStringList()> roots;
        // Makes the queued outline attribute renames, so the scan reads the names as they are now.
        std::function<void()> applyPendingRenames;
    };
    // The application's folders; until they are set there are none.
    static void setSharedFolders(Folders folders);

    // Over the shared folders and the registered property schema.
    explicit QHBikeItemSource(QObject *parent = nullptr);
    QHBikeItemSource(Folders folders, std::shared_ptr<QHPropertySchemaSource> schema, QObject *parent = nullptr);
    ~QHBikeItemSource() override;

    // Main thread; the completion is called there, unless the source is gone by then.
    void scan(Completion completion);

    bool scanInFlight() const { return m_scanInFlight; }
    bool rescanQueued() const { return m_rescanQueued; }

    // The background pass: the folders' outlines, their rows with text, as items.
    static Report gather(const QStringList &roots, const QList<QHPropertyDefinition> &definitions);

private:
    void start();
    void deliver(Report report);

    Folders m_folders;
    std::shared_ptr<QHPropertySchemaSource> m_schema;
    bool m_scanInFlight = false;
    bool m_rescanQueued = false;
    // Kept after it is called.
    Completion m_pending;
};
