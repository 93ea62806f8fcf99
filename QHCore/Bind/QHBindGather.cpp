/*
 * Turns index rows and note files into the inputs a manuscript is built from. The tag and book
 * lists come from the index alone. The two gather functions pick notes in the index, then hand
 * each path and title to readNote, which reads the file and splits off the front matter. A fetch
 * that fails with QHModelError gives the caller an empty list, the same answer as an index with
 * nothing to offer.
 */
#include "QHBindGather.h"

#include "QHCore/Bind/QHBindDOCXBuilder.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHRankComparator.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHUnicode.h"

#include <QCollator>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace QHBindGather {

namespace {

// Used by the queries that fetch notes directly. gatherTagNotes reaches its notes through tag
// rows, so it tests isTrashed on each note instead.
const QHPredicate notTrashed = QHPredicate::equal(QStringLiteral("isTrashed"), false);

} // namespace

QStringList fetchLeafTags(const std::shared_ptr<QHModelStore> &store)
{
    QHModelContext context(store);
    QStringList tags;
    try {
        for (const auto &tag : context.fetch<QHTag>())
            tags.append(tag->text());
    } catch (const QHModelError &) {
        tags.clear();
    }
    // Union of the tags that notes hold a rank under. When this fetch fails the set stays empty
    // and so does the result, because a leaf must be in it.
    QSet<QString> ranked;
    try {
        for (const auto &note : context.fetch<QHNote>({ notTrashed, {}, {} })) {
            const QMap<QString, QString> ranks = note->tagRanks();
            for (auto it = ranks.cbegin(); it != ranks.cend(); ++it)
                ranked.insert(it.key());
        }
    } catch (const QHModelError &) {
    }
    // A tag is a leaf when no tag's text starts with it and a slash: sorted, that tag would follow it.
    QStringList sorted = tags;
    std::sort(sorted.begin(), sorted.end());
    QStringList leaves;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QString below = sorted[i] + u'/';
        // A child need not be the very next element: "-" sorts before "/", so "a", "a-b", "a/c"
        // has "a-b" in between. Searching the rest of the list for "a/" lands on "a/c" and rules
        // "a" out.
        const auto next = std::lower_bound(sorted.cbegin() + i + 1, sorted.cend(), below);
        if (next != sorted.cend() && next->startsWith(below))
            continue;
        // Equal texts are neighbours after the sort, so comparing with the last leaf is enough to
        // drop duplicates.
        if (ranked.contains(sorted[i]) && (leaves.isEmpty() || leaves.last() != sorted[i]))
            leaves.append(sorted[i]);
    }
    return leaves;
}

QList<BookNote> fetchBookNotes(const std::shared_ptr<QHModelStore> &store)
{
    QHModelContext context(store);
    QList<BookNote> books;
    try {
        for (const auto &note :
            context.fetch<QHNote>({ notTrashed && QHPredicate::equal(QStringLiteral("isBook"), true), {}, {} }))
            books.append({ note->id(), note->title() });
    } catch (const QHModelError &) {
        return {};
    }
    const QCollator collator = QHNameOrder::localizedStandard();
    // Stable, so books whose titles compare equal stay in the order they were fetched.
    std::stable_sort(books.begin(), books.end(),
        [&collator](const BookNote &a, const BookNote &b) { return collator.compare(a.title, b.title) < 0; });
    return books;
}

QHBindNoteInput readNote(const QString &path, const QString &title)
{
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(file.readAll());
    QHBindNoteInput input { title, text, QHBindNoteRole::chapter };
    if (!text.startsWith(QStringLiteral("---")))
        return input;
    try {
        const QHFileFrontMatter::Document document = QHFileFrontMatter::parseDocument(text);
        input.body = document.body;
        // The book flag wins: when it is set, "manuscript-role" is not looked up.
        if (document.frontMatter.isBook) {
            input.role = QHBindNoteRole::book;
        } else {
            const auto role = document.frontMatter.userProperties.constFind(QStringLiteral("manuscript-role"));
            input.role = QHBindNoteRoles::parse(
                role == document.frontMatter.userProperties.cend() ? std::nullopt : std::optional<QString>(*role));
        }
    } catch (const std::exception &) {
        // The body may already have been replaced when something throws, so body and role are both
        // put back.
        input.body = text;
        input.role = QHBindNoteRole::chapter;
    }
    return input;
}

QList<QHBindNoteInput> gatherTagNotes(const std::shared_ptr<QHModelStore> &store, const QString &tag)
{
    QHModelContext context(store);
    QList<std::shared_ptr<QHNote>> notes;
    try {
        for (const auto &row : context.fetch<QHTag>({ QHPredicate::equal(QStringLiteral("text"), tag), {}, {} })) {
            for (const auto &note : row->notes()) {
                if (!note->isTrashed() && note->status() != QStringLiteral("archived"))
                    notes.append(note);
            }
        }
    } catch (const QHModelError &) {
        return {};
    }
    const QHRankComparator::Context rankContext = QHRankComparator::Context::tag(tag);
    std::stable_sort(notes.begin(), notes.end(),
        [&rankContext](const auto &a, const auto &b) { return QHRankComparator::compare(*a, *b, rankContext) < 0; });
    QList<QHBindNoteInput> inputs;
    for (const auto &note : notes) {
        // A note without a file is left out without a gap; the others keep their rank order.
        if (const std::optional<QString> path = note->fileURL())
            inputs.append(readNote(*path, note->title()));
    }
    return inputs;
}

QList<QHBindNoteInput> gatherBookNote(const std::shared_ptr<QHModelStore> &store, const QUuid &id)
{
    QHModelContext context(store);
    try {
        const auto notes
            = context.fetch<QHNote>({ notTrashed && QHPredicate::equal(QStringLiteral("id"), id), {}, {} });
        if (notes.isEmpty() || !notes.first()->fileURL())
            return {};
        QHBindNoteInput input = readNote(*notes.first()->fileURL(), notes.first()->title());
        // The caller asked for a book, so this overrides whatever role readNote took from the
        // front matter.
        input.role = QHBindNoteRole::book;
        return { input };
    } catch (const QHModelError &) {
        return {};
    }
}

QStringList mermaidSources(const QString &body)
{
    QStringList sources;
    const QStringList lines = body.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines are trimmed before the test, so an indented fence counts. The collected lines
        // themselves keep their indentation.
        const auto opening = QHBindDOCXBuilder::parseCodeFenceStart(QHUnicode::trimmedWhitespace(lines[i]));
        if (!opening || !opening->language || opening->language->toLower() != u"mermaid")
            continue;
        QStringList collected;
        qsizetype j = i + 1;
        for (; j < lines.size(); ++j) {
            if (QHBindDOCXBuilder::isCodeFenceClose(QHUnicode::trimmedWhitespace(lines[j]), *opening))
                break;
            collected.append(lines[j]);
        }
        sources.append(collected.join(u'\n'));
        // Resumes after the closing fence: with the opening at 0 and the close at 2, i becomes 2
        // and the loop goes on at 3. An unclosed fence takes all remaining lines and ends the
        // loop.
        i = j;
    }
    return sources;
}

} // namespace QHBindGather
