#pragma once
// Note rows by their title in lower case, so a pass that makes many link rows resolves every
// link title without a fetch per note. Later rows of the same title win.

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class QHModelContext;
class QHNote;

class QHTitleIndex {
public:
    explicit QHTitleIndex(QHModelContext &context);

    // Records the row under its current title; the titles of the store load first.
    void add(const std::shared_ptr<QHNote> &note);
    std::shared_ptr<QHNote> note(const QString &title);

    // The notes with those titles, by title in lower case; a failed fetch finds nothing. The
    // threshold is the callers' hint; titles match in any case, so one pass over the rows serves.
    static QHash<QString, std::shared_ptr<QHNote>> notes(
        const QSet<QString> &titles, QHModelContext &context, int batchThreshold);

private:
    void load();

    QHModelContext &m_context;
    QHash<QString, std::shared_ptr<QHNote>> m_notes;
    bool m_loaded = false;
};
