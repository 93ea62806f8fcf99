#pragma once
// The boards that come with the application to try whiteboards on, with the notes their note
// cards stand for: the folder "SampleWhiteboards" of the core's resource folder, whether the user
// wants them listed, which board file is one of them, and what the sample notes say. Nothing of
// it is ever written.

#include "QHCore/CanvasCards/QHCanvasNoteContent.h"
#include "QHCore/Whiteboards/QHWhiteboardFile.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>

class QObject;

class QHWhiteboardSamples {
public:
    static inline const QString showKey = QStringLiteral("QHShowSampleWhiteboards");
    static inline const QString folderName = QStringLiteral("SampleWhiteboards");

    // One sample note.
    struct Note {
        // Fixed by the file name (see noteID), so a board file can record it.
        QUuid id;
        QString title;
        QString fileName;
        // The whole text of the file, as read.
        QString body;
        QHCanvasNoteContent content;
        friend bool operator==(const Note &, const Note &) = default;
    };

    QHWhiteboardSamples() = delete;

    // Whether the sidebar lists the samples: the Boolean stored under showKey; true when nothing
    // or something else is stored.
    static bool isShown();
    // The sample boards, in the order the sidebar lists them.
    static QStringList names();
    // The sample folder in the core's resource folder; none without it.
    static std::optional<QString> directory();
    // The sample board of that name (not checked for existence); none without the folder.
    static std::optional<QHWhiteboardFile> file(const QString &name);
    // Whether the board file lies in the sample folder ("." and ".." resolved).
    static bool isSample(const QUrl &url);
    static bool isSample(const QUrl &url, const std::optional<QString> &directory);

    // The id of the sample note of a file name: the same for every case of the name, on every
    // machine (a name-based UUID of version 5's layout over SHA-256).
    static QUuid noteID(const QString &fileName);
    // The ".md" files of a folder that do not begin with ".", in ordinal order of their names; a
    // file that is not UTF-8 is left out, a folder that cannot be listed gives none.
    static QList<Note> load(const std::optional<QString> &folder);
    // The notes of the sample folder, loaded once per process (also when there are none). Safe
    // on any thread; the first call reads the folder.
    static QList<Note> notes();
    static std::optional<Note> note(const QList<Note> &notes, const QUuid &id);
    // The note whose title is the last path component of the text without its extension, in any
    // case.
    static std::optional<Note> note(const QList<Note> &notes, const QString &titled);

    // The same read off the main thread, answered on the context's thread in a later turn.
    static void notes(QObject *context, std::function<void(QList<Note>)> done);
    static void note(const QUuid &id, QObject *context, std::function<void(std::optional<Note>)> done);
    static void note(const QString &titled, QObject *context, std::function<void(std::optional<Note>)> done);

    // Note cards matched to sample notes by the last component of their file, in any case; a card
    // without a file, or with a file no note has, gets no entry. The card's note id plays no part.
    static QHWhiteboardNoteSource::Answer resolve(const QList<Note> &notes, const QList<QHWhiteboardNoteRef> &cards);
};

// The note source of sample boards: their note cards show the sample notes, and no note of the
// collection can be added to them.
class QHWhiteboardSampleNoteSource final : public QHWhiteboardNoteSource {
public:
    void resolve(const QList<QHWhiteboardNoteRef> &cards, QObject *context, std::function<void(Answer)> done) override;
    void allNotes(QObject *context, std::function<void(QList<QHWhiteboardNoteRow>)> done) override;
};
