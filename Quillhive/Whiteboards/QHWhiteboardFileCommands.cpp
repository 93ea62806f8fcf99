// The prompts that make, rename and delete board files: they ask, leave the file work to the board
// I/O thread, keep open windows and their histories in step, and show a failure as an alert.

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Whiteboards/QHWhiteboardIO.h"
#include "QHCore/Whiteboards/QHWhiteboardReferences.h"
#include "QHCore/Whiteboards/QHWhiteboardSession.h"
#include "QHCore/Whiteboards/QHWhiteboardStore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Whiteboards/QHWhiteboardWindowController.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// The file work's answer: the new path, or why there is none.
struct Outcome {
    // An empty path is the sign of failure that the callers test for, so work that succeeds must
    // return a path that isn't empty.
    QString path;
    QString error;
};

// Runs the work and turns what it throws into an Outcome, so the callback on the other side
// handles success and failure in one place. QHError has its own handler first, so its
// errorDescription() is the text that is shown.
template <class Work> Outcome attempt(Work work)
{
    try {
        return { work(), {} };
    } catch (const QHError &error) {
        return { {}, error.errorDescription() };
    } catch (const std::exception &error) {
        return { {}, QString::fromUtf8(error.what()) };
    }
}

void postBoardsChanged()
{
    QHNotificationCenter::defaultCenter().post(QHWhiteboardReferences::whiteboardsChanged);
}

void showFailure(const QString &title, const QString &description, QWidget *window)
{
    QHAlert alert;
    alert.messageText = title;
    alert.informativeText = description;
    alert.style = QHAlert::Style::warning;
    Q_UNUSED(window);
    alert.runModal();
}

// The object handed to run() along with the work: the window, or the application when the prompt
// was given no window.
QObject *context(QWidget *window)
{
    return window ? static_cast<QObject *>(window) : static_cast<QObject *>(qApp);
}

} // namespace

void QHWhiteboardWindowController::promptForNewWhiteboard(QWidget *window)
{
    QHTextPrompt prompt;
    prompt.alert.messageText = QStringLiteral("New Whiteboard");
    prompt.alert.informativeText = QStringLiteral("It's saved as a plain file beside your notes.");
    prompt.alert.buttons = { QStringLiteral("Create"), QStringLiteral("Cancel") };
    prompt.text = QHWhiteboardStore::untitledName;
    prompt.fieldSize = QSize(280, 24);
    // Made where the active collection was when the prompt opened.
    const QString folder = QHCollectionPath::activeDocumentsDirectory();
    // Zero is the first button, Create. Any other answer ends here and nothing is made.
    if (prompt.run() != 0)
        return;
    const QString name = prompt.text;
    // The window may be destroyed while the file is being made. The QPointer then reads as null
    // instead of dangling.
    const QPointer<QWidget> sheet(window);
    // The name and folder are captured by copy because the work can run after this function has
    // returned. The inner lambda may capture by reference, since attempt() calls it before
    // returning.
    QHWhiteboardIO::shared().run(
        context(window), [name, folder] { return attempt([&] { return QHWhiteboardStore::create(name, folder); }); },
        [sheet](const Outcome &outcome) {
            if (outcome.path.isEmpty()) {
                showFailure(QStringLiteral("Couldn't Create the Whiteboard"), outcome.error, sheet);
                return;
            }
            postBoardsChanged();
            open(QHWhiteboardFile::at(outcome.path));
        });
}

// An open board is renamed through its session, a closed one through the store on the I/O thread.
// Both ways end in the same renamed callback.
void QHWhiteboardWindowController::renameWhiteboard(const QHWhiteboardFile &file, QWidget *window)
{
    QHTextPrompt prompt;
    prompt.alert.messageText = QStringLiteral("Rename Whiteboard");
    prompt.alert.buttons = { QStringLiteral("Rename"), QStringLiteral("Cancel") };
    prompt.text = file.name;
    prompt.fieldSize = QSize(280, 24);
    if (prompt.run() != 0)
        return;
    const QString name = prompt.text;
    // An unchanged name is no work: no file is touched and no change is posted.
    if (name == file.name)
        return;
    const QPointer<QWidget> sheet(window);
    // A missing result means failure. The old file is captured by copy because each open window's
    // history is told both the old URL and the new file, not just the window that shows this
    // board. The change is posted whether or not the rename worked.
    const auto renamed = [file, sheet](const std::optional<QHWhiteboardFile> &result, const QString &error) {
        if (result) {
            for (QHWhiteboardWindowController *open : openWindows())
                open->history().fileRenamed(file.url, *result);
        } else {
            showFailure(QStringLiteral("Couldn't Rename the Whiteboard"), error, sheet);
        }
        postBoardsChanged();
    };
    if (QHWhiteboardWindowController *open = windowFor(file.url)) {
        const QPointer<QHWhiteboardWindowController> shown(open);
        open->session().rename(name, [shown, renamed](bool done) {
            if (!done || !shown) {
                renamed(std::nullopt, QStringLiteral("The whiteboard's file could not be given the new name."));
                return;
            }
            // The session's file is read only now, after the rename is reported done, and not
            // captured beforehand.
            renamed(shown->session().file(), {});
        });
        return;
    }
    const QString path = file.path();
    QHWhiteboardIO::shared().run(
        context(window), [path, name] { return attempt([&] { return QHWhiteboardStore::rename(path, name); }); },
        [renamed](const Outcome &outcome) {
            if (outcome.path.isEmpty())
                renamed(std::nullopt, outcome.error);
            else
                renamed(QHWhiteboardFile::at(outcome.path), {});
        });
}

void QHWhiteboardWindowController::deleteWhiteboard(const QHWhiteboardFile &file, QWidget *window)
{
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("Delete \u201C") + file.name + QStringLiteral("\u201D?");
    const QString trash = QStringLiteral("It goes to the desktop's Trash, not Quillhive' Trash, so you can get it back "
                                         "from there. Your notes aren't touched.");
    alert.informativeText = windowFor(file.url)
        ? QStringLiteral("This whiteboard is open, and its window will close. ") + trash
        : trash;
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    if (alert.runModal() != 0)
        return;
    // Looked up again rather than kept from before the alert, because windows can open or close
    // while the alert runs.
    if (QHWhiteboardWindowController *open = windowFor(file.url)) {
        // Nothing of the board is written back once it goes to the Trash.
        open->session().abandon();
        open->close();
    }
    const QString path = file.path();
    const QPointer<QWidget> sheet(window);
    // The application is the context here, not the window, since the window passed in may be the
    // one just closed.
    QHWhiteboardIO::shared().run(
        qApp,
        [path] {
            // The old path is handed back only to mark success. If moveToTrash() throws, attempt()
            // leaves the path empty and the alert is shown.
            return attempt([&] {
                QHWhiteboardStore::moveToTrash(path);
                return path;
            });
        },
        [sheet](const Outcome &outcome) {
            if (outcome.path.isEmpty())
                showFailure(QStringLiteral("Couldn't Move the Whiteboard to the Trash"), outcome.error, sheet);
            postBoardsChanged();
        });
}
