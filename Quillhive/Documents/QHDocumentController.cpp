/*
 * Keeps the list of open documents and runs opening, saving and closing through it. A path is
 * first looked up among the open documents; otherwise its type is worked out, makeDocument reads
 * the file, and the new document joins the list before it starts presenting and shows windows. The
 * controller becomes the parent of each document added, while the list holds guarded pointers.
 * Loops over documents() work on a fresh copy, so a document may leave the list meanwhile. The
 * shared watcher is handed over at opening, so it has to be set before the documents that should
 * use it are opened.
 */
#include "QHDocumentController.h"

#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHLocalChannel.h"
#include "QHPlatform/QHPath.h"
#include "Quillhive/Documents/QHBaseDocument.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentError.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Trace/QHLaunchTrace.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QSessionManager>

namespace {

QHDocumentController *g_shared = nullptr;

} // namespace

QHDocumentController::QHDocumentController(QObject *parent)
    : QObject(parent)
{
    // Only the first controller becomes the shared one and registers the version store. A second
    // one already made does not move up when the first is destroyed.
    if (!g_shared) {
        g_shared = this;
        QHDocument::registerVersionStore();
    }
    // The cast is null in an application without a GUI, which then has no focus or session signals
    // and saves only through aboutToQuit below.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                autosaveAllDocuments();
        });
        connect(application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager &) { saveAllDocumentsBeforeQuit(); });
    }
    // The end of a session can send commitDataRequest and then aboutToQuit, so saveBeforeQuit must
    // bear being called twice on one document.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { saveAllDocumentsBeforeQuit(); });
}

QHDocumentController::~QHDocumentController()
{
    // A later controller must not clear the pointer to the first.
    if (g_shared == this)
        g_shared = nullptr;
}

QHDocumentController *QHDocumentController::shared()
{
    return g_shared;
}

// ---- Types ----

QString QHDocumentController::recordedType(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // Qt answers with its default type, application/octet-stream, when nothing matches.
    if (!type.isValid() || type.isDefault())
        return QStringLiteral("unknown");
    if (type.inherits(QStringLiteral("text/markdown")))
        return QHDocumentTypes::markdown;
    // Compared by name, because other text types inherit text/plain and would all be taken for it.
    if (type.name() == u"text/plain")
        return QHDocumentTypes::plainText;
    if (type.name() == u"text/html")
        return QHDocumentTypes::html;
    return type.name();
}

QString QHDocumentController::typeForContentsOfURL(const QString &path) const
{
    return typeForContentsOfURL(path, recordedType(path));
}

QString QHDocumentController::typeForContentsOfURL(const QString &path, const QString &recordedType)
{
    const QString name = QFileInfo(path).fileName();
    const QString extension = QFileInfo(path).suffix().toLower();
    // The recorded type matters only for the log here: Plan.MD recorded as "unknown" is logged and
    // opened as Markdown.
    if (extension == u"md" || extension == u"markdown") {
        if (recordedType != QHDocumentTypes::markdown && recordedType != QHDocumentTypes::plainText)
            pipeLog(QStringLiteral("typeForContents OVERRIDE"),
                name + QStringLiteral(": LS says '") + recordedType
                    + QStringLiteral("' → forcing net.daringfireball.markdown"));
        return QHDocumentTypes::markdown;
    }
    // A known extension settles the type without touching the file, so a missing file shows up
    // only when it is read.
    if (const std::optional<QString> type = QHDocumentTypes::forExtension(extension))
        return *type;
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable()) {
        const QHDocumentError error = QHDocumentError::cannotRead(
            path, info.exists() ? QStringLiteral("Permission denied.") : QStringLiteral("There is no such file."));
        pipeError(QStringLiteral("typeForContents FAILED"),
            name + QStringLiteral(": LS type '") + recordedType + QStringLiteral("' · error=")
                + error.errorDescription());
        throw error;
    }
    return QMimeDatabase().mimeTypeForFile(path).name();
}

// ---- Opening ----

void QHDocumentController::openDocument(const QString &path, bool display, const OpenCompletion &completion)
{
    // One file has one document, so two copies of it cannot overwrite each other's edits.
    if (QHBaseDocument *open = documentForURL(path)) {
        if (display)
            open->showWindows();
        if (completion)
            completion(open, true, nullptr);
        return;
    }
    QHBaseDocument *document = nullptr;
    try {
        // Finding the type and reading the file can both throw; either error reaches the
        // completion through capture().
        document = makeDocument(path, typeForContentsOfURL(path));
    } catch (...) {
        if (completion)
            completion(nullptr, false, QHDocumentError::capture(std::current_exception()));
        return;
    }
    // Added first, so a close from here on is noticed and another request for the same path finds
    // this document.
    addDocument(document);
    document->startPresenting(m_watcher);
    // A conflict held when the application last ran is taken up again once the note is shown.
    if (auto *note = qobject_cast<QHDocument *>(document))
        QMetaObject::invokeMethod(
            note, [note] { note->restoreHeldConflict(); }, Qt::QueuedConnection);
    if (display) {
        if (document->windowControllers().isEmpty())
            document->makeWindowControllers();
        document->showWindows();
    }
    if (completion)
        completion(document, false, nullptr);
}

QHBaseDocument *QHDocumentController::openUntitledDocument(bool display)
{
    auto *document = new QHDocument();
    addDocument(document);
    if (display) {
        document->makeWindowControllers();
        document->showWindows();
    }
    return document;
}

void QHDocumentController::reopenDocument(
    const std::optional<QString> &, const QString &contentsURL, bool, const OpenCompletion &completion)
{
    pipeLog(QStringLiteral("reopenDocument DECLINED (system restoration)"), QFileInfo(contentsURL).fileName());
    // No document and no error together mark a refusal, as opposed to a failure.
    if (completion)
        completion(nullptr, false, nullptr);
}

QHBaseDocument *QHDocumentController::makeDocument(const QString &path, const QString &type)
{
    // Held by the unique_ptr so that a read that throws frees the document. After release() the
    // caller owns it until addDocument makes the controller its parent.
    auto document = std::make_unique<QHDocument>();
    document->initWithContentsOfURL(path, type);
    return document.release();
}

// ---- Open documents ----

QList<QHBaseDocument *> QHDocumentController::documents() const
{
    QList<QHBaseDocument *> open;
    // A pointer turns null when its document is destroyed; a closed document still waiting for
    // deletion is left out too.
    for (const QPointer<QHBaseDocument> &document : m_documents)
        if (document && !document->isClosed())
            open.append(document);
    return open;
}

QHBaseDocument *QHDocumentController::documentForURL(const QString &path) const
{
    const QString wanted = QHPath::standardized(path);
    for (QHBaseDocument *document : documents())
        if (document->fileURL() && QHPath::standardized(*document->fileURL()) == wanted)
            return document;
    return nullptr;
}

void QHDocumentController::addDocument(QHBaseDocument *document)
{
    // Adding a document twice would connect its closing twice.
    if (!document || documents().contains(document))
        return;
    document->setParent(this);
    m_documents.append(document);
    connect(document, &QHBaseDocument::documentClosed, this, [this](QHBaseDocument *closed) {
        removeDocument(closed);
        // Deleted later, because the document is still sending the signal that led here.
        closed->deleteLater();
    });
}

void QHDocumentController::removeDocument(QHBaseDocument *document)
{
    m_documents.removeIf([document](const QPointer<QHBaseDocument> &held) { return !held || held.data() == document; });
}

bool QHDocumentController::hasEditedDocuments() const
{
    for (QHBaseDocument *document : documents())
        if (document->isDocumentEdited())
            return true;
    return false;
}

// ---- Saving ----

void QHDocumentController::autosaveAllDocuments()
{
    for (QHBaseDocument *document : documents())
        if (document->hasUnautosavedChanges())
            document->autosaveNow();
}

bool QHDocumentController::saveAllDocumentsBeforeQuit()
{
    bool saved = true;
    // The call stands left of &&, so every document is saved even after one fails: if the first of
    // two fails, the second is still saved and the result is false.
    for (QHBaseDocument *document : documents())
        saved = document->saveBeforeQuit() && saved;
    return saved;
}

// ---- Presenting ----

void QHDocumentController::setSharedWatcher(QHFileWatcher *watcher)
{
    m_watcher = watcher;
}

bool QHDocumentController::serveSaveRequests(const QString &socketPath)
{
    if (!m_channel)
        m_channel = new QHLocalChannel(this);
    QHDocumentPresenter::serveSaveRequests(*m_channel, socketPath);
    // Success is judged by where the channel listens now, not by an answer from the call above.
    return m_channel->listeningPath() == socketPath;
}
