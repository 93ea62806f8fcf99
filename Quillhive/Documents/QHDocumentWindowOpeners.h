#pragma once
// The two kinds of window a note document is shown in, opened by the parts of the application
// that own them: the main window, whose editor takes the notes of the collection, and the
// stand-alone editor window, which an outside file gets for itself. Each registers its opener when
// the application starts; while none is registered, the document opens no window of that kind.

#include <QString>
#include <QUuid>

#include <memory>

class QHDocument;
class QWidget;

class QHMainWindowOpener {
public:
    virtual ~QHMainWindowOpener() = default;

    // A main window opened at launch that may take a file the system asked to open: it puts the
    // document into its editor (restoring the last position) and records it in its history.
    // False when there is no such window.
    virtual bool attachToLaunchWindow(QHDocument &document) = 0;
    // A new main window for the document, its controller added to the document.
    virtual void makeDocumentWindow(QHDocument &document) = 0;
    // The first main window opens the note file in its workspace (restoring the last position)
    // and answers that window; null when there is no main window or it shows no workspace.
    virtual QWidget *openInFirstMainWindow(const QString &path) = 0;

    // The registered opener; null while there is none.
    static std::shared_ptr<QHMainWindowOpener> registered();
    static void setRegistered(std::shared_ptr<QHMainWindowOpener> opener);
};

class QHEditorOnlyWindowOpener {
public:
    virtual ~QHEditorOnlyWindowOpener() = default;

    // Gives the document a stand-alone editor window for the file (a standardised path), its
    // controller added to the document.
    virtual void openWindow(QHDocument &document, const QString &path) = 0;
    // The stand-alone editor window open for the outside file; null when there is none.
    virtual QWidget *windowForExternalFile(const QString &path) = 0;
    // The stand-alone editor window that shows the note; null when there is none.
    virtual QWidget *windowForNote(const QUuid &noteID)
    {
        Q_UNUSED(noteID);
        return nullptr;
    }

    // The registered opener; null while there is none.
    static std::shared_ptr<QHEditorOnlyWindowOpener> registered();
    static void setRegistered(std::shared_ptr<QHEditorOnlyWindowOpener> opener);
};
