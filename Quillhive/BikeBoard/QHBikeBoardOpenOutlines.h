#pragma once
// Where the outlines the Bike Board shows are open in this process: the editor that shows an
// outline (a stand-alone editor window first, then the main windows), its document, every
// outline open in an editor once, and the request that opens a row in the main window.
// Main thread only.

#include "QHCore/NoteFiles/QHBikeTaskScanner.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QHDocument;
class QHEditorTextView;

namespace QHBikeBoardOpenOutlines {

struct Editor {
    // Standardised.
    QString fileURL;
    QPointer<QHEditorTextView> textView;
};

// Outline files by their extension: ".bike", ".html", ".biked", ".htmld" in any case.
bool isOutlinePath(const QString &path);
QList<Editor> openOutlineEditors();
QHEditorTextView *openEditorTextView(const QString &fileURL);
QHDocument *openDocument(const QString &fileURL);
// Brings the first main window forward and, after the current event, asks it to open the row's
// outline at the row; only beeps when there is no main window.
void revealInMainWindow(const QHBikeTaskEntry &row);
// The request's user info: "url", and "bikeRowID" and "bikeRowText" when the row has them.
QVariantMap openRequest(const QHBikeTaskEntry &row);

// Tests name the editors themselves; an empty lookup brings back the windows'.
using Lookup = std::function<QList<Editor>()>;
void setLookup(Lookup lookup);

} // namespace QHBikeBoardOpenOutlines
