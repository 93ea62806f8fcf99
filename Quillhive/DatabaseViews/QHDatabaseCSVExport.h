#pragma once
// A database view as CSV text: a header line, a title line per group and one line per note or
// outline row, lines joined by line feeds, fields by commas. A field that a spreadsheet would run
// as a formula is written with a leading "'"; a field holding a comma, a double quote, a line
// feed or a carriage return is quoted. Pure functions over plain values, any thread.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/DatabaseViews/QHItemViewExecutor.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "Quillhive/DatabaseViews/QHDatabaseViewExecutor.h"
#include "Quillhive/DatabaseViews/QHViewNote.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QHDateFormatter;

namespace QHDatabaseCSVExport {

// The field as the file holds it: neutralised, then quoted where needed.
QString field(const QString &text);
// A text beginning with "=", "+", "-", "@", a tab or a carriage return, unless it is a plain
// decimal number, gets a leading "'".
QString neutralised(const QString &text);
// "--- title ---", the title neutralised.
QString groupTitleLine(const QString &title);
QString line(const QStringList &fields);

// What the cells of notes need besides the note: the date format of the user's locale (medium
// date, short time), the moment of computed columns and the schema's multi-select names
// (lower case).
struct NotesContext {
    const QHDateFormatter &dates;
    QHQueryExecutor::Moment moment;
    QSet<QString> multiSelectNames;
};
QString csvText(const QHDatabaseColumn &column, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const NotesContext &context);
QString csvForNotes(const QList<QHDatabaseGroup> &groups, const QHDatabaseView &view, const NotesContext &context);

void appendItemRows(const QList<QHItem> &items, const QList<QHItemField> &fields, QStringList &lines,
    const QHItemMoment &moment = QHItemMoment::current());
QString csvForItems(const QHItemViewResult &result, const QHDatabaseView &view,
    const QHItemMoment &moment = QHItemMoment::current());

} // namespace QHDatabaseCSVExport
