#pragma once
// The note templates of the active collection, one JSON file per template in its ".templates"
// folder, named by the template's id; tells the process when the set of templates changed.

#include "QHCore/Collections/QHNoteTemplate.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Posted on the default center, without an object, after a template was saved or deleted.
inline const QString qhTemplatesChanged = QStringLiteral("com.quillhive.templatesChanged");

class QHTemplateStore {
public:
    static QHTemplateStore &shared();

    // ".templates" in the active collection's folder, computed on every call.
    QString directory() const;
    // "<UPPER-CASE UUID>.json" in the directory.
    QString fileURL(const QUuid &id) const;

    // None when the file cannot be read or decoded.
    std::optional<QHTemplate> load(const QUuid &id) const;
    QList<QHTemplate> loadAll() const;
    // Every readable "*.json" file of the folder, sorted by name (case-insensitive, the user's
    // locale, stable); a folder that is missing or cannot be listed gives none.
    static QList<QHTemplate> loadAll(const QString &folder);

    // Writes the template's file atomically, creating the folder when missing, then posts
    // qhTemplatesChanged. Throws QHSystemError and posts nothing when the write fails.
    void save(const QHTemplate &noteTemplate) const;
    // Removes the template's file, then posts qhTemplatesChanged. Throws QHSystemError (ENOENT
    // when there is no such file) and posts nothing when the removal fails.
    void remove(const QUuid &id) const;

    // The file's bytes: pretty-printed JSON with sorted keys.
    static QByteArray encode(const QHTemplate &noteTemplate);

private:
    QHTemplateStore() = default;
    static std::optional<QHTemplate> read(const QString &path);
};
