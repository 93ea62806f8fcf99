// The single-note exports the pane writes itself: the frame they share (the proposed name, the
// save panel as a sheet, the failure alert) and the Markdown and blog files.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Attachments/QHDrawingAttachment.h"
#include "QHCore/Export/QHNoteExportText.h"
#include "QHCore/Export/QHPagePictures.h"
#include "QHCore/Export/QHRTFWriter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"
#include "QHPlatform/QHOffMain.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

// Exports the current note to a file or folder the user picks. The save panel and the blog prompt
// open without blocking, so the work continues in callbacks that hold the pane through a QPointer
// and check it before touching it. Markdown and blog text go through one text path that encodes
// first and asks second; HTML and RTF ask first, then embed their pictures through qhOffMain, and
// the folder export copies its files the same way. The slow exports share one progress sheet,
// which must be ended before another message can appear. Write errors arrive as QHError and end in
// an alert.
QString QHPreviewPaneViewController::exportBaseName() const
{
    return QHNoteExportText::exportBaseName(m_currentTitle);
}

// Returns a reference to one static function shared by every pane, so assigning to it replaces the
// panel for all exports. A replacement must keep the contract of the default: call done with the
// chosen path, or with nullopt when the user cancels.
QHPreviewPaneViewController::SavePanel &QHPreviewPaneViewController::savePanel()
{
    static SavePanel panel
        = [](QWidget *window, const SaveRequest &request, std::function<void(const std::optional<QString> &)> done) {
              QFileDialog *dialog = makeSaveDialog(window, request);
              // The finished signal covers both accepting and cancelling, so done gets an answer
              // either way. An accepted dialog with no selected file counts as cancelled, which
              // also keeps files.first() from running on an empty list.
              QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
                  const QStringList files = dialog->selectedFiles();
                  done(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first())
                                                                       : std::nullopt);
              });
              // Returns at once instead of waiting for the user, so callers must put whatever
              // depends on the path into their callback.
              dialog->open();
          };
    return panel;
}

// Builds the dialog without showing it. It deletes itself on close, so a caller must not keep the
// pointer past that point.
QFileDialog *QHPreviewPaneViewController::makeSaveDialog(QWidget *window, const SaveRequest &request)
{
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The folder export passes an empty filter, and the dialog then keeps its own default.
    if (!request.nameFilter.isEmpty())
        dialog->setNameFilter(request.nameFilter);
    // Applies when the typed name has no extension: with suffix md, "Plan" becomes "Plan.md" while
    // "Plan.txt" stays as typed. An empty suffix adds nothing.
    dialog->setDefaultSuffix(request.suffix);
    dialog->selectFile(request.proposedName);
    return dialog;
}

// Builds the filter from the system's description of the type. A suffix the MIME database does not
// know yields the default type, whose description would say nothing useful, so the fallback is
// used: "xyz" with "Plain text" gives "Plain text (*.xyz)".
QString QHPreviewPaneViewController::exportNameFilter(const QString &suffix, const QString &fallbackName)
{
    // Matching by extension needs no real file, so "x." is just a stem to carry the suffix.
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    const QString name = type.isDefault() ? fallbackName : type.comment();
    return name + QStringLiteral(" (*.") + suffix + u')';
}

// Runs chosen only when a path was picked and the pane still exists; cancelling ends quietly. The
// caller does its own writing and its own error reporting.
void QHPreviewPaneViewController::askWhereToSave(
    const QString &suffix, const QString &typeName, std::function<void(const QString &path)> chosen)
{
    QWidget *host = window();
    if (!host)
        return;
    QPointer<QHPreviewPaneViewController> self(this);
    savePanel()(host, { exportBaseName() + u'.' + suffix, exportNameFilter(suffix, typeName), suffix },
        [self, chosen](const std::optional<QString> &path) {
            if (self && path)
                chosen(*path);
        });
}

// Shared end of the Markdown and blog exports: takes finished text, asks for a path and writes it.
void QHPreviewPaneViewController::saveText(const QString &text, const QString &suffix)
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    // Encoded before the panel opens, so the file holds the note as it was when the export began,
    // even if the pane's text changes while the user chooses a name.
    const QByteArray data = text.toUtf8();
    QPointer<QHPreviewPaneViewController> self(this);
    savePanel()(host, { exportBaseName() + u'.' + suffix, exportNameFilter(suffix, QStringLiteral("Plain text")), suffix },
        [self, data](const std::optional<QString> &path) {
            if (!path)
                return;
            // The callback owns a copy of the bytes, so the file is written even if the pane has
            // gone by now. Only the failure alert needs the pane, hence the check inside the
            // handler.
            try {
                QHFileWrite::atomically(data, *path);
            } catch (const QHError &error) {
                if (self)
                    self->showExportFailure(error.errorDescription());
            }
        });
}

// The pane's current choices for comments, tags and tasks shape this text, unlike the blog export,
// which passes none of them.
void QHPreviewPaneViewController::exportMarkdown()
{
    saveText(
        QHNoteExportText::markdown(m_currentMarkdownText, contentIncludeComments, contentIncludeTags, contentTaskMode),
        QStringLiteral("md"));
}

// Replaceable for all panes in the same way as the save panel. The answer carries both fields
// exactly as typed; trimming the title and splitting the tags are left to exportForBlog.
// Cancelling reports nullopt.
QHPreviewPaneViewController::BlogPrompt &QHPreviewPaneViewController::blogPrompt()
{
    static BlogPrompt prompt = [](QWidget *window, const QString &title,
                                   std::function<void(const std::optional<BlogAnswer> &)> done) {
        auto *dialog = new QDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setWindowTitle(QStringLiteral("Export for Blog"));
        auto *layout = new QVBoxLayout(dialog);
        auto *message = new QLabel(QStringLiteral("<b>Export for Blog</b>"), dialog);
        auto *informative = new QLabel(
            QStringLiteral("Adds YAML front matter for a static site (Hugo, Jekyll, Astro, Ghost\u2026). Your "
                           "organisation #tags and comments are removed; the publishing tags below go in the front "
                           "matter."),
            dialog);
        // Keeps the text literal, whereas the heading above relies on its tags being read as rich
        // text.
        informative->setTextFormat(Qt::PlainText);
        informative->setWordWrap(true);
        layout->addWidget(message);
        layout->addWidget(informative);
        auto *accessory = new QWidget(dialog);
        // The children are placed by hand inside this fixed area, so a change to its height of 70
        // shifts each row below that is computed from it.
        accessory->setFixedSize(320, 70);
        const auto label = [accessory](const QString &text, int top) {
            auto *made = new QLabel(text, accessory);
            made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            made->setGeometry(0, top, 56, 18);
        };
        // Fixed frames, measured from the top here where the panel measures from the bottom.
        label(QStringLiteral("Title:"), 70 - 42 - 18);
        auto *titleField = new QLineEdit(title, accessory);
        titleField->setObjectName(QStringLiteral("blogTitle"));
        titleField->setPlaceholderText(QStringLiteral("Post title"));
        // Works out to a top of 8 with a height of 22, so the field is centred on 19. Its label
        // starts at 10 and is 18 high, which also centres on 19. The tags row does the same around
        // 51, with the field at 40 and the label at 42.
        titleField->setGeometry(62, 70 - 40 - 22, 250, 22);
        label(QStringLiteral("Tags:"), 70 - 10 - 18);
        auto *tagsField = new QLineEdit(accessory);
        tagsField->setObjectName(QStringLiteral("blogTags"));
        tagsField->setPlaceholderText(QStringLiteral("pkm  markdown"));
        tagsField->setGeometry(62, 70 - 8 - 22, 250, 22);
        layout->addWidget(accessory);
        auto *buttons = new QDialogButtonBox(dialog);
        QPushButton *exportButton = buttons->addButton(QStringLiteral("Export\u2026"), QDialogButtonBox::AcceptRole);
        exportButton->setDefault(true);
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);
        // The fields are children of the dialog, so their text is copied into the answer here,
        // before the closing dialog is deleted.
        QObject::connect(dialog, &QDialog::finished, dialog, [titleField, tagsField, done](int result) {
            if (result != QDialog::Accepted) {
                done(std::nullopt);
                return;
            }
            done(BlogAnswer { titleField->text(), tagsField->text() });
        });
        dialog->open();
        // The title is already filled in, so typing starts in the tags field, and Return triggers
        // the default Export button from there.
        tagsField->setFocus();
    };
    return prompt;
}

// First of two steps: the prompt collects title and tags, then exportBlogMarkdown opens the save
// panel.
void QHPreviewPaneViewController::exportForBlog()
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    QPointer<QHPreviewPaneViewController> self(this);
    // Kept from before the prompt opens, so it can both fill the field and stand in for a title
    // left blank.
    const QString current = m_currentTitle;
    blogPrompt()(host, current, [self, current](const std::optional<BlogAnswer> &answer) {
        if (!self || !answer)
            return;
        // A tab, a space and "My post " end up as "My post", with inner spaces untouched. A field
        // holding only blanks becomes empty, and the captured title is used instead.
        QString title = answer->title;
        // Spaces and tabs only, as typed into one line.
        while (title.startsWith(u' ') || title.startsWith(u'\t'))
            title.remove(0, 1);
        while (title.endsWith(u' ') || title.endsWith(u'\t'))
            title.chop(1);
        self->exportBlogMarkdown(title.isEmpty() ? current : title, QHNoteExportText::tagWords(answer->tags));
    });
}

// The post is dated with the local day of the export. The typed title goes into the text only; the
// proposed file name still comes from the note's own title.
void QHPreviewPaneViewController::exportBlogMarkdown(const QString &title, const QStringList &tags)
{
    saveText(
        QHNoteExportText::blogMarkdown(title, QDate::currentDate(), tags, m_currentMarkdownText), QStringLiteral("md"));
}

void QHPreviewPaneViewController::showExportFailure(const QString &reason)
{
    auto *box = new QMessageBox;
    box->setIcon(QMessageBox::Warning);
    // The reason can contain file names or system messages, so characters such as < and & must
    // appear as they are and not be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Export failed"));
    box->setInformativeText(reason);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QHAlert::present(box, this);
}

// ---- Pages with their pictures ----

QString QHPreviewPaneViewController::sharingPageHTML(
    std::optional<QHMarkdownToHTML::SharingOptions::AttachmentHandling> handling)
{
    // Renders whatever note the pane holds at the moment of the call, so callers that continue
    // later keep the returned string instead of calling again.
    return pageHTML(m_currentTitle, m_currentMarkdownText, m_currentTaskIDs, m_currentParagraphs, std::nullopt,
        QHPreviewCSS::Variant::sharing, QString(), handling);
}

// Gives nullopt for a source that does not resolve. Callers leave such a source out of their maps,
// so one bad reference does not stop an export.
std::optional<QString> QHPreviewPaneViewController::pictureFile(const QString &source) const
{
    return resolveAttachmentPath(source);
}

// Collects the files a note links to, such as documents, as opposed to the pictures it shows. The
// extractor's list mixes both, so drawing sidecars, images and types that cannot be attached are
// filtered out.
QStringList QHPreviewPaneViewController::linkedAttachmentFiles() const
{
    QStringList files;
    for (const QString &reference : QHTagExtractor::extract(m_currentMarkdownText).imageAttachments) {
        // The fragment is cut before decoding: "report.pdf#page=2" becomes "report.pdf", while
        // "a%23b.pdf" keeps its escaped sign and decodes to "a#b.pdf". Decoding first would cut
        // that second name short.
        const QString path = reference.left(reference.indexOf(u'#') < 0 ? reference.size() : reference.indexOf(u'#'));
        const QString name = QUrl::fromPercentEncoding(path.toUtf8());
        if (QHDrawingAttachment::isSidecar(name) || QHAttachmentTypes::isImage(name)
            || !QHAttachmentTypes::isAttachable(name))
            continue;
        // Duplicates are judged by resolved path, so two spellings of one file give one entry, in
        // order of first mention. Unresolved names are dropped.
        if (const std::optional<QString> file = pictureFile(name); file && !files.contains(*file))
            files.append(*file);
    }
    return files;
}

void QHPreviewPaneViewController::showExportProgress(const QString &text)
{
    // One sheet at a time: a call made while one is up is ignored and its text is not shown. A new
    // message therefore needs endExportProgress first.
    if (m_exportSpinnerWindow || !window() || !window()->isVisible())
        return;
    auto *sheet = new QDialog(window(), Qt::Dialog | Qt::FramelessWindowHint);
    sheet->setObjectName(QStringLiteral("QHExportProgressSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(260, 70);
    auto *layout = new QHBoxLayout(sheet);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(12);
    auto *bar = new QProgressBar(sheet);
    // An equal minimum and maximum of 0 makes the bar a busy indicator, as no step count is
    // reported.
    bar->setRange(0, 0);
    bar->setFixedSize(24, 24);
    bar->setTextVisible(false);
    auto *label = new QLabel(text, sheet);
    label->setObjectName(QStringLiteral("QHExportProgressText"));
    layout->addWidget(bar);
    layout->addWidget(label, 1);
    const QRect frame = window()->frameGeometry();
    // Half of the sheet's width of 260 is 130, which centres it on the window, 40 pixels below the
    // top of its frame.
    sheet->move(frame.center().x() - 130, frame.top() + 40);
    sheet->show();
    m_exportSpinnerWindow = sheet;
}

// Does nothing when no sheet is up, so callers may end progress without knowing whether it was
// shown. The member is cleared before closing, so anything that runs during the close already sees
// no sheet.
void QHPreviewPaneViewController::endExportProgress()
{
    if (QWidget *sheet = m_exportSpinnerWindow) {
        m_exportSpinnerWindow = nullptr;
        sheet->close();
        sheet->deleteLater();
    }
}

// Calls done directly when the page has no local pictures, and otherwise later, so callers must
// not rely on either timing. If the pane goes away during the work, done is never called.
void QHPreviewPaneViewController::embeddingLocalPictures(
    const QString &html, qsizetype limit, std::function<void(const QByteArray &)> done)
{
    const QStringList sources = QHPagePictures::localPictureSources(html);
    if (sources.isEmpty()) {
        done(html.toUtf8());
        return;
    }
    QMap<QString, QString> files;
    for (const QString &source : sources)
        if (const std::optional<QString> file = pictureFile(source))
            files.insert(source, *file);
    showExportProgress(files.size() == 1 ? QStringLiteral("Preparing image\u2026")
                                         : QStringLiteral("Preparing %1 images\u2026").arg(files.size()));
    QPointer<QHPreviewPaneViewController> self(this);
    // The work captures copies of the page and the file map and never touches the pane, which may
    // change or vanish meanwhile.
    qhOffMain(
        this,
        [html, files, limit] {
            return QHPagePictures::replacingPictureSources(html, QHPagePictures::dataURIs(files), limit);
        },
        [self, done](const QByteArray &embedded) {
            if (!self)
                return;
            // Ended before done runs, because done may raise an alert.
            self->endExportProgress();
            done(embedded);
        });
}

void QHPreviewPaneViewController::writeExport(const QByteArray &data, const QString &path)
{
    try {
        QHFileWrite::atomically(data, path);
    } catch (const QHError &error) {
        showExportFailure(error.errorDescription());
    }
}

// Asks for the path before preparing anything, so a cancelled panel costs no picture work. An
// empty encode writes the page bytes unchanged; otherwise its result is written.
void QHPreviewPaneViewController::exportEmbeddedPage(
    const QString &suffix, const QString &typeName, std::function<QByteArray(const QByteArray &page)> encode)
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    QPointer<QHPreviewPaneViewController> self(this);
    savePanel()(host, { exportBaseName() + u'.' + suffix, exportNameFilter(suffix, typeName), suffix },
        [self, encode](const std::optional<QString> &path) {
            if (!self || !path)
                return;
            const QString target = *path;
            // The largest possible limit means that embedding is in effect not capped by size.
            self->embeddingLocalPictures(self->sharingPageHTML(), std::numeric_limits<qsizetype>::max(),
                [self, target, encode](const QByteArray &page) {
                    if (self)
                        self->writeExport(encode ? encode(page) : page, target);
                });
        });
}

void QHPreviewPaneViewController::exportHTML()
{
    exportEmbeddedPage(QStringLiteral("html"), QStringLiteral("HTML"), {});
}

// The embedded page arrives as UTF-8 bytes and is decoded again because the writer takes a string.
void QHPreviewPaneViewController::exportRTF()
{
    exportEmbeddedPage(QStringLiteral("rtf"), QStringLiteral("Rich Text"),
        [](const QByteArray &page) { return QHRTFWriter::fromHTML(QString::fromUtf8(page)); });
}

// The chosen name becomes a folder: picking "Trip" gives Trip/Trip.html, with the copied files
// beside it. Names, references and the page are gathered here first, and only the copying goes
// through qhOffMain.
void QHPreviewPaneViewController::exportHTMLFolder()
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    QPointer<QHPreviewPaneViewController> self(this);
    savePanel()(host, { exportBaseName(), QString(), QString() }, [self](const std::optional<QString> &path) {
        if (!self || !path)
            return;
        const QString folder = *path;
        const QString page = self->sharingPageHTML(QHMarkdownToHTML::SharingOptions::AttachmentHandling::keepLinks);
        // Maps each reference as it may be spelled in the page to the file behind it, so several
        // keys can point at one file.
        QMap<QString, QString> references;
        for (const QString &source : QHPagePictures::localPictureSources(page))
            if (const std::optional<QString> file = self->pictureFile(source))
                references.insert(source, *file);
        for (const QString &file : self->linkedAttachmentFiles()) {
            const QString name = QFileInfo(file).fileName();
            references.insert(name, file);
            // The page may link a file by its plain or its escaped name, so both are registered:
            // "my file.pdf" also gets "my%20file.pdf". The listed characters stay unescaped.
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name, "!$&'()*+,;=:@-._~/"));
            if (encoded != name)
                references.insert(encoded, file);
        }
        // Counts files, not keys, so a file registered under two spellings is announced as one.
        const qsizetype distinct = QSet<QString>(references.begin(), references.end()).size();
        if (distinct > 0)
            self->showExportProgress(distinct == 1 ? QStringLiteral("Copying 1 file\u2026")
                                                   : QStringLiteral("Copying %1 files\u2026").arg(distinct));
        qhOffMain(
            self.data(),
            [folder, page, references] {
                // Carries the page returned by the copy together with the files that could not be
                // copied, so both reach the callback.
                std::pair<QString, QStringList> result;
                QDir().mkpath(folder);
                result.first = QHPagePictures::copyingAssets(folder, page, references, &result.second);
                return result;
            },
            [self, folder](const std::pair<QString, QStringList> &result) {
                if (!self)
                    return;
                self->endExportProgress();
                const QString pagePath = QDir(folder).filePath(QFileInfo(folder).fileName() + QStringLiteral(".html"));
                try {
                    QHFileWrite::atomically(result.first.toUtf8(), pagePath);
                } catch (const QHError &error) {
                    self->showExportFailure(QStringLiteral("\u201C%1\u201D could not be written: %2")
                                                .arg(QFileInfo(pagePath).fileName(), error.errorDescription()));
                    // Stops here so that a page that could not be written gives one alert, not a
                    // second one about its assets.
                    return;
                }
                // The page is already written at this point, so files that failed to copy are
                // reported without undoing the export.
                if (!result.second.isEmpty())
                    self->showExportFailure(
                        QStringLiteral("These files could not be copied into \u201Cassets\u201D: %1")
                            .arg(result.second.join(QStringLiteral(", "))));
            });
    });
}
