#pragma once
// The words of the project manager's rename, delete, strip and archive commands: their
// confirmations and the reports after a pass. Pure.

#include "QHCore/Projects/QHProjectFileRewrite.h"
#include "QHCore/Projects/QHProjectStore.h"

#include <QString>
#include <QStringList>

namespace QHProjectCommandTexts {

// "a, b, c, d, …": the first `shown` names, an ellipsis when there are more.
QString nameList(const QStringList &names, int shown);
// The name typed into the rename field: trimmed, each inner space a "-".
QString cleanedName(const QString &typed);

QString renameInformative(const QString &name, bool isArchived, const QStringList &subProjects,
    const QHProjectReferenceCounts &counts);
QString renameReportMessage(const QString &from, const QString &to);
QString renameReport(const QHProjectFileRewrite::Result &result);
QString existsMessage();
QString existsInformative(const QString &name);

QString referenceSummary(const QHProjectReferenceCounts &counts, const QString &owner);
QString consequenceSentences(int done, int cancelled, const QString &shownName, const QString &archiveName);

QString subtreeDeleteMessage(const QString &name, int subProjects);
QString subtreeDeleteInformative(const QStringList &subProjects, const QHProjectReferenceCounts &sums);
QString stripMessage(const QString &name);
QString stripInformative(const QString &name, const QHProjectReferenceCounts &counts);
QString registryDeleteMessage(const QString &name);
QString registryDeleteInformative(bool isArchived);
QString stripReportMessage(const QString &name);
QString subtreeReportMessage(const QString &name);
// The report after a strip (withNothingSkipped: " 0 files could not be modified." when so).
QString removalReport(const QHProjectFileRewrite::Result &result, bool withNothingSkipped);

QString archiveVerb(bool isArchived);
QString archiveMessage(const QString &verb, const QString &name, int subProjects);
QString archiveInformative(const QStringList &subProjects);

} // namespace QHProjectCommandTexts
