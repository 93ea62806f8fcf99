#pragma once
// The index row of one outgoing reference of a note (a wiki-link title or a date reference), with
// the id of the note it resolves to, so that the notes pointing at a note are one indexed fetch.

#include "QHCore/Index/QHModelRow.h"

class QHNote;

class QHBackLink : public QHModelRow {
public:
    enum Field { fId, fSourceParagraph, fSourceParagraphIndex, fTargetNoteID, fTargetNoteReference, fNote };

    static std::shared_ptr<QHBackLink> create(const QString &sourceParagraph, qint64 sourceParagraphIndex,
        const std::optional<QUuid> &targetNoteID, const QString &targetNoteReference);
    static const QHEntityDescription &schemaMetadata();

    QUuid id() const { return uuid(fId); }
    void setId(const QUuid &v) { setValue(fId, v); }
    QString sourceParagraph() const { return string(fSourceParagraph); }
    void setSourceParagraph(const QString &v) { setValue(fSourceParagraph, v); }
    qint64 sourceParagraphIndex() const { return int64(fSourceParagraphIndex); }
    void setSourceParagraphIndex(qint64 v) { setValue(fSourceParagraphIndex, v); }
    std::optional<QUuid> targetNoteID() const { return optionalUuid(fTargetNoteID); }
    void setTargetNoteID(const std::optional<QUuid> &v) { setOptional(fTargetNoteID, v); }
    QString targetNoteReference() const { return string(fTargetNoteReference); }
    void setTargetNoteReference(const QString &v) { setValue(fTargetNoteReference, v); }

    std::shared_ptr<QHNote> note() const;
    void setNote(const std::shared_ptr<QHNote> &note);

    explicit QHBackLink(const QHEntityDescription &entity);
};
