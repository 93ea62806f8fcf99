/*
 * Scans the index's notes table for two answers: which notes use which property, and how many
 * notes hold one option. Both scans open their own connection from the given context and decode
 * each row's stored JSON into a property map. The first prefers the map of an open editor over the
 * stored one, while the second passes over the ids its caller names. An exception ends either scan
 * with an empty result or zero, which looks the same as a collection without such notes.
 */
#include "QHPropertyRewriterIndex.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHModelStore.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHNoteFilename.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QTimeZone>


namespace QHPropertyRewriter {

namespace {

// The length comes from the column, so the bytes need no terminator; a NULL column gives an empty
// string.
QString text(const SQLite::Column &column)
{
    return QString::fromUtf8(static_cast<const char *>(column.getBlob()), column.getBytes());
}

QString displayTitle(QString title)
{
    // The suffix goes before the tests below: "Plan.MD" shows as "Plan", while a bare ".md"
    // becomes empty and so "Untitled".
    if (title.endsWith(QStringLiteral(".md"), Qt::CaseInsensitive))
        title.chop(3);
    return title.isEmpty() || QHNoteFilename::isUUIDBasename(title) ? QStringLiteral("Untitled") : title;
}

} // namespace

NotesByProperty notesByProperty(const QHash<QUuid, Properties> &openNotes, QHModelContext &context)
{
    NotesByProperty result;
    try {
        const std::unique_ptr<SQLite::Database> db = context.store()->connect();
        // Only the columns a use is made of: bodies and search texts stay in the store.
        SQLite::Statement rows(
            *db, "SELECT id, userPropertiesJSON, title, fileURL, status, modifiedDate, isTrashed FROM notes");
        while (rows.executeStep()) {
            const QUuid id = QUuid::fromString(text(rows.getColumn(0)));
            const auto open = openNotes.constFind(id);
            // An open note's map replaces the stored one even when it is empty, so a property just
            // removed in the editor is not reported from the index. An open note without a row in
            // the table is not reported at all.
            const Properties properties = open != openNotes.cend()
                ? *open
                : QHNote::stringMapFromJSON(QByteArray(static_cast<const char *>(rows.getColumn(1).getBlob()),
                      rows.getColumn(1).getBytes()));
            if (properties.isEmpty())
                continue;
            NoteUse use;
            use.id = id;
            use.title = displayTitle(text(rows.getColumn(2)));
            if (!rows.getColumn(3).isNull())
                use.url = text(rows.getColumn(3));
            use.isArchived = !rows.getColumn(4).isNull() && text(rows.getColumn(4)) == u"archived";
            use.modified = QDateTime::fromMSecsSinceEpoch(rows.getColumn(5).getInt64(), Qt::UTC);
            use.isTrashed = rows.getColumn(6).getInt64() != 0;
            for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
                // One record serves the whole note and only its value changes per key: a note with
                // two properties is added to two lists.
                use.value = it.value();
                result[it.key()].append(use);
            }
        }
    } catch (const std::exception &) {
        // Rows gathered before the failure are dropped too, so a caller gets the whole answer or
        // none.
        return {};
    }
    for (QList<NoteUse> &uses : result)
        sortByTitle(uses);
    return result;
}

int notesHolding(const QString &option, const QString &property, bool isMultiSelect, const QSet<QUuid> &skipping,
    QHModelContext &context)
{
    int count = 0;
    try {
        const std::unique_ptr<SQLite::Database> db = context.store()->connect();
        SQLite::Statement rows(*db, "SELECT id, userPropertiesJSON FROM notes");
        while (rows.executeStep()) {
            // Tested before the JSON is decoded, so a skipped note costs no parsing.
            if (skipping.contains(QUuid::fromString(text(rows.getColumn(0)))))
                continue;
            const SQLite::Column json = rows.getColumn(1);
            if (holds(option, property, isMultiSelect,
                    QHNote::stringMapFromJSON(QByteArray(static_cast<const char *>(json.getBlob()), json.getBytes()))))
                ++count;
        }
    } catch (const std::exception &) {
        return 0;
    }
    return count;
}

} // namespace QHPropertyRewriter
