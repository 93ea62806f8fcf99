#pragma once
// Where note cards take what they show: a board records only which note a card stands for (a note
// id and a file name); the source finds the note and makes the card's digest, and lists the notes
// that can become new cards. The source of ordinary boards reads the index of the active
// collection off the main thread and never a note file.

#include "QHCore/CanvasCards/QHCanvasNoteContent.h"
#include "QHCore/Properties/QHTagIconSource.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QHModelContext;
class QHModelStore;

// What a board says about one note card.
struct QHWhiteboardNoteRef {
    QString nodeID;
    std::optional<QUuid> noteID;
    // The card's file entry exactly as the board stores it.
    std::optional<QString> file;
    friend bool operator==(const QHWhiteboardNoteRef &, const QHWhiteboardNoteRef &) = default;
};

// What a note card shows.
struct QHWhiteboardNoteInfo {
    QHCanvasNoteContent content;
    // The note's file name, which the card's file entry follows.
    QString fileName;
    friend bool operator==(const QHWhiteboardNoteInfo &, const QHWhiteboardNoteInfo &) = default;
};

// A note offered for a new note card.
struct QHWhiteboardNoteRow {
    QUuid id;
    QString title;
    qsizetype words = 0;
    friend bool operator==(const QHWhiteboardNoteRow &, const QHWhiteboardNoteRow &) = default;
};

class QHWhiteboardNoteSource {
public:
    // Card node id to what the card shows; a card whose note cannot be found has no entry.
    using Answer = QHash<QString, QHWhiteboardNoteInfo>;

    virtual ~QHWhiteboardNoteSource() = default;
    // Answers on the context's thread in a later turn of its event loop, never once the context
    // is gone. Call on the context's thread.
    virtual void resolve(const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done) = 0;
    // The notes that can be added as cards, in the order to show them.
    virtual void allNotes(QObject *context, std::function<void(QList<QHWhiteboardNoteRow>)> done) = 0;
};

class QHWhiteboardCacheNoteSource final : public QHWhiteboardNoteSource {
public:
    // Values bound per statement: ids and title keys are fetched this many at a time, far below
    // what one statement may bind.
    static constexpr qsizetype fetchChunk = 500;

    // The index of the active collection.
    QHWhiteboardCacheNoteSource() = default;
    // A store of the caller's own (tests, benchmarks).
    explicit QHWhiteboardCacheNoteSource(std::shared_ptr<QHModelStore> store)
        : m_store(std::move(store))
    {
    }

    void resolve(const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done) override;
    void allNotes(QObject *context, std::function<void(QList<QHWhiteboardNoteRow>)> done) override;

    // The work itself, on the calling thread with a context of the caller's. A failed fetch counts
    // as one that found nothing.
    static Answer resolve(
        QHModelContext &context, const QList<QHWhiteboardNoteRef> &cards, const QHash<QString, QHTagIconEntry> &icons);
    static QList<QHWhiteboardNoteRow> allNotes(QHModelContext &context);
    // "Plans/Trip.md" → "Trip".
    static QString titleKey(const QString &file);

private:
    std::shared_ptr<QHModelStore> store() const;

    std::shared_ptr<QHModelStore> m_store;
};
