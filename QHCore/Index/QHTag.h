#pragma once
// The index row of one tag text in use, shared by every note that carries it, with the icon the
// collection records for the tag.

#include "QHCore/Index/QHModelRow.h"

class QHNote;

class QHTag : public QHModelRow {
public:
    enum Field { fId, fText, fCreatedDate, fSymbolName, fTintColorName, fNotes };

    static std::shared_ptr<QHTag> create(const QString &text);
    // A new row for the tag text, carrying the icon and tint the collection sets for it.
    static std::shared_ptr<QHTag> createWithIcon(const QString &text);
    static const QHEntityDescription &schemaMetadata();

    QUuid id() const { return uuid(fId); }
    void setId(const QUuid &v) { setValue(fId, v); }
    QString text() const { return string(fText); }
    void setText(const QString &v) { setValue(fText, v); }
    QDateTime createdDate() const { return date(fCreatedDate); }
    void setCreatedDate(const QDateTime &v) { setValue(fCreatedDate, v); }
    std::optional<QString> symbolName() const { return optionalString(fSymbolName); }
    void setSymbolName(const std::optional<QString> &v) { setOptional(fSymbolName, v); }
    std::optional<QString> tintColorName() const { return optionalString(fTintColorName); }
    void setTintColorName(const std::optional<QString> &v) { setOptional(fTintColorName, v); }

    QList<std::shared_ptr<QHNote>> notes() const;

    explicit QHTag(const QHEntityDescription &entity);
};
