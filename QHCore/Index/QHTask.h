#pragma once
// The index row of one task line of a note, made afresh from the note body each time the note is
// indexed; its id carries the task's identity across those rebuilds.

#include "QHCore/Index/QHModelRow.h"

class QHNote;

class QHTask : public QHModelRow {
public:
    enum Field {
        fId,
        fText,
        fIsComplete,
        fDateCompleted,
        fDateDue,
        fPriority,
        fProject,
        fProjectIsInherited,
        fContexts,
        fParagraphIndex,
        fStatusRaw,
        fDetail,
        fDateScheduled,
        fHeadingPath,
        fDateCreated,
        fDateCreatedIsFromNote,
        fNote,
    };

    static std::shared_ptr<QHTask> create(const QUuid &id, const QString &text, qint64 paragraphIndex);
    static const QHEntityDescription &schemaMetadata();

    QUuid id() const { return uuid(fId); }
    void setId(const QUuid &v) { setValue(fId, v); }
    QString text() const { return string(fText); }
    void setText(const QString &v) { setValue(fText, v); }
    bool isComplete() const { return boolean(fIsComplete); }
    void setIsComplete(bool v) { setValue(fIsComplete, v); }
    std::optional<QDateTime> dateCompleted() const { return optionalDate(fDateCompleted); }
    void setDateCompleted(const std::optional<QDateTime> &v) { setOptional(fDateCompleted, v); }
    std::optional<QDateTime> dateDue() const { return optionalDate(fDateDue); }
    void setDateDue(const std::optional<QDateTime> &v) { setOptional(fDateDue, v); }
    qint64 priority() const { return int64(fPriority); }
    void setPriority(qint64 v) { setValue(fPriority, v); }
    std::optional<QString> project() const { return optionalString(fProject); }
    void setProject(const std::optional<QString> &v) { setOptional(fProject, v); }
    bool projectIsInherited() const { return boolean(fProjectIsInherited); }
    void setProjectIsInherited(bool v) { setValue(fProjectIsInherited, v); }
    QStringList contexts() const { return stringList(fContexts); }
    void setContexts(const QStringList &v) { setValue(fContexts, v); }
    qint64 paragraphIndex() const { return int64(fParagraphIndex); }
    void setParagraphIndex(qint64 v) { setValue(fParagraphIndex, v); }
    qint64 statusRaw() const { return int64(fStatusRaw); }
    void setStatusRaw(qint64 v) { setValue(fStatusRaw, v); }
    std::optional<QString> detail() const { return optionalString(fDetail); }
    void setDetail(const std::optional<QString> &v) { setOptional(fDetail, v); }
    std::optional<QDateTime> dateScheduled() const { return optionalDate(fDateScheduled); }
    void setDateScheduled(const std::optional<QDateTime> &v) { setOptional(fDateScheduled, v); }
    QStringList headingPath() const { return stringList(fHeadingPath); }
    void setHeadingPath(const QStringList &v) { setValue(fHeadingPath, v); }
    std::optional<QDateTime> dateCreated() const { return optionalDate(fDateCreated); }
    void setDateCreated(const std::optional<QDateTime> &v) { setOptional(fDateCreated, v); }
    bool dateCreatedIsFromNote() const { return boolean(fDateCreatedIsFromNote); }
    void setDateCreatedIsFromNote(bool v) { setValue(fDateCreatedIsFromNote, v); }

    // The task's own creation day, else its note's day (flagged as the note's).
    struct CreatedDay {
        std::optional<QDateTime> day;
        bool isFromNote = false;
    };
    CreatedDay createdDay() const;

    // Open or in progress, with a due date whose 17:00 cutoff in the user's calendar is at or
    // before now. No note gate: a task of a trashed or archived note can be overdue.
    bool isOverdue(const QDateTime &now) const;

    std::shared_ptr<QHNote> note() const;
    void setNote(const std::shared_ptr<QHNote> &note);

    explicit QHTask(const QHEntityDescription &entity);
};
