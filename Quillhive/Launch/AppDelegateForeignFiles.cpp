// The foreign files of the collection folder that the user chose to leave alone.

#include "AppDelegate.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QStringList>

namespace {
const QString kIgnoredForeignFiles = QStringLiteral("ignoredForeignFiles");
} // namespace

QSet<QString> AppDelegate::ignoredForeignFiles()
{
    const std::optional<QStringList> stored = QHUserDefaults::standard().stringListForKey(kIgnoredForeignFiles);
    return stored ? QSet<QString>(stored->cbegin(), stored->cend()) : QSet<QString>();
}

void AppDelegate::setIgnoredForeignFiles(const QSet<QString> &paths)
{
    QHUserDefaults::standard().setStringList(kIgnoredForeignFiles, QStringList(paths.cbegin(), paths.cend()));
}
