#pragma once
// What every import into a collection shares: the importable and attachable kinds and the limits,
// the text and tag operations that nest and append tags, the reading of an outside text file
// (only a plain file, never through a link, never a huge one, never bytes that are no text), the
// note names an import takes, the attachment copier, and the link rows connected at a run's end.
// Pure functions may run on any thread; the file operations run off the main thread.

#include "QHCore/NoteFiles/QHImportServices.h"
#include "QHPlatform/QHRegex.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QHImportWriter;
struct QHImportNoteFacts;
class QHModelContext;

class QHImportEngine {
public:
    using ImportContext = QHImportContext;
    using ImportBatchResult = QHImportBatchResult;
    using Errors = QList<QHImportError>;

    // "md", "txt", "text", "markdown", "textbundle", "bike".
    static const QSet<QString> &importableExtensions();
    static const QSet<QString> &allowedAttachmentExtensions();
    static constexpr qint64 maxAssetSize = QHImportServices::maxAssetSize;
    static constexpr qsizetype maxBodyCharacters = 5'000'000;
    // A text file larger than this is refused unread: no UTF-8 or Mac OS Roman text of it can
    // stay within the body limit.
    static constexpr qint64 maxTextFileBytes = 20'000'000;
    static constexpr qint64 maxOutlineBytes = 5'000'000;

    // Letters (with their marks), decimal digits, "-" and "/" stay; every other scalar becomes "-".
    static QString readableTag(const QString &text);
    // Nests the inline tags of the text under the prefix, leaving fenced code alone.
    static QString prefixInlineTags(const QString &text, const QString &prefix);
    // The body without its outer line breaks, then an empty line and "#" with the tag.
    static QString appendTagToBody(const QString &body, const QString &tag);
    // Empty lines go; single line breaks stay.
    static QString collapseMarkdownParagraphs(const QString &text);
    static QString stripYAMLQuotes(const QString &value);
    // The line that closes a front-matter block opened by the first line ("---" each, spaces and
    // tabs around them aside); none when the first line opens none or nothing closes it.
    static std::optional<qsizetype> frontMatterEnd(const QStringList &lines);
    // A front-matter value "[a, 'b', c]": its items trimmed and unquoted, empty ones left out;
    // none for a value that is no such list.
    static std::optional<QStringList> inlineList(const QString &value);
    // The folders between the root and the item, outermost first; empty for an item directly in
    // the root or outside it.
    static QStringList foldersBelow(const QString &item, const QString &root);
    static QString sanitizeFilename(const QString &name);

    // Points every link row without a target at the note its reference names, by lower-cased
    // title. Saves nothing.
    static void resolveBacklinkTargets(QHModelContext &context);

    // The name a note file of that wanted name takes: the new-note name rules ("Untitled" for
    // nothing left), then " 2", " 3"… until no "<name>.md" is in the folder or in `taken`.
    static QString nextAvailableImportName(
        const QString &baseName, const QString &folder, const QSet<QString> &taken = {});
    // root/.daily/<key>.md, whether or not it exists.
    static QString dailyNoteURL(const QString &key, const QString &root);

    // Copies the files into the folder, each under its sanitised name, its parent folder's name
    // and "_" before it, or that with "_2" … "_50": a file of the same bytes already there is
    // taken as the copy. Returns, by source, the name each one has there; files of other kinds,
    // larger than maxAssetSize, links and what cannot be placed are left out. Never replaces.
    static QHash<QString, QString> copyAttachments(const QStringList &sources, const QString &folder);

    // The chosen items, with chosen folders replaced by the importable items below them (a
    // ".textbundle" as one item), hidden ones left out, links listed but never followed.
    static QStringList expandDirectories(const QStringList &urls);
    // The items of those extensions below the folder, in name order: hidden ones left out, folder
    // packages and folders of the skipped names (compared exactly) not entered, links listed but
    // never followed.
    static QStringList itemsBelow(
        const QString &folder, const QSet<QString> &extensions, const QSet<QString> &skippedFolders = {});
    // The text with each match of the pattern, from the last to the first, replaced by what the
    // function answers for it; a match it answers none for stays as written.
    using MatchReplacement = std::function<std::optional<QString>(const QHRegex::Match &match)>;
    static QString replacingMatches(const QString &text, const QHRegex &pattern, const MatchReplacement &replacement);
    // The reference to a copy in ".attachments/": a picture with the label as its text, a link
    // (its text the label, else the name) for any other kind.
    static QString attachmentReference(const QString &name, const QString &label);
    // Whether the item is a plain file, or a folder, itself and not through a link.
    static bool isPlainFile(const QString &path);
    static bool isRealFolder(const QString &path);

    // How many folder trees itemsBelow() has walked in this process (benches).
    static qint64 walkCount();
    // The text with its percent escapes decoded as UTF-8; the text as written when an escape is
    // malformed or the bytes are no UTF-8.
    static QString percentDecoded(const QString &text);

    // Whether the item is a symbolic link (the import then reports it and reads nothing of it).
    static bool isLink(const QString &path);
    // The reason given for a link met where an import reads.
    static QString linkReason();

    // One outside text file read for an import.
    struct TextRead {
        enum class Failure { none, link, tooLarge, unreadable, notText };
        Failure failure = Failure::none;
        // Text with line feeds only.
        QString text;
    };
    enum class Decoding { utf8OrMacRoman, utf8 };
    // Reads the file unless it is a link, not a plain file, over maxTextFileBytes or holding a
    // NUL byte; decodes it as UTF-8, else (unless told otherwise) as Mac OS Roman; makes every
    // line end a line feed.
    static TextRead readText(const QString &path, Decoding decoding = Decoding::utf8OrMacRoman);
    // The bytes as UTF-8, else Mac OS Roman; none for bytes holding NUL.
    static std::optional<QString> decodeText(const QByteArray &bytes);

    // ---- One item of a run, staged through the run's writer (off the main thread) ----
    struct ItemResult {
        // The note was written (staged; the writer's commit may still fail it).
        bool success = false;
        // Problems in the order they arose, warnings of a written note among them.
        Errors errors;
    };
    // A TextBundle folder: its text, its assets copied into the attachments folder with the
    // links to them rewritten, and the tags of its "info.json".
    static ItemResult importTextBundle(const QString &bundle, QHImportWriter &writer,
        const std::optional<QString> &appendTag, const std::optional<QString> &inlineTagPrefix);
    static ItemResult importPlainTextFile(const QString &file, QHImportWriter &writer,
        const std::optional<QString> &appendTag, bool collapseParagraphs,
        const std::optional<QString> &inlineTagPrefix);
    // One chosen item of Import Files: a TextBundle, a Bike outline or a text file.
    static ItemResult importSourceItem(const QString &url, QHImportWriter &writer);

    // An item read and worked out ahead of its turn, on any thread: its note's title, wanted
    // name and body facts, or why it cannot be imported. Empty for a TextBundle, which is read in
    // its turn, where its assets are copied.
    struct Prepared {
        std::optional<ItemResult> failure;
        QString title;
        QString baseName;
        std::shared_ptr<const QHImportNoteFacts> facts;
        // The note's creation date; the time of its write when none.
        std::optional<QDateTime> created;
        bool isEmpty() const { return !failure && !facts; }
    };
    static Prepared preparePlainTextFile(const QString &file, const std::optional<QString> &appendTag,
        bool collapseParagraphs, const std::optional<QString> &inlineTagPrefix);
    static Prepared prepareSourceItem(const QString &url);
    // Writes a prepared item's note, or answers why it could not be.
    static ItemResult writePrepared(const Prepared &prepared, const QString &name, QHImportWriter &writer);

    // Imports the items one after another into the context's collection, then answers on the
    // main thread. Call it on the main thread; the context must live until the completion runs.
    static void performImport(const QStringList &sourceURLs, QHImportContext &importContext,
        QHImportServices::Completion<QHImportBatchResult> completion);
};
