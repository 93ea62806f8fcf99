#pragma once
// One note of the index as a database view reads it: plain values, made on any thread, holding
// only what the view asked for (tasks only when a column, rule or formula reads them; the index
// row itself only when the view's note rules run over it).

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

class QHNote;
class QHTask;

struct QHViewNote {
    QUuid id;
    QString title;
    QDateTime creationDate;
    QDateTime modifiedDate;
    bool isFavourite = false;
    qint64 activeTaskCount = 0;
    qint64 doneTaskCount = 0;
    qint64 size = 0;
    // The index's word count of the body.
    qint64 lineCount = 0;
    QStringList tags;
    QMap<QString, QString> userProperties;
    // In the note's order.
    QList<std::shared_ptr<QHTask>> tasks;
    std::shared_ptr<QHNote> row;

    // Everything of the row, its tags and tasks included, and the row itself.
    static QHViewNote from(const std::shared_ptr<QHNote> &note);

    // Open tasks past their 17:00 cutoff; the stored count of open tasks is trusted when it is 0.
    qint64 liveOverdueTaskCount(const QDateTime &now) const;
    bool hasLiveOverdueTasks(const QDateTime &now) const { return liveOverdueTaskCount(now) > 0; }
};
