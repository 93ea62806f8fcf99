// The state a collection switch touches, printed to standard output before and after it: a
// developer's aid that changes nothing.

#include "AppDelegate.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Sync/QHConflictManager.h"
#include "Quillhive/Documents/QHBaseDocument.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Launch/QHMainWindowAccess.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"

#include <QFileInfo>
#include <QWidget>

#include <cstdio>

namespace {

// Prints a framed report of the delegate's own state, the collection store, the open documents and
// the first main window. Small helpers turn flags and optional ids into text, and each line goes
// out as UTF-8 through one printing function. The sections are read one after another from live
// objects, so the report is a walk through current state and not a single snapshot. Absent objects
// show up as placeholder words or zero counts, which lets it run with no collection, document
// controller or window.
void printLine(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString idPrefix(const std::optional<QUuid> &id)
{
    // Eight characters are the first group of a UUID, enough to tell ids apart by eye:
    // 1b4e28ba-2fa1-11d2-883f-0016d3cca427 prints as 1B4E28BA.
    return id ? id->toString(QUuid::WithoutBraces).toUpper().left(8) : QStringLiteral("nil");
}

} // namespace

void AppDelegate::dumpSwitchDiagnostics(const QString &label, const QString &target) const
{
    const QString rule(59, QChar(0x2550));
    printLine(rule);
    printLine(QStringLiteral("  COLLECTION SWITCH DIAGNOSTIC: ") + label);
    printLine(QStringLiteral("  Target: ") + target);
    printLine(rule);
    printLine(
        QStringLiteral("  AppDelegate.syncEngine: ") + (syncEngine ? QStringLiteral("set") : QStringLiteral("nil")));
    printLine(QStringLiteral("  AppDelegate.isSwitchingCollection: ") + flag(isSwitchingCollection));
    printLine(QStringLiteral("  AppDelegate.quarantinedNoteNames: %1 items").arg(quarantinedNoteNames.size()));

    const QHCollectionStore &collections = QHCollectionStore::shared();
    const std::optional<QHCollectionRecord> active = collections.activeCollection();
    // The name and the id come from separate calls, and each falls back to nil on its own.
    printLine(QStringLiteral("  CollectionStore.activeCollection: ") + (active ? active->name : QStringLiteral("nil"))
        + QStringLiteral(" (id: ") + idPrefix(collections.activeCollectionID()) + u')');
    QStringList names;
    // The quotes keep names with commas or spaces readable in the joined list; without collections
    // the line shows [].
    for (const QHCollectionRecord &record : collections.collections())
        names.append(u'"' + record.name + u'"');
    printLine(QStringLiteral("  CollectionStore.collections: [") + names.join(QStringLiteral(", ")) + u']');
    printLine(QStringLiteral("  QHDocument.localDocumentsFolder: ") + QHDocument::defaultNotesFolder());
    printLine(QStringLiteral("  QHConflictManager.pending: %1").arg(QHConflictManager::shared().totalCount()));

    const QHDocumentController *controller = QHDocumentController::shared();
    // A missing controller counts as no documents, so the line below prints 0 and the loop is
    // skipped.
    const QList<QHBaseDocument *> documents = controller ? controller->documents() : QList<QHBaseDocument *>();
    printLine(QStringLiteral("  NSDocumentController.documents: %1").arg(documents.size()));
    for (const QHBaseDocument *document : documents) {
        // A document of another type and a note with an empty display name both print as
        // "unknown".
        const bool isNote = qobject_cast<const QHDocument *>(document) && !document->displayName().isEmpty();
        const std::optional<QString> url = document->fileURL();
        // Only the last part of the path is printed, so two files of the same name in different
        // folders look alike here.
        printLine(QStringLiteral("    - ") + (isNote ? document->displayName() : QStringLiteral("unknown"))
            + QStringLiteral(" @ ") + (url ? QFileInfo(*url).fileName() : QStringLiteral("no URL")));
    }
    printLine(QStringLiteral("  EditorOnlyWindows: %1")
                  .arg(QHCollectionWindows::windows(QHCollectionWindows::Kind::editorOnly).size()));

    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    const QList<QWidget *> windows = access ? access->mainWindows() : QList<QWidget *>();
    QWidget *window = windows.isEmpty() ? nullptr : windows.first();
    // A window can only come from a non-null access, so testing window first also covers the
    // access calls in this branch. A window without a split view ends up in the "NOT FOUND" branch
    // too.
    if (window && access->splitView(window)) {
        const QHMainWindowAccess::SplitViewState state = access->splitViewState(window);
        printLine(QStringLiteral("  SplitVC.syncEngine: ")
            + (access->syncEngine(window) ? QStringLiteral("set") : QStringLiteral("nil")));
        printLine(QStringLiteral("  SplitVC.docListVC.noteIsLoading: ") + flag(state.noteIsLoading));
        printLine(QStringLiteral("  SplitVC.docListVC.activeNoteID: ") + idPrefix(state.activeNoteID));
        // This line is fixed text; nothing is read for it.
        printLine(QStringLiteral("  ContainerOutline: (selection managed internally)"));
        printLine(QStringLiteral("  EditorVC.documentModel?.currentDocument: ")
            + state.currentDocument.value_or(QStringLiteral("nil")));
        printLine(QStringLiteral("  Window.title: ") + window->windowTitle());
    } else {
        printLine(QStringLiteral("  Main window: NOT FOUND"));
    }
    printLine(rule);
    // Output to a pipe or file is usually buffered, so flushing here gets the whole report out
    // before the program goes on.
    std::fflush(stdout);
}
