/*
 * Moves attributes between names on the rows of outline files and can reverse the move. The
 * in-memory half loads the bytes, edits the round-trip record and serialises again, returning
 * nothing when no row changed. The file half passes those functions as transforms to one
 * coordinated read and replace, so an unchanged outline is never rewritten. A bulk run scans
 * first, then rewrites the files that need it. The rows it reports for each written outline are
 * what a later reversal takes as input.
 */
#include "QHBikeAttributeRename.h"

#include "QHBikeOpenOutlines.h"
#include "QHBikeTaskScanner.h"

#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/Bike/QHBikePropertyBridge.h"
#include "QHCore/NoteFormat/QHFileAvailability.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileCoordinator.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include <limits>

namespace QHBikeAttributeRename {

// ---- Renames ----

std::optional<Rename> Rename::forChange(const QHPropertyRewriter::Change &change)
{
    // Any other kind of change leaves the pointer null and has no attribute to move.
    const auto *merge = std::get_if<QHPropertyRewriter::MergeProperty>(&change);
    if (!merge)
        return std::nullopt;
    const std::optional<QString> from = QHBikePropertyBridge::attributeName(merge->from);
    const std::optional<QString> into = QHBikePropertyBridge::attributeName(merge->into);
    // Two differently named properties can still give the same attribute name; moving an attribute
    // onto itself is then no rename.
    if (!from || !into || *from == *into)
        return std::nullopt;
    return Rename { *from, *into, merge->keep, merge->isMultiSelect };
}

// Hands the choice to the property rewriter's own merge rule; into is none for a row that does not
// carry the target attribute yet.
QString Rename::merged(const QString &moved, const std::optional<QString> &into) const
{
    return QHPropertyRewriter::mergedValue(moved, into, keep, isMultiSelect);
}

// fromJson() reads these same four keys, and keep travels as the rewriter's raw value, so a change
// here has to be made there too.
QJsonObject Rename::toJson() const
{
    return { { QStringLiteral("old"), oldName }, { QStringLiteral("new"), newName },
        { QStringLiteral("keep"), QHPropertyRewriter::rawValue(keep) },
        { QStringLiteral("isMultiSelect"), isMultiSelect } };
}

std::optional<Rename> Rename::fromJson(const QJsonValue &json)
{
    // A value that is no object gives an empty one here, so the lookups below are harmless and the
    // combined check turns it down.
    const QJsonObject object = json.toObject();
    const QJsonValue oldName = object.value(QStringLiteral("old"));
    const QJsonValue newName = object.value(QStringLiteral("new"));
    const QJsonValue multi = object.value(QStringLiteral("isMultiSelect"));
    const std::optional<QHPropertyRewriter::MergeKeep> keep
        = QHPropertyRewriter::mergeKeepFromRawValue(object.value(QStringLiteral("keep")).toString());
    if (!json.isObject() || !oldName.isString() || !newName.isString() || !multi.isBool() || !keep)
        return std::nullopt;
    return Rename { oldName.toString(), newName.toString(), *keep, multi.toBool() };
}

namespace {

// One outline taken apart for editing. The record addresses rows by the ids of these paragraphs,
// so the three members must come from the same load and stay together until written.
struct Bound {
    QList<Paragraph> paragraphs;
    QString markdown;
    QHBikeDocument::BikeRoundTrip record;
};

Bound loadBound(const QByteArray &data)
{
    // The members are initialised from left to right, so the paragraphs are derived from the
    // markdown before it is moved out of loaded.
    QHBikeDocument::Loaded loaded = QHBikeDocument::load(data, false);
    Bound bound { QHBikeDocument::typedParagraphs(loaded.markdown), std::move(loaded.markdown),
        std::move(loaded.roundTrip) };
    bound.record.bind(bound.paragraphs);
    return bound;
}

// The ids go out in paragraph order, the same paragraphs the record was bound to; with other ids
// its row data would no longer find its rows.
QByteArray serialised(Bound &bound)
{
    QList<QUuid> ids;
    ids.reserve(bound.paragraphs.size());
    for (const Paragraph &paragraph : std::as_const(bound.paragraphs))
        ids.append(paragraph.id);
    return QHBikeDocument::serialize(bound.markdown, ids, bound.record);
}

} // namespace

std::optional<Renamed> renaming(const QList<Rename> &renames, const QByteArray &data)
{
    Bound bound = loadBound(data);
    QList<QList<QHBikeDocument::BikeRoundTrip::AttributeRename>> changed;
    bool any = false;
    for (const Rename &rename : renames) {
        // Each rename works on the record as the previous one left it: with a to b followed by b
        // to c, a value that began in a ends in c. The list is appended even when empty, so the
        // position in changed matches the position in renames, which rewriteOutlines() relies on
        // when it takes the last one.
        changed.append(bound.record.renamingExtraAttribute(
            rename.oldName, rename.newName, [&rename](const QString &moved, const std::optional<QString> &target) {
                return rename.merged(moved, target);
            }));
        any = any || !changed.constLast().isEmpty();
    }
    if (!any)
        return std::nullopt;
    // Ids as the file has them: the write gives rows without one a new id, which no record names.
    Renamed result;
    for (const auto &list : std::as_const(changed)) {
        QList<Row> rows;
        for (const auto &change : list) {
            // A row without an id in the file is still renamed in the data but is not reported, so
            // it cannot be put back later.
            if (const std::optional<QString> id = bound.record.rowID(change.paragraphID))
                rows.append({ *id, change.moved, change.targetBefore, change.targetAfter });
        }
        result.rows.append(rows);
    }
    result.data = serialised(bound);
    return result;
}

std::optional<QByteArray> puttingBack(const QList<Row> &rows, const Rename &rename, const QByteArray &data)
{
    Bound bound = loadBound(data);
    QList<QHBikeDocument::BikeRoundTrip::AttributeRename> changes;
    for (const Row &row : rows) {
        // A row whose id no longer leads to a paragraph, such as one deleted since the rename, is
        // passed over and the others still go back.
        if (const std::optional<QUuid> paragraph = bound.record.paragraphID(row.rowID))
            changes.append({ *paragraph, row.moved, row.targetBefore, row.targetAfter });
    }
    if (bound.record.puttingBackExtraAttributeRename(changes, rename.oldName, rename.newName) < 1)
        return std::nullopt;
    return serialised(bound);
}

// An old name that a current property uses again must not be moved, since its values now belong to
// that property. With a queued rename of a to b and a definition whose attribute is a, the rename
// is dropped.
QList<Rename> usable(const QList<Rename> &renames, const QList<QHPropertyDefinition> &definitions)
{
    QSet<QString> live;
    for (const QHPropertyDefinition &definition : definitions) {
        if (const std::optional<QString> name = QHBikePropertyBridge::attributeName(definition.name))
            live.insert(*name);
    }
    QList<Rename> kept;
    std::copy_if(renames.cbegin(), renames.cend(), std::back_inserter(kept),
        [&](const Rename &rename) { return !live.contains(rename.oldName); });
    return kept;
}

QString textPath(const QString &outline)
{
    // The suffix is compared in lower case but the path keeps its own spelling: "Plan.BIKED" gives
    // "Plan.BIKED/text.bike".
    const QString extension = QFileInfo(outline).suffix().toLower();
    if (extension == u"biked")
        return outline + QStringLiteral("/text.bike");
    if (extension == u"htmld")
        return outline + QStringLiteral("/text.html");
    return outline;
}

// ---- Files ----

namespace {

bool isDownloaded(const Hooks &hooks, const QString &path)
{
    // The hooks are optional, and calling an empty std::function throws, hence the test before
    // each use.
    return hooks.isDownloaded ? hooks.isDownloaded(path) : QHFileAvailability::isSafeToReadNow(path);
}

void requestDownload(const Hooks &hooks, const QString &path)
{
    if (hooks.requestDownload)
        hooks.requestDownload(path);
    else
        QHFileAvailability::startDownloading(path);
}

// Reads, transforms and replaces the file inside one coordinated write; false when the transform
// left it as it was. Throws QHError.
bool rewrite(const QString &path, const std::function<std::optional<QByteArray>(const QByteArray &)> &transform,
    const Hooks &hooks)
{
    bool written = false;
    // The lambda works on the path the coordinator hands it, at, rather than on the one asked for.
    const std::optional<QHSystemError> refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &at) {
        QFile file(at);
        if (!file.open(QIODevice::ReadOnly))
            throw QHSystemError(QStringLiteral("Qt"), int(file.error()), file.errorString());
        const QByteArray before = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw QHSystemError(QStringLiteral("Qt"), int(file.error()), file.errorString());
        // Closed before the replacement, so that no handle of our own is open on the file being
        // replaced.
        file.close();
        const std::optional<QByteArray> after = transform(before);
        // Leaves before the journal hook, so nothing is recorded for a file that stays as it is.
        if (!after)
            return;
        if (hooks.recordBeforeReplacing)
            hooks.recordBeforeReplacing(at, before, *after);
        // The digest is that of the bytes the transform saw, which ties the replacement to that
        // content and not to a later edit.
        QHFileWrite::atomicallyIfUnchanged(*after, at, QHFileFrontMatter::computeRawDigest(before));
        written = true;
    });
    if (refused)
        throw *refused;
    return written;
}

QString describe(const std::exception &error)
{
    if (const auto *described = dynamic_cast<const QHError *>(&error))
        return described->errorDescription();
    return QString::fromLocal8Bit(error.what());
}

} // namespace

Outcome rewriteOutlines(const Rename &rename, const QStringList &folders, const QSet<QString> &skipping,
    const QHash<QString, QList<Rename>> &waiting, const QHPropertyRewriter::Cancellation *cancellation,
    const Hooks &hooks)
{
    Outcome outcome;
    // Compared with standardised paths below, so entries of skipping and keys of waiting in
    // another spelling would not match.
    const QSet<QString> skipped = skipping | QHBikeOpenOutlines::shared().paths();
    QStringList toRewrite;
    for (const QString &folder : folders) {
        if (cancellation && cancellation->isCancelled())
            break;
        const QHBikeFolderScan scan = QHBikeTaskScanner::scanFolder(folder, std::numeric_limits<qint64>::max());
        QHash<QString, QSet<QString>> namesByFile;
        QStringList files;
        for (const QHBikeTaskEntry &entry : scan.entries) {
            const QString path = QHBikeTaskScanner::standardisedPath(entry.fileURL);
            // A file can have many entries. It is listed once, in scan order, while the attribute
            // names of its entries are gathered into one set.
            if (!namesByFile.contains(path))
                files.append(path);
            QSet<QString> &names = namesByFile[path];
            for (auto it = entry.attributes.cbegin(); it != entry.attributes.cend(); ++it)
                names.insert(it.key());
        }
        for (const QString &path : std::as_const(files)) {
            if (skipped.contains(path))
                continue;
            // A file qualifies through the new rename or a queued one. With a to b new and x to y
            // queued, a file holding only x is rewritten; one holding neither a nor x has nothing
            // left to do and counts as caught up without being opened.
            QSet<QString> wanted { rename.oldName };
            for (const Rename &queued : waiting.value(path))
                wanted.insert(queued.oldName);
            if (namesByFile.value(path).intersects(wanted))
                toRewrite.append(path);
            else if (waiting.contains(path))
                outcome.caughtUp.append(path);
        }
        for (const QString &dataless : scan.skippedDataless) {
            const QString path = QHBikeTaskScanner::standardisedPath(dataless);
            if (skipped.contains(path))
                continue;
            requestDownload(hooks, path);
            outcome.notDownloaded.append(path);
        }
    }
    // Reported once scanning is over, because only then is the total known; it is also sent when
    // the total is 0.
    if (hooks.progress)
        hooks.progress(0, toRewrite.size());
    for (qsizetype i = 0; i < toRewrite.size(); ++i) {
        if (cancellation && cancellation->isCancelled())
            break;
        const QString &outline = toRewrite.at(i);
        // Queued renames come first, as they are older: x to a queued before a to b carries a
        // value from x through to b. The caller's rename must stay last, because its rows are read
        // from the end of the list below.
        QList<Rename> renames = waiting.value(outline);
        renames.append(rename);
        const QString text = textPath(outline);
        // The check looks at the text file inside a package, while the download is requested for
        // the outline as a whole.
        if (!isDownloaded(hooks, text)) {
            requestDownload(hooks, outline);
            outcome.notDownloaded.append(outline);
        } else {
            try {
                std::optional<QList<Row>> rows;
                const bool written = rewrite(
                    text,
                    [&](const QByteArray &data) -> std::optional<QByteArray> {
                        std::optional<Renamed> renamed = renaming(renames, data);
                        if (!renamed)
                            return std::nullopt;
                        // Only the caller's own rows are kept. They may be empty when just a
                        // queued rename changed the file, which is still listed as written.
                        rows = renamed->rows.constLast();
                        return renamed->data;
                    },
                    hooks);
                if (written)
                    outcome.written.append({ outline, rows.value_or(QList<Row> {}) });
                // Reached whether or not the file was written, but not after a throw, so a failed
                // file keeps its queued renames.
                if (waiting.contains(outline))
                    outcome.caughtUp.append(outline);
            } catch (const std::exception &error) {
                // One outline's failure is noted and the loop goes on to the next.
                outcome.failures.append({ outline, describe(error) });
            }
        }
        if (hooks.progress)
            hooks.progress(i + 1, toRewrite.size());
    }
    // Asked again here, so a cancellation that arrives during the last file counts too. Files
    // already written stay written and listed.
    outcome.wasCancelled = cancellation && cancellation->isCancelled();
    return outcome;
}

QList<Failure> putBack(const QList<WrittenOutline> &outlines, const Rename &rename, const Hooks &hooks)
{
    QList<Failure> failures;
    for (const WrittenOutline &outline : outlines) {
        // Nothing of the caller's rename is recorded for this file, so it is not opened.
        if (outline.rows.isEmpty())
            continue;
        const QString text = textPath(outline.url);
        // Unlike the bulk run, this asks for no download and reports the outline as a failure.
        if (!isDownloaded(hooks, text)) {
            failures.append({ outline.url, QStringLiteral("It isn't downloaded.") });
            continue;
        }
        try {
            // The result is ignored on purpose: an outline whose rows have all changed since is
            // left alone and is not a failure.
            rewrite(
                text, [&](const QByteArray &data) { return puttingBack(outline.rows, rename, data); }, hooks);
        } catch (const std::exception &error) {
            failures.append({ outline.url, describe(error) });
        }
    }
    return failures;
}

CatchUp catchUp(const QString &outline, const QList<Rename> &renames, const Hooks &hooks)
{
    const QString text = QHBikeContainers::textPath(outline).value_or(outline);
    // Only reports the state; no download is requested here.
    if (!isDownloaded(hooks, text))
        return { CatchUp::Kind::notDownloaded, {} };
    try {
        const bool written = rewrite(
            text,
            [&](const QByteArray &data) -> std::optional<QByteArray> {
                std::optional<Renamed> renamed = renaming(renames, data);
                // The changed rows are dropped, so a rename caught up this way leaves the caller
                // nothing to pass to putBack().
                return renamed ? std::optional<QByteArray>(renamed->data) : std::nullopt;
            },
            hooks);
        return { written ? CatchUp::Kind::written : CatchUp::Kind::unchanged, {} };
    } catch (const std::exception &error) {
        return { CatchUp::Kind::failed, describe(error) };
    }
}

} // namespace QHBikeAttributeRename
