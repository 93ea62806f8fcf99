/*
 * Gives typed access to one saved title and text of a note, with its date, line count and linked
 * task versions, over the generic values of the base row.
 */
#pragma once
// A saved text of a note in the index; the schema carries it so every store has the same entities.

#include "QHCore/Index/QHModelRow.h"

class QHTaskVersion;

class QHNoteVersion : public QHModelRow {
public:
    // Positions in the field list of schemaMetadata(): adding or moving an entry here needs the
    // same change there.
    enum Field { fId, fNoteText, fTitle, fDateCreated, fLineCount, fTaskVersions };

    static std::shared_ptr<QHNoteVersion> create(const QString &noteText, const QString &title, qint64 lineCount);
    static const QHEntityDescription &schemaMetadata();

    QUuid id() const { return uuid(fId); }
    void setId(const QUuid &v) { setValue(fId, v); }
    QString noteText() const { return string(fNoteText); }
    void setNoteText(const QString &v) { setValue(fNoteText, v); }
    QString title() const { return string(fTitle); }
    void setTitle(const QString &v) { setValue(fTitle, v); }
    QDateTime dateCreated() const { return date(fDateCreated); }
    void setDateCreated(const QDateTime &v) { setValue(fDateCreated, v); }
    qint64 lineCount() const { return int64(fLineCount); }
    void setLineCount(qint64 v) { setValue(fLineCount, v); }

    QList<std::shared_ptr<QHTaskVersion>> taskVersions() const;

    // Applies no defaults and sets no id; create() does both.
    explicit QHNoteVersion(const QHEntityDescription &entity);
};
