/*
 * Shows a one-field popover for a new file name and, once confirmed, moves the document's file
 * within its folder. show() sets up the popover, field and document that the later steps work on;
 * textChanged() runs on each edit by the user, and renameConfirmed(), reached from Return or the
 * button, checks the name, finds a free one and closes the popover before the move starts. All
 * three are held by guarded pointers, because each can go away first, so the methods test them
 * before use.
 */
#include "Quillhive/MainWindow/QHNoteRenamePopover.h"

#include "QHCore/NoteFormat/QHNoteFilename.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

QHNoteRenamePopover::QHNoteRenamePopover(QObject *parent)
    : QObject(parent)
{
}

QHNoteRenamePopover::~QHNoteRenamePopover()
{
    // The popover is made with the view's window as parent, so it would outlive this object if it
    // were not deleted here.
    if (m_popover)
        m_popover->deleteLater();
}

void QHNoteRenamePopover::show(QHDocument *document, const QRect &rect, QWidget *view, Qt::Edge edge)
{
    if (m_popover || !view)
        return;
    m_document = document;
    QString name = document ? document->displayName() : QString();
    if (name.isEmpty())
        name = QStringLiteral("Untitled");

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    auto *label = new QLabel(QStringLiteral("Rename"), content);
    QFont labelFont = label->font();
    labelFont.setPointSizeF(12);
    labelFont.setWeight(QFont::Medium);
    label->setFont(labelFont);
    label->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    label->setPalette(labelPalette);
    m_field = new QLineEdit(name, content);
    m_field->setFixedWidth(260);
    auto *button = new QPushButton(QStringLiteral("Rename"), content);
    button->setDefault(true);
    button->setFixedHeight(28);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(button);
    connect(m_field, &QLineEdit::textEdited, this, &QHNoteRenamePopover::textChanged);
    connect(m_field, &QLineEdit::returnPressed, this, &QHNoteRenamePopover::renameConfirmed);
    connect(button, &QPushButton::clicked, this, &QHNoteRenamePopover::renameConfirmed);

    m_popover = new QHPopover(view->window());
    m_popover->setBehavior(QHPopover::Behavior::transient);
    m_popover->setContentWidget(content);
    // The handler compares pointers so that a late signal from an earlier popover cannot clear a
    // newer one. When close() has already emptied m_popover, it does nothing.
    connect(m_popover, &QHPopover::closed, this, [this, popover = m_popover.data()] {
        if (m_popover == popover) {
            m_popover = nullptr;
            popover->deleteLater();
        }
    });
    m_popover->showRelativeTo(rect, view, edge);
    // Runs on the next turn of the event loop, after the popover has been shown. With the field as
    // context, the call is dropped if the field is deleted first.
    QTimer::singleShot(0, m_field, [field = m_field] {
        if (field->window()->isVisible())
            field->setFocus(Qt::PopupFocusReason);
        field->selectAll();
    });
}

void QHNoteRenamePopover::showBelow(QHDocument *document, QWidget *view)
{
    if (!view)
        return;
    const QRect bounds = view->rect();
    // Widgets are flipped: the top edge is at the minimum y.
    show(document, QRect(bounds.center().x(), bounds.top() + 1, 1, 1), view, Qt::BottomEdge);
}

void QHNoteRenamePopover::textChanged()
{
    if (!m_field)
        return;
    const QString text = m_field->text();
    const QString cleaned = QHNoteFilename::stripIllegalCharacters(text);
    if (cleaned != text) {
        // setText() moves the cursor to the end, so its place is worked out beforehand: with one
        // character dropped and the cursor at 4, it goes back to 3. setText() does not emit
        // textEdited, so this method is not entered again.
        const int cursor = m_field->cursorPosition() - int(text.size() - cleaned.size());
        m_field->setText(cleaned);
        m_field->setCursorPosition(std::max(0, cursor));
    }
}

void QHNoteRenamePopover::close()
{
    if (QHPopover *popover = m_popover) {
        m_popover = nullptr;
        popover->close();
        popover->deleteLater();
    }
}

// The file's current path counts as free, so confirming an unchanged name adds no number. If other
// files hold "Plan" and "Plan 2", the result is "Plan 3".
QString QHNoteRenamePopover::freeName(
    const QString &folder, const QString &name, const QString &extension, const QString &currentPath)
{
    const auto pathOf = [&](const QString &stem) {
        return QDir(folder).filePath(extension.isEmpty() ? stem : stem + u'.' + extension);
    };
    const auto isFree = [&](const QString &stem) {
        const QString path = pathOf(stem);
        return QDir::cleanPath(path) == QDir::cleanPath(currentPath) || !QFileInfo::exists(path);
    };
    if (isFree(name))
        return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + u' ' + QString::number(n);
        if (isFree(candidate))
            return candidate;
    }
}

void QHNoteRenamePopover::renameConfirmed()
{
    if (!m_popover)
        return;
    if (!m_field) {
        close();
        return;
    }
    QString name = QHNoteFilename::sanitize(m_field->text());
    const QPointer<QHDocument> document = m_document;
    if (!document || !document->fileURL()) {
        close();
        return;
    }
    const QString old = *document->fileURL();
    if (name.isEmpty()) {
        close();
        return;
    }
    // A reserved name leaves the popover open: the field is emptied so that the orange placeholder
    // can give the reason.
    if (QHNoteFilename::isUntitledDisplayName(name.trimmed())) {
        m_field->clear();
        m_field->setPlaceholderText(QStringLiteral("\"Untitled\" is reserved"));
        QPalette palette = m_field->palette();
        palette.setColor(QPalette::Text, QHEditorColors::systemOrange());
        palette.setColor(QPalette::PlaceholderText, QHEditorColors::systemOrange());
        m_field->setPalette(palette);
        return;
    }
    const QFileInfo oldInfo(old);
    const QString extension = oldInfo.suffix();
    const QString folder = oldInfo.absolutePath();
    name = freeName(folder, name, extension, old);
    close();
    const QString destination = QDir(folder).filePath(extension.isEmpty() ? name : name + u'.' + extension);
    // The name stays the same, so nothing is moved, but confirming it still locks it and marks the
    // document as changed.
    if (QDir::cleanPath(destination) == QDir::cleanPath(old)) {
        document->nameLocked = true;
        document->updateChangeCount(QHBaseDocument::ChangeType::done);
        return;
    }
    // The lock is set before the move begins, and the earlier value is kept so that a failed move
    // can put it back.
    const bool wasLocked = document->nameLocked;
    document->nameLocked = true;
    document->moveToURL(destination, [self = QPointer<QHNoteRenamePopover>(this), document, wasLocked](
                                          const std::shared_ptr<const QHError> &error) {
        // The move may end after this object or the document is gone. The signal needs both, while
        // the alert for a failure needs neither.
        if (!error) {
            if (self && document)
                emit self->renamed(document);
            return;
        }
        if (document)
            document->nameLocked = wasLocked;
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("The note couldn't be renamed");
        alert.informativeText = error->errorDescription();
        alert.runModal();
    });
}
