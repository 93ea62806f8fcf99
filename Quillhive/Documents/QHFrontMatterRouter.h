#pragma once
// Sends a change of a note's front matter (favourite, archived, book, a property) to the right
// place: into the note's open document, whose own save writes it, or straight into the file of a
// note that is not open. Nothing changes while the active collection is read-only. Main thread.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QHDocument;
class QWidget;

namespace QHFrontMatterRouter {

using Transform = std::function<QHFileFrontMatter(const QHFileFrontMatter &)>;
using PropertyEdit = std::function<void(QMap<QString, QString> &properties)>;

// True when the closed file was written, false when the change went into an open document.
// Throws QHNoteFileError::collectionReadOnly, or the failed write's error. With preserveMtime the
// change does not count as an edit of the note's content.
bool route(const QUuid &noteID, const QString &fileURL, bool preserveMtime, const Transform &transform);
// The change of an open document's fields; one met by a save lands once that save has finished.
void applyToOpenDocument(QHDocument &document, bool preserveMtime, const Transform &transform);
void applyPropertyEdit(QHDocument &document, bool preserveMtime, const PropertyEdit &edit);
// The edit written into a closed note's file, with a report for the user.
QHNoteWriteReport writePropertyEdit(
    const QString &url, const QUuid &noteID, const QString &title, const PropertyEdit &edit);
// Tells the application of a clean edit, or shows the report; then the completion gets whether it was clean.
void finishPropertyEdit(
    const QHNoteWriteReport &report, const QUuid &noteID, QWidget *window, const std::function<void(bool)> &completion);

// Where a property edit of one note went.
enum class PropertyEditOutcome {
    // Into the note's open document, whose own save writes it.
    openDocument,
    // Into the note's file, through the property write queue.
    written,
    // The write failed, or the file is still downloading: the report was shown on the window.
    failed,
    // No open document and no file: nothing was written.
    noFile,
};
// The one road of a property edit: the note's open document when there is one, else a job of the
// property write queue that writes its file (refused in a read-only collection, and while the
// file is still downloading, whose download is asked for), finished by finishPropertyEdit. The completion runs on the main thread;
// at once for an open document, a missing file or a file still downloading.
void editNoteProperties(const QUuid &noteID, const std::optional<QString> &fileURL, const QString &title,
    QWidget *window, const PropertyEdit &edit, const std::function<void(PropertyEditOutcome)> &completion);

// The transforms of the note commands: the title follows the file name ("Untitled" for an identity).
QHFileFrontMatter withNoteFlags(const QHFileFrontMatter &frontMatter, const QString &fileURL,
    std::optional<bool> isFavourite, std::optional<bool> isArchived);
QHFileFrontMatter withBookFlag(const QHFileFrontMatter &frontMatter, const QString &fileURL, bool isBook);
QHFileFrontMatter withPropertiesEdited(const QHFileFrontMatter &frontMatter, const PropertyEdit &edit);

} // namespace QHFrontMatterRouter
