/*
 * Changes tags in note files and clears away tag rows left without notes. A regular expression
 * proposes matches in a body, the lexer's tag ranges decide which of them stand, and the front
 * matter is then brought into line with the new body. One file is read, edited and written within
 * a single coordinated access; a rename repeats that over many files without an index context,
 * while the rewrite of a single note goes on to refresh and save its row. No state is kept here
 * between calls.
 */
#include "QHTagRewriter.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFiles/QHNoteCacheRefresh.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHCore/NoteFormat/QHOwnFileWrites.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHCore/Properties/QHTagIconSource.h"
#include "QHPlatform/QHFileCoordinator.h"
#include "QHPlatform/QHRegex.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// Looks ahead without taking the character, so what follows a tag stays out of the match: "#work,"
// ends here, "#workshop" and "#work/a" do not.
const QString tagEnd = QStringLiteral("(?=[^\\p{L}\\p{N}\\-/]|$)");
const QString tagRest = QStringLiteral("(/[\\p{L}\\p{N}\\-/]*)?");

QString expandTemplate(const QString &replacementTemplate, const QString &subject, const QHRegex::Match &match)
{
    QString out;
    for (qsizetype i = 0; i < replacementTemplate.size(); ++i) {
        const QChar c = replacementTemplate[i];
        // A backslash makes the next character literal, so an escaped "$1" in a tag name is not
        // read as a group.
        if (c == u'\\' && i + 1 < replacementTemplate.size()) {
            out += replacementTemplate[++i];
        } else if (c == u'$' && i + 1 < replacementTemplate.size() && replacementTemplate[i + 1].isDigit()) {
            // One digit is read, so "$12" is group 1 and then a 2. A group that took no part has a
            // negative location and adds nothing, which lets "#job$1" serve a bare "#work".
            const QHRange group = match.group(replacementTemplate[++i].digitValue());
            if (group.location >= 0)
                out += QStringView(subject).mid(group.location, group.length);
        } else {
            out += c;
        }
    }
    return out;
}

QString renamedKey(const QString &key, const QString &from, const QString &to)
{
    if (key == from)
        return to;
    // The slash keeps "workshop" out when "work" is renamed, and it stays in the part copied:
    // "work/a" to "job" gives "job/a".
    if (key.startsWith(from + u'/'))
        return to + key.mid(from.size());
    return key;
}

QString taskEntryText(const QHFileFrontMatter::TaskEntry &entry)
{
    return QString::number(entry.paragraphIndex) + u' ' + entry.id.toString(QUuid::WithoutBraces) + u' '
        + entry.hash.value_or(QString());
}

QSet<QString> taskEntryTexts(const QList<QHFileFrontMatter::TaskEntry> &entries)
{
    QSet<QString> texts;
    for (const auto &entry : entries)
        texts.insert(taskEntryText(entry));
    return texts;
}

// Matches ids by paragraph number, so it relies on the new body keeping its paragraphs in place.
// The new body is derived without the stored entries, for hashes of the new text, and each task
// then takes the id its paragraph had in the old one, or keeps the id just derived.
QList<QHFileFrontMatter::TaskEntry> carriedTaskEntries(
    const QString &oldBody, const QString &newBody, const QList<QHFileFrontMatter::TaskEntry> &stored)
{
    QHash<qint64, QUuid> identities;
    for (const auto &entry : QHFileFrontMatter::deriveTaskEntries(oldBody, stored))
        identities.insert(entry.paragraphIndex, entry.id);
    QList<QHFileFrontMatter::TaskEntry> entries = QHFileFrontMatter::deriveTaskEntries(newBody, {});
    for (auto &entry : entries)
        entry.id = identities.value(entry.paragraphIndex, entry.id);
    // Compared as sets, so entries that differ in order alone count as unchanged and the stored
    // list is kept as it stands.
    return taskEntryTexts(entries) == taskEntryTexts(stored) ? stored : entries;
}

} // namespace

QHTagRewriter::RenamePattern QHTagRewriter::renamePattern(const QString &from, const QString &to, bool isPrefix)
{
    const QString escaped = QHRegex::escapedPattern(from);
    const QString replacement = QHRegex::escapedTemplate(to);
    // From "work" to "job" the template is "#job$1", so "#work/a" becomes "#job/a". Without the
    // flag a following slash blocks the match and "#work/a" stays.
    if (isPrefix)
        return { u'#' + escaped + tagRest + tagEnd, u'#' + replacement + QStringLiteral("$1") };
    return { u'#' + escaped + tagEnd, u'#' + replacement };
}

QHTagRewriter::RankKeyTransform QHTagRewriter::rankKeyTransform(const QString &from, const QString &to)
{
    return [from, to](const QString &key) { return renamedKey(key, from, to); };
}

QStringList QHTagRewriter::collisions(const QString &from, const QString &to, const QStringList &existingTags)
{
    QSet<QString> affected;
    QSet<QString> newForms;
    for (const QString &tag : existingTags) {
        if (tag == from || tag.startsWith(from + u'/')) {
            affected.insert(tag);
            newForms.insert(renamedKey(tag, from, to));
        }
    }
    QSet<QString> result;
    // Renaming "work" to "job" among work, work/a, job/a and jobs gives the new forms job and
    // job/a, so job/a is reported. For "work" to "work/x" an existing work/x moves too, to
    // work/x/x, and is no collision.
    for (const QString &tag : existingTags) {
        if (!affected.contains(tag) && newForms.contains(tag))
            result.insert(tag);
    }
    QStringList sorted(result.cbegin(), result.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool QHTagRewriter::isPrefix(const QString &tag, const QStringList &tags)
{
    const QString below = tag + u'/';
    return std::any_of(tags.cbegin(), tags.cend(), [&](const QString &t) { return t.startsWith(below); });
}

QString QHTagRewriter::replacingTags(const QString &body, const QHRegex &expression, const QString &replacementTemplate)
{
    const QList<QHRange> tags = QHTagExtractor::tagRanges(body);
    if (tags.isEmpty())
        return body;
    QHash<qsizetype, qsizetype> tagEnds;
    for (const QHRange &tag : tags)
        tagEnds.insert(tag.location, tag.end());
    QString out;
    qsizetype copied = 0;
    for (const QHRegex::Match &match : expression.allMatches(body)) {
        const QHRange range = match.range();
        // The match must take one whole tag as the lexer reads it, and nothing after it.
        const qsizetype hash = body.indexOf(u'#', range.location);
        // The expression may match from before the "#", so the lookup goes by the position of the
        // hash; -1 equals no end.
        if (hash < 0 || hash >= range.end() || tagEnds.value(hash, -1) != range.end())
            continue;
        // copied is where the untouched rest of the body begins, so a match passed over above is
        // brought along with the next stretch or the tail.
        out += QStringView(body).mid(copied, range.location - copied);
        out += expandTemplate(replacementTemplate, body, match);
        copied = range.end();
    }
    if (copied == 0 && out.isEmpty())
        return body;
    out += QStringView(body).mid(copied);
    return out;
}

std::optional<QHTagRewriter::Edited> QHTagRewriter::edited(const QString &path,
    const QHFileFrontMatter::Document &document, const QHRegex &expression, const QString &replacementTemplate,
    const RankKeyTransform &rankKeyTransform)
{
    const QString newBody = replacingTags(document.body, expression, replacementTemplate);
    if (newBody == document.body)
        return std::nullopt;
    return withBody(path, document, newBody, rankKeyTransform);
}

QHTagRewriter::Edited QHTagRewriter::withBody(const QString &path, const QHFileFrontMatter::Document &document,
    const QString &newBody, const RankKeyTransform &rankKeyTransform)
{
    QHFileFrontMatter frontMatter = document.frontMatter;
    if (rankKeyTransform) {
        QMap<QString, QString> ranks;
        // Keys come in ascending order and the first to land on a name keeps it: with ranks for
        // job and work, either rename between the two leaves the rank of job.
        for (auto it = frontMatter.tagRanks.cbegin(); it != frontMatter.tagRanks.cend(); ++it) {
            const QString key = rankKeyTransform(it.key());
            if (!ranks.contains(key))
                ranks.insert(key, it.value());
        }
        frontMatter.tagRanks = ranks;
    }
    frontMatter.taskEntries = carriedTaskEntries(document.body, newBody, frontMatter.taskEntries);
    frontMatter.title = QHNoteFilename::displayName(path);
    frontMatter.contentHash = QHFileFrontMatter::computeContentHash(newBody);
    return Edited { frontMatter, newBody };
}

std::optional<QString> QHTagRewriter::rewriteFile(const QString &path, const QHRegex &expression,
    const QString &replacementTemplate, const RankKeyTransform &rankKeyTransform)
{
    std::optional<QString> result;
    // Reading and writing go to the target the coordinator gives, while the title comes from path.
    // Leaving the closure early leaves the result empty.
    const auto refused = QHFileCoordinator::coordinateWriting(path, [&](const QString &target) {
        QString digest;
        QString text;
        QHFileFrontMatter::Document document;
        try {
            text = QHNoteFileService::readNoteText(target, &digest);
            document = QHFileFrontMatter::parseDocument(text);
        } catch (const std::exception &) {
            return;
        }
        const auto changed = edited(path, document, expression, replacementTemplate, rankKeyTransform);
        if (!changed)
            return;
        QByteArray data;
        try {
            // Another application's block keeps its lines, and a change made since the read stays.
            data = QHNoteFileService::rewrittenBytes(path, text, document.body, changed->body, changed->frontMatter);
            QHFileWrite::atomicallyIfUnchanged(data, target, digest);
        } catch (const QHError &error) {
            qCCritical(qhWriteDiag(), "QHTagRewriter: write failed for %s: %s", qUtf8Printable(path),
                qUtf8Printable(error.errorDescription()));
            return;
        }
        result = changed->frontMatter.contentHash;
    });
    if (refused) {
        qCCritical(qhWriteDiag(), "QHTagRewriter: coordinator error for %s: %s", qUtf8Printable(path),
            qUtf8Printable(refused->errorDescription()));
        return std::nullopt;
    }
    return result;
}

QMap<QString, QString> QHTagRewriter::renameInFiles(
    const QStringList &paths, const QString &from, const QString &to, bool isPrefix)
{
    const auto icons = QHTagIconSource::registered();
    // Icons move once, ahead of the files and whether or not any file changes.
    if (isPrefix)
        icons->renamePrefix(from, to);
    else
        icons->rename(from, to);
    const RenamePattern rename = renamePattern(from, to, isPrefix);
    const QHRegex expression(rename.pattern);
    QMap<QString, QString> hashes;
    if (!expression.isValid())
        return hashes;
    const RankKeyTransform transform = rankKeyTransform(from, to);
    // A file that fails is left out of the map and the rest go on; nothing already rewritten is
    // rolled back.
    for (const QString &path : paths) {
        if (const auto hash = rewriteFile(path, expression, rename.replacementTemplate, transform))
            hashes.insert(path, *hash);
    }
    return hashes;
}

void QHTagRewriter::rewriteNote(QHNote &note, const QString &path, const QHRegex &expression,
    const QString &replacementTemplate, const RankKeyTransform &rankKeyTransform, QHModelContext &context)
{
    QHOwnFileWrites::begin(path);
    // The row is refreshed whatever came of the rewrite, and inside the marks, which both steps
    // share.
    rewriteFile(path, expression, replacementTemplate, rankKeyTransform);
    syncTags(note, path, context);
    QHOwnFileWrites::end(path);
}

void QHTagRewriter::syncTags(QHNote &note, const QString &path, QHModelContext &context)
{
    QHNoteCacheRefresh::afterOwnWrite(note, path, context);
    try {
        context.save();
    } catch (const std::exception &) {
    }
}

void QHTagRewriter::removeOrphaned(const QList<std::shared_ptr<QHTag>> &tags, QHModelContext &context)
{
    QSet<const QHTag *> handled;
    for (const auto &tag : tags) {
        if (!tag || handled.contains(tag.get()) || tag->isDeleted())
            continue;
        handled.insert(tag.get());
        // Judged by the notes the row has now, so callers take the tag off its notes first.
        if (!tag->notes().isEmpty())
            continue;
        QHTagIconSource::registered()->set(tag->text(), std::nullopt, std::nullopt);
        context.remove(tag);
    }
}

void QHTagRewriter::removeOrphanedTags(QHModelContext &context)
{
    try {
        // The store knows which tags no note holds without loading any note.
        QSet<qint64> orphans;
        for (const QStringList &row :
            context.query(QStringLiteral("SELECT pk FROM tags WHERE pk NOT IN (SELECT tag_pk FROM note_tags)")))
            orphans.insert(row.value(0).toLongLong());
        if (orphans.isEmpty())
            return;
        // The fetch completes before the first removal, so an error in it leaves every tag in
        // place. Icons are not touched here.
        for (const auto &tag : context.fetch<QHTag>()) {
            if (orphans.contains(tag->persistentID()))
                context.remove(tag);
        }
    } catch (const QHModelError &) {
    }
}
