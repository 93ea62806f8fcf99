/*
 * Finds the resource folder near the program and builds paths into it. bundle() runs the search
 * through candidateFolders() and locate() on first use and keeps the answer, even a failed one,
 * for the rest of the process. resource() then checks the disk anew on each call.
 */
#include "QHCoreResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(qhResourcesLog, "com.quillhive.resources", QtInfoMsg)

QStringList QHCoreResources::candidateFolders(const QString &programFolder)
{
    // For a program in "/opt/app/bin" the candidates are "/opt/app/share/quillhive",
    // "/opt/app/bin/resources" and "/opt/app/bin".
    const QDir program(programFolder);
    return {QDir::cleanPath(program.filePath(QStringLiteral("../share/quillhive"))),
        QDir::cleanPath(program.filePath(QStringLiteral("resources"))), QDir::cleanPath(programFolder)};
}

std::optional<QString> QHCoreResources::locate(const QStringList &candidates)
{
    for (const QString &folder : candidates) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(bundleName));
        // A plain file with the bundle's name does not count.
        if (QFileInfo(path).isDir())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> QHCoreResources::bundle()
{
    // A magic static: located exactly once, other threads wait for the answer.
    static const std::optional<QString> located = [] {
        // Without an application object there is no program folder to ask for.
        const QString programFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        auto found = locate(candidateFolders(programFolder));
        // Without the folder the process goes on: each user of a resource reports it absent.
        if (!found)
            qCCritical(qhResourcesLog) << "unable to find bundle named QHCore_QHCore";
        return found;
    }();
    return located;
}

std::optional<QString> QHCoreResources::resource(const QString &name, const QString &extension)
{
    const auto folder = bundle();
    if (!folder)
        return std::nullopt;
    // The dot is added only with an extension, so a folder can be asked for by its bare name.
    const QString file = extension.isEmpty() ? name : name + u'.' + extension;
    const QString path = QDir(*folder).filePath(file);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}
