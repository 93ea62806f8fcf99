/*
 * Each scan takes the folder paths and property definitions on the calling thread, hands copies of
 * them to a background pass, and returns the finished report to deliver(). Two flags and one
 * stored completion carry the state between scan(), start() and deliver(). The background pass is
 * a static function, so it touches none of that state and needs no lock.
 */
#include "QHBikeItemSource.h"

#include "QHCore/DatabaseViews/QHBikeItemAdapter.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHOffMain.h"

#include <QPointer>

namespace {

// The outline files the external folders' file list opens.
constexpr qint64 kMaxOutlineSize = 5'242'880;

QHBikeItemSource::Folders &sharedFolders()
{
    static QHBikeItemSource::Folders folders;
    return folders;
}

} // namespace

void QHBikeItemSource::setSharedFolders(Folders folders)
{
    sharedFolders() = std::move(folders);
}

QHBikeItemSource::QHBikeItemSource(QObject *parent)
    : QHBikeItemSource(sharedFolders(), nullptr, parent)
{
}

QHBikeItemSource::QHBikeItemSource(Folders folders, std::shared_ptr<QHPropertySchemaSource> schema, QObject *parent)
    : QObject(parent)
    , m_folders(std::move(folders))
    , m_schema(std::move(schema))
{
}

QHBikeItemSource::~QHBikeItemSource() = default;

void QHBikeItemSource::scan(Completion completion)
{
    m_pending = std::move(completion);
    if (m_scanInFlight) {
        // The new completion has already replaced the stored one, so the running scan's report
        // goes to it too. Three requests during one scan still lead to a single further scan.
        m_rescanQueued = true;
        return;
    }
    start();
}

void QHBikeItemSource::start()
{
    m_scanInFlight = true;
    const QStringList roots = m_folders.roots ? m_folders.roots() : QStringList();
    if (m_folders.applyPendingRenames)
        m_folders.applyPendingRenames();
    const std::shared_ptr<QHPropertySchemaSource> schema = m_schema ? m_schema : QHPropertySchemaSource::registered();
    const QList<QHPropertyDefinition> definitions = schema->loadAll();
    qhOffMain(
        this, [roots, definitions] { return gather(roots, definitions); },
        [this](Report report) { deliver(std::move(report)); });
}

QHBikeItemSource::Report QHBikeItemSource::gather(
    const QStringList &roots, const QList<QHPropertyDefinition> &definitions)
{
    Report report;
    QList<QHBikeTaskEntry> entries;
    for (const QString &root : roots) {
        QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(root, kMaxOutlineSize);
        entries.append(std::move(scan.entries));
        report.scannedFiles += scan.scannedFiles;
        report.skippedDataless.append(scan.skippedDataless);
        report.failedFiles.append(scan.failedFiles);
    }
    entries.removeIf([](const QHBikeTaskEntry &entry) { return entry.text.trimmed().isEmpty(); });
    report.items = QHBikeItemAdapter::items(entries, definitions, roots);
    return report;
}

void QHBikeItemSource::deliver(Report report)
{
    m_scanInFlight = false;
    // The completion may replace itself or end the source's life.
    const QPointer<QHBikeItemSource> alive(this);
    // A local copy is called, because the completion may call scan() and overwrite m_pending while
    // it is still running. The in-flight flag is already cleared, so such a call starts at once.
    if (const Completion completion = m_pending)
        completion(report);
    if (!alive)
        return;
    if (m_rescanQueued) {
        m_rescanQueued = false;
        // scan() takes its argument by value, so passing m_pending and storing it back is well
        // defined.
        if (m_pending)
            scan(m_pending);
    }
}
