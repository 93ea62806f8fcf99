/*
 * Turns an exported folder into import items and hands them to the shared import run.
 * collectEntries pairs each file with a tag made from its folders, and performImport gives each
 * entry a step that prepares the text and a step that writes the note.
 */
#include "QHCore/Import/QHBearImporter.h"

#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Import/QHImportRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QSet<QString> &bearExtensions()
{
    static const QSet<QString> extensions { QStringLiteral("md"), QStringLiteral("txt"), QStringLiteral("text"),
        QStringLiteral("markdown"), QStringLiteral("textbundle") };
    return extensions;
}

} // namespace

QList<QHBearEntry> QHBearImporter::collectEntries(const QString &rootURL)
{
    QList<QHBearEntry> entries;
    if (!QFileInfo(rootURL).isDir())
        return entries;
    // An entry without folders gets an empty tag, which performImport replaces with defaultTag.
    for (const QString &item : QHImportEngine::itemsBelow(rootURL, bearExtensions()))
        entries << QHBearEntry { item, bearTag(item, rootURL).value_or(QString()) };
    return entries;
}

std::optional<QString> QHBearImporter::bearTag(const QString &item, const QString &relativeTo)
{
    QStringList components = QHImportEngine::foldersBelow(item, relativeTo);
    if (components.isEmpty())
        return std::nullopt;
    // Spaces go before joining: the folders "Work Notes" and "Q1" give
    // "imported/bear/Work-Notes/Q1".
    for (QString &component : components)
        component.replace(u' ', u'-');
    return tagPrefix + components.join(u'/');
}

void QHBearImporter::performImport(const QList<BearEntry> &entries, bool collapseParagraphs,
    QHImportContext &importContext, QHImportServices::Completion<QHImportBatchResult> completion)
{
    QList<QHImportRun::Item> items;
    for (const BearEntry &entry : entries) {
        const QString tag = entry.tag.isEmpty() ? defaultTag : entry.tag;
        const QString url = entry.url;
        const bool bundle = QFileInfo(url).suffix().toLower() == u"textbundle";
        // Both steps capture copies, because the run holds them after this loop's variables are
        // gone.
        items << QHImportRun::Item { QFileInfo(url).fileName(),
            [=]() -> QHImportEngine::Prepared {
                // A bundle is not prepared; the empty result is what sends the write step to
                // importTextBundle.
                if (bundle)
                    return {};
                return QHImportEngine::preparePlainTextFile(url, tag, collapseParagraphs, tagPrefix);
            },
            [=](const QHImportEngine::Prepared &prepared, QHImportWriter &writer) {
                if (prepared.isEmpty())
                    return QHImportEngine::importTextBundle(url, writer, tag, tagPrefix);
                return QHImportEngine::writePrepared(prepared, QFileInfo(url).fileName(), writer);
            } };
    }
    QHImportRun::start(importContext, std::move(items), {}, std::move(completion));
}
