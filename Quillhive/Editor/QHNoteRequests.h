#pragma once
// What the editor asks of the window that shows it, on the default notification center with no
// object: show a note, or show the note of a title, making it when there is none. Each main
// window serves a request only while it is the active window, so one request is served once.

#include "QHCore/NoteFiles/NotePresentation.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

// "noteID" (QUuid), "presentation" (QHPresentationValue), "editMode" (true) and, from a panel
// whose own window may still be the active one, "window" (QObject *): the window meant.
inline const QString qhOpenNoteRequested = QStringLiteral("qhOpenNoteRequested");
// "title" (QString): the title as the link wrote it.
inline const QString qhCreateAndOpenNoteRequested = QStringLiteral("qhCreateAndOpenNoteRequested");

// A presentation as a notification carries it.
struct QHPresentationValue {
    std::optional<NotePresentation> presentation;
};
Q_DECLARE_METATYPE(QHPresentationValue)

// Whether a window serves the request: the window it names, else the active one.
inline bool qhRequestIsFor(const QVariantMap &userInfo, const QObject *window, bool windowIsActive)
{
    const QVariant named = userInfo.value(QStringLiteral("window"));
    if (named.metaType() == QMetaType::fromType<QObject *>() && named.value<QObject *>())
        return named.value<QObject *>() == window;
    return windowIsActive;
}
