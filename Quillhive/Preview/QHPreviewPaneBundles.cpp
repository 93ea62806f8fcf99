// The exports that carry the note's files inside one package: a TextBundle, a plain Bike outline
// (which cannot hold them, so the note's pictures are counted first) and a Bike package.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Export/QHTextBundleWriter.h"
#include "QHCore/Lexer/Lexer.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHCore/Outlines/QHBikeDocument.h"
#include "QHCore/Outlines/QHBikeExporter.h"
#include "QHCore/Outlines/QHBikedPackage.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

qsizetype QHPreviewPaneViewController::pictureCount(const QList<Paragraph> &paragraphs)
{
    qsizetype count = 0;
    for (const Paragraph &paragraph : paragraphs) {
        if (!paragraph.text)
            continue;
        for (const LToken &token : Lexer::tokens(*paragraph.text))
            count += token.kind == LToken::Kind::image;
    }
    return count;
}

QList<Paragraph> QHPreviewPaneViewController::exportParagraphs() const
{
    return m_currentParagraphs.isEmpty() ? QHBikeDocument::typedParagraphs(m_currentMarkdownText)
                                         : m_currentParagraphs;
}

void QHPreviewPaneViewController::exportTextBundle()
{
    if (window() && isVisible())
        askWhereToSave(QStringLiteral("textbundle"), QStringLiteral("TextBundle"),
            [this](const QString &path) { exportTextBundle(path); });
}

void QHPreviewPaneViewController::exportTextBundle(const QString &path)
{
    QHTextBundleWriter::Written written;
    try {
        written = QHTextBundleWriter::write(
            path, m_currentMarkdownText, [this](const QString &reference) { return resolveAttachmentPath(reference); });
    } catch (const QHError &error) {
        showExportFailure(error.errorDescription());
        return;
    }
    if (written.failures.isEmpty())
        return;
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QHTextBundleWriter::copyFailureMessage(written.failures.size());
    alert.informativeText = written.failures.join(u'\n');
    alert.runModal();
}

void QHPreviewPaneViewController::exportBike()
{
    if (!window() || !isVisible())
        return;
    const QList<Paragraph> paragraphs = exportParagraphs();
    const std::optional<QUuid> noteID = m_currentNoteID;
    const qsizetype pictures = pictureCount(paragraphs);
    if (pictures == 0) {
        presentBikeSavePanel(paragraphs, noteID);
        return;
    }
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = pictures == 1 ? QStringLiteral("This note contains 1 image.")
                                      : QStringLiteral("This note contains %1 images.").arg(pictures);
    alert.informativeText
        = QStringLiteral("A plain Bike file can't carry attachments. A Bike Package (.biked) carries them inside the "
                         "document, and Bike opens it the same way.");
    alert.buttons = { QStringLiteral("Export as Bike Package\u2026"), QStringLiteral("Export Without Images"),
        QStringLiteral("Cancel") };
    const int answer = alert.runModal();
    if (answer == 0)
        presentBikePackageSavePanel(paragraphs, noteID);
    else if (answer == 1)
        presentBikeSavePanel(paragraphs, noteID);
}

void QHPreviewPaneViewController::exportBikePackage()
{
    if (window() && isVisible())
        presentBikePackageSavePanel(exportParagraphs(), m_currentNoteID);
}

void QHPreviewPaneViewController::presentBikeSavePanel(
    const QList<Paragraph> &paragraphs, const std::optional<QUuid> &noteID)
{
    askWhereToSave(QStringLiteral("bike"), QStringLiteral("XML"), [this, paragraphs, noteID](const QString &path) {
        QHBikeExporter::Frame frame;
        frame.noteID = noteID;
        writeExport(QHBikeExporter::bikeXHTML(paragraphs, exportSharingOptions(), frame, {}).toUtf8(), path);
    });
}

void QHPreviewPaneViewController::presentBikePackageSavePanel(
    const QList<Paragraph> &paragraphs, const std::optional<QUuid> &noteID)
{
    askWhereToSave(QHBikedPackage::fileExtension, QStringLiteral("Bike Package"),
        [this, paragraphs, noteID](const QString &path) {
            try {
                exportBikePackage(path, paragraphs, noteID);
            } catch (const QHError &error) {
                QHAlert alert;
                alert.style = QHAlert::Style::warning;
                alert.messageText = QStringLiteral("Couldn\u2019t export \u201C%1\u201D").arg(QFileInfo(path).fileName());
                alert.informativeText = error.errorDescription();
                alert.runModal();
            }
        });
}

void QHPreviewPaneViewController::exportBikePackage(
    const QString &path, const QList<Paragraph> &paragraphs, const std::optional<QUuid> &noteID)
{
    QStringList unresolved;
    QHTextBundleWriter::replacingFolder(path, [&](const QString &staging) {
        QList<Paragraph> packaged = paragraphs;
        QMap<QString, QString> modes;
        // References as the Markdown writes them: percent-encoded, perhaps with a fragment.
        const auto resolve = [this](const QString &reference) {
            const qsizetype hash = reference.indexOf(u'#');
            return resolveAttachmentPath(
                QUrl::fromPercentEncoding(reference.left(hash < 0 ? reference.size() : hash).toUtf8()));
        };
        for (Paragraph &paragraph : packaged) {
            if (!paragraph.text)
                continue;
            QHBikedPackage::Packaged result = QHBikedPackage::packagingAttachments(*paragraph.text, staging, resolve);
            paragraph.text = result.text;
            modes.insert(result.modes);
            unresolved.append(result.unresolved);
        }
        QHBikeExporter::Frame frame;
        frame.noteID = noteID;
        frame.rootID = QHBikeDocument::mintRowID();
        QHBikeExporter::RowData rows;
        rows.rowID = [](const Paragraph &) { return std::optional<QString>(QHBikeDocument::mintRowID()); };
        rows.attachmentModes = [modes](const Paragraph &) { return modes; };
        QHBikedPackage::writeText(
            QHBikeExporter::bikeXHTML(packaged, exportSharingOptions(), frame, rows).toUtf8(), staging);
    });
    unresolved = QSet<QString>(unresolved.begin(), unresolved.end()).values();
    std::sort(unresolved.begin(), unresolved.end());
    if (unresolved.isEmpty())
        return;
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = unresolved.size() == 1 ? QStringLiteral("1 attachment didn\u2019t travel")
                                               : QStringLiteral("%1 attachments didn\u2019t travel").arg(unresolved.size());
    alert.informativeText = QStringLiteral("These are referenced by the note but couldn\u2019t be found in the "
                                           "collection, so the outline still points at them by name:\n\n")
        + unresolved.join(u'\n');
    alert.runModal();
}
