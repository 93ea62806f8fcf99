#pragma once
// Obsidian vaults: every Markdown note of the vault's folder tree becomes a note with its
// front-matter title, date and tags and a tag per folder below "imported/obsidian"; the pictures
// and files its embeds and images name, wherever they lie in the vault, are copied once into the
// collection's ".attachments" and the references rewritten to point there. Wiki links, aliased
// and with headings, stay as written.
// The walks never follow a link, never enter hidden folders or those of skippedFolderNames, and
// read only plain files. Everything but performImport may run on any thread.

#include "QHCore/NoteFiles/QHImportServices.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace QHObsidianImporter {

using ObsidianEntry = QHObsidianEntry;
using ObsidianFrontMatter = QHObsidianFrontMatter;

inline const QString defaultTag = QStringLiteral("imported/obsidian");
inline const QString tagPrefix = QStringLiteral("imported/obsidian/");

// Folders no walk of a vault enters.
const QSet<QString> &skippedFolderNames();

// The notes of the vault in walk order: Markdown files (any letter case of "md") that are no
// drawing (".excalidraw.md"), are UTF-8, and hold a body that is not blank and has at most
// 5,000,000 characters. Empty when the folder cannot be read.
QList<ObsidianEntry> collectEntries(const QString &rootURL);
struct ParsedFile {
    std::optional<ObsidianFrontMatter> frontMatter;
    QString body;
};
// Splits a note's text (line feeds only) into its front matter and its body.
ParsedFile parseFile(const QString &text);
// "imported/obsidian/" and the note's folders below the vault, each made tag-safe; none for a
// note directly in the vault.
std::optional<QString> obsidianTag(const QString &noteURL, const QString &relativeTo);
// A front-matter date: a bare day at local midnight, an internet date-time, or one of the
// patterns notes commonly use, read in the current time zone.
std::optional<QDateTime> parseDate(const QString &text);
// Drops the date readers, so that the next date is read in the zone in force now.
void timeZoneChanged();

// ---- Attachments ----

// One reference of a note resolved to a file of the vault.
struct AttachmentRef {
    // A wiki embed's target (trimmed), or a standard image's last path component as written.
    QString key;
    // The standardised path of the file.
    QString source;
    bool isWiki = false;
    bool operator==(const AttachmentRef &) const = default;
};
struct AttachmentPlan {
    // Each file some reference resolved to, once, in the order first resolved.
    QStringList sources;
    // By note URL: its resolved references in text order (wiki embeds first).
    QHash<QString, QList<AttachmentRef>> perNote;
    // References resolved to no file, every occurrence counted.
    int unresolvedCount = 0;
};
// The attachment files of the vault (the kinds of QHAttachmentTypes) in walk order; links left out.
QStringList collectImages(const QString &rootURL);
// Resolves every reference through indexes of the candidates made once, without reading the vault.
AttachmentPlan planAttachments(
    const QList<ObsidianEntry> &entries, const QString &rootURL, const QStringList &candidates);
// Mapped wiki embeds become "![](.attachments/<name>)".
QString convertImageEmbeds(const QString &text, const QHash<QString, QString> &imageMapping);
// Mapped standard images become references into ".attachments/" (links for files that are no
// pictures).
QString rewriteStandardImagePaths(const QString &text, const QHash<QString, QString> &imageMapping);
// An embed of an attachment that kept its wiki form loses its size or display part
// ("![[pic.png|300]]" becomes "![[pic.png]]"); every other wiki link stays as written.
QString dropEmbedDisplayParts(const QString &text);

// The run: attachments planned and copied off the main thread before the first note, then the
// notes one after another. Call on the main thread; the context must live until the completion.
void performImport(const QList<ObsidianEntry> &entries, const QStringList &imageURLs, const QString &rootURL,
    bool collapseParagraphs, QHImportContext &importContext, QHImportServices::Progress progress,
    QHImportServices::Completion<QHImportBatchResult> completion);

} // namespace QHObsidianImporter
