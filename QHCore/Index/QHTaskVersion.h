/*
 * Keeps a copy of a task's main values in a row of its own, linked to a note version and holding
 * no reference to the live task row.
 */
#pragma once
// One task as it stood in a saved note version.

#include "QHCore/Index/QHModelRow.h"

class QHNoteVersion;

class QHTaskVersion : public QHModelRow {
public:
    // Has to keep the order of the fields in schemaMetadata, because the accessors pass these
    // numbers to the base class.
    enum Field { fId, fText, fIsComplete, fDateDue, fPriority, fNoteVersion };

    // Leaves the due date and the note version unset.
    static std::shared_ptr<QHTaskVersion> create(const QString &text, bool isComplete, qint64 priority);
    static const QHEntityDescription &schemaMetadata();

    QUuid id() const { return uuid(fId); }
    void setId(const QUuid &v) { setValue(fId, v); }
    QString text() const { return string(fText); }
    void setText(const QString &v) { setValue(fText, v); }
    bool isComplete() const { return boolean(fIsComplete); }
    void setIsComplete(bool v) { setValue(fIsComplete, v); }
    std::optional<QDateTime> dateDue() const { return optionalDate(fDateDue); }
    void setDateDue(const std::optional<QDateTime> &v) { setOptional(fDateDue, v); }
    qint64 priority() const { return int64(fPriority); }
    void setPriority(qint64 v) { setValue(fPriority, v); }

    std::shared_ptr<QHNoteVersion> noteVersion() const;
    void setNoteVersion(const std::shared_ptr<QHNoteVersion> &version);

    explicit QHTaskVersion(const QHEntityDescription &entity);
};
