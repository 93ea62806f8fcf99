#pragma once
// What each cell of a database table shows: its text or mark, its colour, font and alignment, by
// the column's kind, the property's type and the item field; the colours of outline priorities,
// states and due dates; the symbols and default widths of columns. Main thread (the colours are
// the theme's); the values come from the rows as they are.

#include "QHCore/DatabaseViews/QHDatabaseView.h"
#include "QHCore/DatabaseViews/QHItem.h"
#include "QHCore/Properties/QHPropertyType.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "Quillhive/DatabaseViews/QHViewNote.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QHDateFormatter;

struct QHDatabaseCell {
    enum class Kind { empty, text, title, checkbox, tags, groupHeader };
    Kind kind = Kind::empty;
    QString text;
    // Invalid: the label colour of the palette.
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft;
    int pointSize = 12;
    QFont::Weight weight = QFont::Normal;
    bool checked = false;
    // The chips of a tags cell, at most five, and the number left out.
    QStringList tags;
    qsizetype moreTags = 0;
    QString toolTip;
    // A group header's chevron: none, or whether its group is collapsed.
    std::optional<bool> collapsed;
};

namespace QHDatabaseCells {

// "—", drawn in the tertiary colour.
QString none();

QHDatabaseCell builtInCell(QHDatabaseColumn::BuiltInColumn column, const QHViewNote &note,
    const QHDateFormatter &dates, const QDateTime &now);
// Without a type the property shows as text.
QHDatabaseCell propertyCell(const QString &name, std::optional<QHPropertyType> type, const QHViewNote &note);
QHDatabaseCell computedCell(const QHComputedColumn &column, const QHViewNote &note,
    const std::optional<QHTaskRuleGroup> &taskGroup, const QHQueryExecutor::Moment &moment);
QHDatabaseCell itemFieldCell(const QHItemField &field, const QHItem &item, const QDateTime &now);
// The first column's "Total (N notes)", an aggregate in its computed column, else nothing.
QHDatabaseCell footerCell(bool firstColumn, const QHDatabaseColumn &column, qsizetype count,
    const QMap<QString, QString> &values);
QHDatabaseCell countCell(qint64 count, const QColor &color = QColor());
QHDatabaseCell favouriteCell(bool favourite);
// Five stars, filled up to the value read as a whole number.
QHDatabaseCell ratingCell(const QString &raw);
// The tags sorted by plain comparison, the first five and the number left over.
QHDatabaseCell tagsCell(QStringList tags);

struct PriorityDisplay {
    QString label;
    QColor color;
};
PriorityDisplay priorityDisplay(const QString &stored);
QColor statusColor(const QString &state);
QColor dueColor(const QString &due, const QString &status, const QDateTime &now);

QString columnSymbolName(const QHDatabaseColumn &column);
double defaultWidth(const QHDatabaseColumn &column);
// The column's width between the table's bounds: 50 (136 for the first column) and 600.
double columnWidth(const QHDatabaseColumn &column, bool first);

// The amber of filled stars and favourites.
QColor starColor();

} // namespace QHDatabaseCells
