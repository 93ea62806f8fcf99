/*
 * Finds the resource bundle in a short list of folders around the program and remembers it once
 * found. A lookup by name goes through bundle(), which asks one process-wide Locator, and that
 * runs the search under its lock until it succeeds.
 */
#include "QHCoreResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(qhResourcesLog, "com.quillhive.resources", QtInfoMsg)

QStringList QHCoreResources::candidateFolders(const QString &programFolder)
{
    const QDir program(programFolder);
    // cleanPath resolves the ".." as text: a program in /opt/app/bin gives
    // /opt/app/share/quillhive first.
    return {QDir::cleanPath(program.filePath(QStringLiteral("../share/quillhive"))),
        QDir::cleanPath(program.filePath(QStringLiteral("resources"))), QDir::cleanPath(programFolder)};
}

std::optional<QString> QHCoreResources::locate(const QStringList &candidates)
{
    for (const QString &folder : candidates) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(bundleName));
        if (QFileInfo(path).isDir())
            return path;
    }
    return std::nullopt;
}

QHCoreResources::Locator::Locator(std::function<std::optional<QString>()> lookup)
    : m_lookup(std::move(lookup))
{
}

std::optional<QString> QHCoreResources::Locator::get()
{
    // The lock stays held during the lookup, so threads arriving together do not search side by
    // side. The lookup must not call get() on the same Locator, as this mutex is not recursive.
    QMutexLocker locker(&m_lock);
    if (!m_found)
        m_found = m_lookup();
    return m_found;
}

std::optional<QString> QHCoreResources::bundle()
{
    static Locator locator([] {
        // Without the application object the program's folder is unknown: nothing is searched
        // (a path relative to the working folder would find someone else's bundle).
        if (!QCoreApplication::instance())
            return std::optional<QString>();
        auto found = locate(candidateFolders(QCoreApplication::applicationDirPath()));
        // Without the folder the process goes on: each user of a resource reports it absent.
        static bool reported = false;
        // A failed search is repeated on later calls, but logged once. The flag needs no lock of
        // its own, since this code runs under the Locator's.
        if (!found && !reported) {
            reported = true;
            qCCritical(qhResourcesLog) << "unable to find bundle named QHCore_QHCore";
        }
        return found;
    });
    return locator.get();
}

std::optional<QString> QHCoreResources::resource(const QString &name, const QString &extension)
{
    const auto folder = bundle();
    if (!folder)
        return std::nullopt;
    const QString file = extension.isEmpty() ? name : name + u'.' + extension;
    const QString path = QDir(*folder).filePath(file);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}
