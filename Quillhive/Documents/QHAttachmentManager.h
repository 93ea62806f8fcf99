#pragma once
// The one way into the active collection's hidden ".attachments" folder, where the pictures,
// documents, audio and drawings of notes and boards lie side by side: listing it, copying files
// and writing data into it, resolving the references notes make, renaming and deleting with the
// drawing sidecars, and carrying a new name into notes, boards and the index. Every name it takes
// or resolves is one entry of that folder, and nothing it reads or writes lies outside the
// collection.

#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHPlatform/QHError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class AttachmentError : public QHError {
public:
    enum class Case {
        unsupportedFormat,
        fileTooLarge,
        fileNotFound,
        isPackage,
        temporaryFile,
        directoryUnavailable,
        // A name that is not one entry of the folder ("a/b", "..", "../x").
        invalidName,
        // The active collection is read-only.
        collectionReadOnly,
    };

    static AttachmentError unsupportedFormat(const QString &extension)
    {
        return { Case::unsupportedFormat, extension };
    }
    static AttachmentError fileTooLarge(qint64 size) { return { Case::fileTooLarge, {}, size }; }
    static AttachmentError fileNotFound(const QString &name) { return { Case::fileNotFound, name }; }
    static AttachmentError isPackage(const QString &name) { return { Case::isPackage, name }; }
    static AttachmentError temporaryFile(const QString &name) { return { Case::temporaryFile, name }; }
    static AttachmentError directoryUnavailable() { return { Case::directoryUnavailable, {} }; }
    static AttachmentError invalidName(const QString &name) { return { Case::invalidName, name }; }
    static AttachmentError collectionReadOnly() { return { Case::collectionReadOnly, {} }; }

    Case kind() const { return m_case; }
    // The extension or name the case carries.
    QString payload() const { return m_payload; }
    qint64 size() const { return m_size; }
    QString errorDescription() const override;

private:
    AttachmentError(Case kind, QString payload, qint64 size = 0)
        : m_case(kind)
        , m_payload(std::move(payload))
        , m_size(size)
    {
    }

    Case m_case;
    QString m_payload;
    qint64 m_size;
};

// One file of the folder as listed.
struct AttachmentInfo {
    QString filename;
    QString fileURL;
    // 0 when it cannot be read.
    qint64 fileSize = 0;
    // The distant past when it cannot be read.
    QDateTime modifiedDate;
};

class QHAttachmentManager {
public:
    // The folder references are resolved against, pinned so that resolving can run on any thread
    // without the folder gate (the presence cache of inline images, a board's pictures).
    struct ResolveContext {
        QString attachmentsDirectory;
        friend bool operator==(const ResolveContext &, const ResolveContext &) = default;
    };

    // What a board window loads its pictures with: resolving against the folder of the
    // collection active when it opened, whether web pictures are allowed (asked at each fetch),
    // and the seconds between looks for pictures not there yet. Results go to the main thread.
    struct WhiteboardPictureSources {
        std::function<std::optional<QUrl>(const QString &reference)> resolve;
        std::function<bool()> allowsRemote;
        QList<double> presenceRetryIntervals;
    };

    // Rewrites the boards of a folder after an attachment was renamed, in the background.
    using BoardReferenceRewriter
        = std::function<void(const QString &oldName, const QString &newName, const QString &folder)>;
    // Moves a file without replacing one; tests stand in to make a move fail.
    using FileMover = std::function<void(const QString &from, const QString &to)>;
    // Moves a file to the Trash; false when it could not. Tests stand in for the desktop's Trash.
    using Trasher = std::function<bool(const QString &path)>;

    static constexpr qint64 maximumFileSize = 10'000'000;
    static inline const QString attachmentRenamedNotification = QStringLiteral("qhAttachmentRenamed");

    static QHAttachmentManager &shared();

    // ".attachments" in the active collection's folder (the default notes folder without one).
    QString attachmentsDirectory() const;
    // The folder the attachments folder belongs to.
    QString collectionDirectory() const;

    // Every file of the folder but hidden and temporary ones, sorted by name without regard to
    // case. Never fails: an unreadable folder lists nothing.
    QList<AttachmentInfo> listAttachments() const;
    // Copies a file into the folder; returns the name it was stored under.
    QString importFile(const QString &source);
    // Writes the bytes as a new file of the folder; returns the name it was stored under.
    QString saveData(const QByteArray &data, const QString &name);

    // A web address as a URL; an absolute path inside the collection; otherwise the attachment
    // the reference names, when it is there. None for anything else.
    std::optional<QUrl> resolveURL(const QString &reference) const;
    // The same against a pinned folder, without the gate and without creating anything.
    static std::optional<QUrl> resolve(const QString &reference, const ResolveContext &context);
    WhiteboardPictureSources makeWhiteboardPictures() const;

    // False when the new name is taken or the drawing's sidecars cannot follow; nothing moved.
    bool renameAttachment(const QString &oldName, const QString &newName);
    // Carries a rename into boards, the index, open editors and the notes that are not open.
    // Never fails.
    void updateReferences(const QString &oldName, const QString &newName);
    // Moves the file and the files paired with it (a drawing's picture and sidecars) to the
    // desktop's Trash, from where a file still in use can be put back.
    void deleteAttachment(const QString &name);
    // Rewrites an existing drawing's picture and PaperKit sidecar.
    void saveDrawing(const QByteArray &png, const QByteArray &paperKit, const QString &name);
    // Stores a new drawing named after the title (or a generated name); returns the picture's name.
    QString saveNewDrawing(const QByteArray &png, const QByteArray &paperKit, const std::optional<QString> &title);
    std::optional<QHDrawingAttachment::Ink> liveInk(const QString &rendered) const;
    // The kinds of characters in a proposed name that would break references ("spaces, colons");
    // none when it has none of them.
    static std::optional<QString> invalidCharacters(const QString &name);
    // The Markdown files at the top of the collection's folder, whose references a rename rewrites.
    QStringList noteFilesForReferenceRewrite() const;

    static void setBoardReferenceRewriter(BoardReferenceRewriter rewriter);
    // None puts the ordinary move back.
    static void setFileMoverForTesting(std::optional<FileMover> mover);
    // None puts the desktop's Trash back.
    static void setTrasherForTesting(std::optional<Trasher> trasher);

private:
    QHAttachmentManager() = default;
    // The folder after the gate, and checked to lie inside the collection; throws
    // directoryUnavailable otherwise.
    QString confirmedDirectory() const;
    std::optional<QString> confirmedDirectoryOrNone() const;
    // The name when it is one entry of the folder; throws invalidName otherwise.
    static const QString &checkedName(const QString &name);
    static void ensureWritable();
    // Writes the bytes under the sanitized name, or a prefixed one when it is taken.
    static QString storeNew(const QByteArray &data, const QString &folder, const QString &name);
    static void rewriteClosedNote(const QString &path, const QString &oldName, const QString &newName);
};

inline size_t qHash(const QHAttachmentManager::ResolveContext &context, size_t seed = 0)
{
    return qHash(context.attachmentsDirectory, seed);
}
