#pragma once
// What the editor asks of the window that shows it, on the default notification center with no
// object: show a note, or show the note of a title, making it when there is none. Each main
// window serves a request only while it is the active window, so one request is served once.

#include "QHCore/NoteFiles/NotePresentation.h"

#include <QMetaType>
#include <QString>

#include <optional>

// "noteID" (QUuid), "presentation" (QHPresentationValue) and "editMode" (true).
inline const QString qhOpenNoteRequested = QStringLiteral("qhOpenNoteRequested");
// "title" (QString): the title as the link wrote it.
inline const QString qhCreateAndOpenNoteRequested = QStringLiteral("qhCreateAndOpenNoteRequested");

// A presentation as a notification carries it.
struct QHPresentationValue {
    std::optional<NotePresentation> presentation;
};
Q_DECLARE_METATYPE(QHPresentationValue)
