#pragma once
// Opens files as documents, holds the open documents and closes them. A file's type comes from its
// extension first, whatever type the system's database records for it; other extensions take the
// database's answer. Documents are never reopened by a restoration of the last session: what is
// open at launch is the application's choice. The controller also autosaves every edited document
// when the application loses the focus, and saves them all when the application quits or the
// session ends.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QHBaseDocument;
class QHError;
class QHFileWatcher;
class QHLocalChannel;

class QHDocumentController : public QObject {
    Q_OBJECT

public:
    // The document, whether it was open already, and the error that kept it from opening.
    using OpenCompletion = std::function<void(
        QHBaseDocument *document, bool documentWasAlreadyOpen, const std::shared_ptr<const QHError> &error)>;

    explicit QHDocumentController(QObject *parent = nullptr);
    ~QHDocumentController() override;

    // The first controller made, through which the application opens its files; null before.
    static QHDocumentController *shared();

    // The type to open the file as. Throws a QHError when the database is asked and cannot answer.
    QString typeForContentsOfURL(const QString &path) const;
    // The same for a type the system's database recorded ("unknown" when it has none).
    static QString typeForContentsOfURL(const QString &path, const QString &recordedType);
    // The type the system's database records for the file, as the identifier the types above use
    // where one matches; "unknown" when it knows none.
    static QString recordedType(const QString &path);

    // Opens the file, or finds it open; with display the document shows its windows.
    void openDocument(const QString &path, bool display, const OpenCompletion &completion);
    // A new untitled note document, held here; with display it shows its windows.
    QHBaseDocument *openUntitledDocument(bool display);
    // Declines: nothing is reopened and no window is shown.
    void reopenDocument(const std::optional<QString> &documentURL, const QString &contentsURL, bool display,
        const OpenCompletion &completion);
    // A new document of the type read from the file. Throws the read's QHError.
    virtual QHBaseDocument *makeDocument(const QString &path, const QString &type);

    QList<QHBaseDocument *> documents() const;
    QHBaseDocument *documentForURL(const QString &path) const;
    void addDocument(QHBaseDocument *document);
    void removeDocument(QHBaseDocument *document);
    bool hasEditedDocuments() const;

    // Asks every open document in turn whether it may close (an edited one saves first) and
    // closes them all only when every one agreed; otherwise none is closed. The answer tells
    // whether they closed. Documents opened meanwhile are asked as well. beforeClosing runs once
    // every document agreed, right before they close.
    void closeAllDocuments(std::function<void()> beforeClosing, std::function<void(bool allClosed)> done);

    // Autosaves now every document with unautosaved changes.
    void autosaveAllDocuments();
    // Saves every document with unsaved changes on this thread, for the quit and the end of the
    // session, when no event loop may run any more. True when every one was saved.
    bool saveAllDocumentsBeforeQuit();

    // The watcher the documents' presenters listen to; without one each watches its own folder.
    void setSharedWatcher(QHFileWatcher *watcher);
    // Answers the requests of our other programs to save an open note before they write it.
    bool serveSaveRequests(const QString &socketPath);

private:
    QList<QPointer<QHBaseDocument>> m_documents;
    QPointer<QHFileWatcher> m_watcher;
    QHLocalChannel *m_channel = nullptr;
};
