#pragma once
// Tables for the table sheet's tests: columns named in order, without alignment, over rows of
// cells; and a few turns of the event loop for the sheet's deferred work.

#include "QHCore/Lexer/QHTableData.h"

#include <QCoreApplication>

inline QHTableData qhTestTable(const QStringList &names, const QList<QStringList> &rows)
{
    QHTableData data;
    for (const QString &name : names)
        data.columns.append({ name, QHTableData::Column::Alignment::none });
    data.rows = rows;
    return data;
}

inline void qhTestDrain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
