#include "QHBikeItemSource.h"

#include "QHCore/DatabaseViews/QHBikeItemAdapter.h"
#include "QHCore/NoteFiles/QHBikeTaskScanner.h"
#include "QHCore/Properties/QHPropertySchemaSource.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/PropertyRewrites/QHPropertyRewriteOutlines.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"

#include <QPointer>

QHBikeItemSource::QHBikeItemSource(QObject *parent)
    : QHBikeItemSource(QHExternalFoldersStore::shared(), nullptr, parent)
{
}

QHBikeItemSource::QHBikeItemSource(
    QHExternalFoldersStore &folders, std::shared_ptr<QHPropertySchemaSource> schema, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_schema(std::move(schema))
{
}

QHBikeItemSource::~QHBikeItemSource() = default;

void QHBikeItemSource::scan(Completion completion)
{
    m_pending = std::move(completion);
    if (m_scanInFlight) {
        m_rescanQueued = true;
        return;
    }
    start();
}

void QHBikeItemSource::start()
{
    m_scanInFlight = true;
    QStringList roots;
    if (QHExternalFoldersStore::isFeatureEnabled()) {
        for (const QHExternalFolder &folder : m_folders.folders()) {
            if (const std::optional<QString> root = m_folders.resolvedURL(folder))
                roots.append(*root);
        }
    }
    QHPropertyRewriteOutlines::applyPending();
    const std::shared_ptr<QHPropertySchemaSource> schema = m_schema ? m_schema : QHPropertySchemaSource::registered();
    const QList<QHPropertyDefinition> definitions = schema->loadAll();
    qhOffMain(
        this, [roots, definitions] { return gather(roots, definitions); },
        [this](Report report) { deliver(std::move(report)); });
}

QHBikeItemSource::Report QHBikeItemSource::gather(const QStringList &roots, const QList<QHPropertyDefinition> &definitions)
{
    Report report;
    QList<QHBikeTaskEntry> entries;
    for (const QString &root : roots) {
        QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(root, QHExternalFoldersStore::maxFileSize);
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
    if (const Completion completion = m_pending)
        completion(report);
    if (!alive)
        return;
    if (m_rescanQueued) {
        m_rescanQueued = false;
        if (m_pending)
            scan(m_pending);
    }
}
