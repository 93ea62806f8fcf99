// Sharing the page without a file: a new message in the desktop's mail program with the page as
// text and its pictures, diagrams and attachments attached, and the page's HTML on the clipboard.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Export/QHMailAttachments.h"
#include "QHCore/Export/QHPagePictures.h"
#include "QHCore/Rendering/QHMermaidSharing.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

#include <limits>

// Hands the note to the desktop's mail program, or puts its HTML on the clipboard. Mailing is a
// chain of callbacks: check for a mail program, weigh the attachments, render diagrams, prepare
// pictures, then launch xdg-email. Diagrams need a renderer installed through the static function
// here, which starts out empty. The stages share the pane's single progress sheet, so each must
// end it before the next shows its own.
QHPreviewPaneViewController::DiagramRenderer &QHPreviewPaneViewController::diagramRenderer()
{
    static DiagramRenderer renderer;
    return renderer;
}

void QHPreviewPaneViewController::emailNote()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // Both tools are looked up first: one answers whether a mail program is set, the other opens
    // the message.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (program.isEmpty() || query.isEmpty()) {
        showNoMailProgram();
        return;
    }
    // The desktop names its mail program, or there is none to hand the message to.
    auto *process = new QProcess(this);
    QPointer<QHPreviewPaneViewController> self(this);
    // Blank output counts as no mail program even when the query exits normally with code 0.
    connect(process, &QProcess::finished, this, [self, process, program](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (!self)
            return;
        const bool named = status == QProcess::NormalExit && code == 0
            && !QString::fromUtf8(process->readAllStandardOutput()).trimmed().isEmpty();
        if (named)
            self->composeEmail(program);
        else
            self->showNoMailProgram();
    });
    connect(process, &QProcess::errorOccurred, this, [self, process](QProcess::ProcessError error) {
        // A query that fails to start never emits finished, so it is handled here. Other errors,
        // such as a crash, are followed by finished; handling them here too would show the alert
        // twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        if (self)
            self->showNoMailProgram();
    });
    // Started only after both handlers are connected, so an immediate failure is not missed.
    process->start(query, { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto") });
}

void QHPreviewPaneViewController::showNoMailProgram()
{
    if (!window() || !window()->isVisible())
        return;
    auto *box = new QMessageBox;
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("No E-mail Application"));
    box->setInformativeText(
        QStringLiteral("Choose a default e-mail application in your desktop's settings to use this feature."));
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QHAlert::present(box, this);
}

// Linked files are counted first because they are sent as they are. Pictures then have to fit into
// whatever room remains.
void QHPreviewPaneViewController::composeEmail(const QString &program)
{
    const QStringList attachments = linkedAttachmentFiles();
    qint64 total = 0;
    // A size below zero is counted as zero, so it cannot lower the total.
    for (const QString &file : attachments)
        total += std::max<qint64>(0, QFileInfo(file).size());
    if (total > QHMailAttachments::sizeLimit && window() && window()->isVisible()) {
        QHAlert warning;
        warning.style = QHAlert::Style::warning;
        warning.messageText = QStringLiteral("This Email Will Be Large");
        warning.informativeText = QHMailAttachments::largeMailText(attachments.size(), total);
        warning.buttons = { QStringLiteral("Send Anyway"), QStringLiteral("Cancel") };
        // Button 0 is "Send Anyway"; any other result abandons the message before anything is
        // rendered.
        if (warning.runModal() != 0)
            return;
    }
    const QString page = sharingPageHTML();
    const QString title = m_currentTitle;
    // With a limit of 10 MB and 8 MB of attachments, pictures would get 2 MB. Attachments over the
    // limit leave 0, never a negative budget.
    const qint64 pictureBudget = std::max<qint64>(0, QHMailAttachments::sizeLimit - total);
    QPointer<QHPreviewPaneViewController> self(this);

    // Pictures second: the diagram sheet is gone before the picture sheet shows.
    auto preparePictures = [self, page, title, attachments, pictureBudget, program](
                               const QStringList &diagrams, const QSet<QString> &renderedSources) {
        if (!self)
            return;
        QMap<QString, QString> pictures;
        for (const QString &source : QHPagePictures::localPictureSources(page))
            if (const std::optional<QString> file = self->pictureFile(source))
                pictures.insert(source, *file);
        // Final step, reached directly or after the picture work. It captures everything by value
        // because composeEmail has returned by the time a delayed call comes.
        const auto send = [self, page, title, attachments, program, diagrams, renderedSources](
                              const QStringList &pictureFiles) {
            if (!self)
                return;
            self->endExportProgress();
            // Only diagrams that became pictures lose their block in the body. The others stay in
            // the page that is turned into text.
            const QString body
                = QHMailAttachments::bodyText(QHMermaidSharing::removingBlocks(page, renderedSources));
            QProcess::startDetached(
                program, QHMailAttachments::mailCommandArguments(title, body, pictureFiles + diagrams + attachments));
        };
        // With no pictures to prepare, the message goes out at once and no sheet flashes up.
        if (pictures.isEmpty()) {
            send({});
            return;
        }
        self->showExportProgress(pictures.size() == 1 ? QStringLiteral("Preparing image\u2026")
                                                      : QStringLiteral("Preparing %1 images\u2026").arg(pictures.size()));
        qhOffMain(
            self.data(),
            [pictures, pictureBudget] {
                return QHMailAttachments::pictureFiles(pictures, QHMailAttachments::pictureEdge, pictureBudget);
            },
            send);
    };

    const QStringList sources = QHMermaidSharing::sources(m_currentMarkdownText);
    // Without a renderer the diagrams are skipped, not treated as an error, and both empty
    // arguments leave their blocks in the body.
    if (sources.isEmpty() || !diagramRenderer()) {
        preparePictures({}, {});
        return;
    }
    // Repeated diagrams count once in the message: two equal sources and a third give 2. The
    // renderer still receives the full list.
    const qsizetype distinct = QSet<QString>(sources.begin(), sources.end()).size();
    showExportProgress(distinct == 1 ? QStringLiteral("Rendering diagram\u2026")
                                     : QStringLiteral("Rendering %1 diagrams\u2026").arg(distinct));
    // Pictures for a message: drawn at three times their size, 4000 pixels at most on a side.
    diagramRenderer()(sources, 3, 4000, [self, sources, title, preparePictures](const DiagramRenders &renders) {
        if (!self)
            return;
        // Ended before preparePictures, whose own progress text would otherwise be ignored.
        self->endExportProgress();
        QStringList files;
        QSet<QString> rendered;
        try {
            // The rendered set is filled only after the files exist. If this call throws, both
            // stay empty, so the message still goes out and no diagram block is removed without a
            // picture to replace it.
            files = QHMailAttachments::diagramFiles(renders, sources, title);
            for (auto it = renders.begin(); it != renders.end(); ++it)
                rendered.insert(it.key());
        } catch (const QHError &) {
        }
        preparePictures(files, rendered);
    });
}

// The clipboard changes only once the pictures are embedded, which can be after this method
// returns. If the pane is gone by then, the clipboard keeps its old content.
void QHPreviewPaneViewController::copyHTML()
{
    embeddingLocalPictures(sharingPageHTML(), std::numeric_limits<qsizetype>::max(), [](const QByteArray &page) {
        auto *data = new QMimeData;
        const QString html = QString::fromUtf8(page);
        data->setHtml(html);
        // The same markup is offered as plain text, so a text editor pastes the HTML source while
        // a rich editor pastes the formatted page.
        data->setText(html);
        // The clipboard takes ownership of the data, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(data);
    });
}
