#include "QHCore/Import/QHImportEngineServices.h"

#include "QHCore/Import/QHBearImporter.h"
#include "QHCore/Import/QHImportEngine.h"

void QHImportEngineServices::registerShared()
{
    setShared(std::make_shared<QHImportEngineServices>());
}

bool QHImportEngineServices::supports(Kind kind) const
{
    return kind == Kind::files || kind == Kind::bear;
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

// Not answered (supports() says so): the commands that would ask are disabled.

QList<QHObsidianEntry> QHImportEngineServices::collectObsidianEntries(const QString &) const
{
    return {};
}

QStringList QHImportEngineServices::collectObsidianImages(const QString &) const
{
    return {};
}

QHObsidianAttachmentPlan QHImportEngineServices::planObsidianAttachments(
    const QList<QHObsidianEntry> &, const QString &, const QStringList &) const
{
    return {};
}

void QHImportEngineServices::importObsidian(const QList<QHObsidianEntry> &, const QStringList &, const QString &, bool,
    QHImportContext &, Progress, Completion<QHImportBatchResult> completion)
{
    if (completion)
        completion({});
}

QHCapacitiesScan QHImportEngineServices::scanCapacities(const QString &) const
{
    return {};
}

std::optional<QString> QHImportEngineServices::capacitiesDailyDay(const std::optional<QString> &) const
{
    return std::nullopt;
}

void QHImportEngineServices::importCapacities(const QList<QHCapacitiesEntry> &, const QStringList &,
    QHDailyConflictMode, const QHash<QString, QString> &, const QSet<QString> &, bool, QHImportContext &, Progress,
    Completion<QHCapacitiesImportResult> completion)
{
    if (completion)
        completion({});
}
