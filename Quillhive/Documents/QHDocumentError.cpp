/*
 * Makes the errors that document code reports, each with a domain, a code, a message and, for
 * some, advice on what to do next. The factories word the known failures, naming the file without
 * its folder where they are given a path. Code that hands errors to callbacks uses capture() to
 * turn a thrown exception into a shared pointer that outlives the catch block.
 */
#include "QHDocumentError.h"

#include "QHCore/Index/QHModelContext.h"
#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHSyncError.h"

#include <QFileInfo>

namespace {

QString quotedName(const QString &path)
{
    return QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("”");
}

} // namespace

QHDocumentError::QHDocumentError(QString domain, int code, QString description, QString recoverySuggestion)
    : m_domain(std::move(domain))
    , m_code(code)
    , m_description(std::move(description))
    , m_recoverySuggestion(std::move(recoverySuggestion))
{
}

// Codes in documentDomain must stay distinct: -1 to -4 belong to the factories here, and 0 marks
// an error that capture() wrapped.
QHDocumentError QHDocumentError::encodingFailed()
{
    return { documentDomain, -1, QStringLiteral("Failed to encode document as UTF-8") };
}

QHDocumentError QHDocumentError::readOnlyCollection()
{
    return { documentDomain, -2, QStringLiteral("This collection is read-only. Notes cannot be modified.") };
}

QHDocumentError QHDocumentError::fileDeleted(const QString &path)
{
    return { documentDomain, -4, quotedName(path) + QStringLiteral(" was deleted."),
        QStringLiteral("It is no longer where it was, so changes have not been saved. Use Duplicate or Save As to "
                       "keep this text.") };
}

QHDocumentError QHDocumentError::outlineDataMissing(const QString &path)
{
    return { documentDomain, -3,
        quotedName(path) + QStringLiteral(" was not saved because the outline data it was opened with is missing."),
        QStringLiteral("Copy the text into a note to keep it, then open the outline again.") };
}

QHDocumentError QHDocumentError::htmlIsNotAnOutline(const QString &path)
{
    return { cocoaDomain, 259, QFileInfo(path).fileName() + QStringLiteral(" is an HTML file, but not a Bike outline."),
        QStringLiteral("Quillhive opens HTML files only when Bike wrote them as outlines.") };
}

QHDocumentError QHDocumentError::notUTF8Text(const QString &path, const QString &reason)
{
    return { cocoaDomain, 261, quotedName(path) + QStringLiteral(" could not be opened because it is ") + reason + u'.',
        QStringLiteral("Quillhive reads notes written as UTF-8. Convert the file to UTF-8 in another editor, then "
                       "open it again.") };
}

QHDocumentError QHDocumentError::outlinesUnsupported(const QString &path)
{
    return { cocoaDomain, 3328,
        quotedName(path)
            + QStringLiteral(" could not be opened because this version of Quillhive does not read outlines.") };
}

QHDocumentError QHDocumentError::cannotRead(const QString &path, const QString &reason)
{
    return { cocoaDomain, 260, quotedName(path) + QStringLiteral(" could not be opened: ") + reason };
}

// Rethrows the exception to learn its type and copies it as that type. The concrete types must
// stand before QHError, which would otherwise catch those derived from it and keep only their
// texts.
std::shared_ptr<const QHError> QHDocumentError::capture(const std::exception_ptr &error)
{
    try {
        // The pointer must not be null, as rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const QHDocumentError &e) {
        return std::make_shared<QHDocumentError>(e);
    } catch (const QHSyncError &e) {
        // Kept as a QHSyncError so that QHDocument::willPresentError can still cast to it and read
        // its case.
        return std::make_shared<QHSyncError>(e);
    } catch (const QHSystemError &e) {
        return std::make_shared<QHSystemError>(e);
    } catch (const QHFrontMatterError &e) {
        return std::make_shared<QHFrontMatterError>(e);
    } catch (const QHModelError &e) {
        return std::make_shared<QHModelError>(e);
    } catch (const QHError &e) {
        // Any other QHError keeps its description and suggestion but loses its own type.
        return std::make_shared<QHDocumentError>(documentDomain, 0, e.errorDescription(), e.recoverySuggestion());
    } catch (const std::exception &e) {
        // Here what() is the whole message, with no suggestion.
        return std::make_shared<QHDocumentError>(documentDomain, 0, QString::fromUtf8(e.what()));
    }
}
