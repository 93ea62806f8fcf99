// The single-note exports the pane writes itself: the frame they share (the proposed name, the
// save panel as a sheet, the failure alert) and the Markdown and blog files.

#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include "QHCore/Export/QHNoteExportText.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

QString QHPreviewPaneViewController::exportBaseName() const
{
    return QHNoteExportText::exportBaseName(m_currentTitle);
}

QHPreviewPaneViewController::SavePanel &QHPreviewPaneViewController::savePanel()
{
    static SavePanel panel = [](QWidget *window, const SaveRequest &request,
                                 std::function<void(const std::optional<QString> &)> done) {
        auto *dialog = new QFileDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.nameFilter.isEmpty())
            dialog->setNameFilter(request.nameFilter);
        dialog->setDefaultSuffix(request.suffix);
        dialog->selectFile(request.proposedName);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            done(result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first()) : std::nullopt);
        });
        dialog->open();
    };
    return panel;
}

namespace {

// "Markdown (*.md)" from the desktop's type of the extension, else plain text.
QString nameFilter(const QString &suffix, const QString &fallbackName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    const QString name = type.isDefault() ? fallbackName : type.comment();
    return name + QStringLiteral(" (*.") + suffix + u')';
}

} // namespace

void QHPreviewPaneViewController::saveText(const QString &text, const QString &suffix)
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    const QByteArray data = text.toUtf8();
    QPointer<QHPreviewPaneViewController> self(this);
    savePanel()(host,
        { exportBaseName() + u'.' + suffix, nameFilter(suffix, QStringLiteral("Plain text")), suffix },
        [self, data](const std::optional<QString> &path) {
            if (!path)
                return;
            try {
                QHFileWrite::atomically(data, *path);
            } catch (const QHError &error) {
                if (self)
                    self->showExportFailure(error.errorDescription());
            }
        });
}

void QHPreviewPaneViewController::exportMarkdown()
{
    saveText(QHNoteExportText::markdown(m_currentMarkdownText, contentIncludeComments, contentIncludeTags, contentTaskMode),
        QStringLiteral("md"));
}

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
        informative->setTextFormat(Qt::PlainText);
        informative->setWordWrap(true);
        layout->addWidget(message);
        layout->addWidget(informative);
        auto *accessory = new QWidget(dialog);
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
        QObject::connect(dialog, &QDialog::finished, dialog, [titleField, tagsField, done](int result) {
            if (result != QDialog::Accepted) {
                done(std::nullopt);
                return;
            }
            done(BlogAnswer { titleField->text(), tagsField->text() });
        });
        dialog->open();
        tagsField->setFocus();
    };
    return prompt;
}

void QHPreviewPaneViewController::exportForBlog()
{
    QWidget *host = window();
    if (!host || !isVisible())
        return;
    QPointer<QHPreviewPaneViewController> self(this);
    const QString current = m_currentTitle;
    blogPrompt()(host, current, [self, current](const std::optional<BlogAnswer> &answer) {
        if (!self || !answer)
            return;
        QString title = answer->title;
        // Spaces and tabs only, as typed into one line.
        while (title.startsWith(u' ') || title.startsWith(u'\t'))
            title.remove(0, 1);
        while (title.endsWith(u' ') || title.endsWith(u'\t'))
            title.chop(1);
        self->exportBlogMarkdown(title.isEmpty() ? current : title, QHNoteExportText::tagWords(answer->tags));
    });
}

void QHPreviewPaneViewController::exportBlogMarkdown(const QString &title, const QStringList &tags)
{
    saveText(QHNoteExportText::blogMarkdown(title, QDate::currentDate(), tags, m_currentMarkdownText),
        QStringLiteral("md"));
}

void QHPreviewPaneViewController::showExportFailure(const QString &reason)
{
    auto *box = new QMessageBox;
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Export failed"));
    box->setInformativeText(reason);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QHAlert::present(box, this);
}
