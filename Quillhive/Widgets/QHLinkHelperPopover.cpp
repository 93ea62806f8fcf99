/*
 * Builds a small form of two text fields and two buttons, and turns a button press or Return into
 * one call of the matching handler. Both ways out follow the same order: take what is needed from
 * the object, close, then call. After closing, the code touches only local copies, since the
 * popover may no longer exist.
 */
#include "QHLinkHelperPopover.h"

#include "QHPlatform/QHUnicode.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The field arrives with another parent; adding it to the row's layout makes it a child of the
// row. Of the 320 pixels, the label takes 40 and the gap 8, which leaves 272 for the field.
QWidget *labelledRow(const QString &label, QLineEdit *field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *name = new QLabel(label, row);
    QFont font = name->font();
    font.setPixelSize(13);
    name->setFont(font);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setFixedWidth(40);
    name->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(name);
    layout->addWidget(field, 1);
    row->setFixedWidth(320);
    return row;
}

} // namespace

QHLinkHelperPopover::QHLinkHelperPopover(const QString &title, const QString &url, bool isEditingExisting,
    SaveHandler onSave, RemoveHandler onRemove, QWidget *parent)
    : QHPopover(parent)
    , m_onSave(std::move(onSave))
    , m_onRemove(std::move(onRemove))
    , m_initialTitle(title)
{
    setBehavior(Behavior::transient);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(14);

    m_heading = new QLabel(isEditingExisting ? QStringLiteral("Edit Link") : QStringLiteral("Add Link"), content);
    QFont headingFont = m_heading->font();
    headingFont.setPixelSize(14);
    headingFont.setWeight(QFont::Medium);
    m_heading->setFont(headingFont);
    m_heading->setAlignment(Qt::AlignCenter);

    const auto makeField = [content](const QString &text, const QString &placeholder) {
        auto *field = new QLineEdit(text, content);
        field->setPlaceholderText(placeholder);
        field->setAccessibleName(placeholder);
        return field;
    };
    m_titleField = makeField(title, QStringLiteral("Title"));
    m_urlField = makeField(url, QStringLiteral("URL"));

    m_removeButton = new QPushButton(QStringLiteral("Remove"), content);
    // A link that is only being added has nothing to remove, so the button stays visible but
    // disabled.
    m_removeButton->setEnabled(isEditingExisting);
    // In a dialog an auto-default button becomes the default while it has the focus; switching
    // that off leaves the role with the save button.
    m_removeButton->setAutoDefault(false);
    m_saveButton = new QPushButton(QStringLiteral("Save Link"), content);
    m_saveButton->setDefault(true);
    connect(m_removeButton, &QPushButton::clicked, this, &QHLinkHelperPopover::removeTapped);
    connect(m_saveButton, &QPushButton::clicked, this, &QHLinkHelperPopover::saveTapped);
    // Return in either field saves.
    for (QLineEdit *field : { m_titleField, m_urlField })
        connect(field, &QLineEdit::returnPressed, this, &QHLinkHelperPopover::saveTapped);

    auto *buttons = new QWidget(content);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(10);
    buttonRow->addWidget(m_removeButton);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_saveButton);
    buttons->setFixedWidth(320);

    stack->addWidget(m_heading, 0, Qt::AlignHCenter);
    stack->addWidget(labelledRow(QStringLiteral("Title:"), m_titleField, content), 0, Qt::AlignHCenter);
    stack->addWidget(labelledRow(QStringLiteral("URL:"), m_urlField, content), 0, Qt::AlignHCenter);
    stack->addWidget(buttons, 0, Qt::AlignHCenter);
    setContentWidget(content);
}

QLineEdit *QHLinkHelperPopover::initialFocusField() const
{
    // Decided by the title given at construction, not by the field's present text, so typing does
    // not change the answer.
    return m_initialTitle.isEmpty() ? m_titleField : m_urlField;
}

void QHLinkHelperPopover::showEvent(QShowEvent *event)
{
    // The base class handles the showing first, so that the focus set afterwards is the one that
    // stays.
    QHPopover::showEvent(event);
    initialFocusField()->setFocus(Qt::PopupFocusReason);
}

void QHLinkHelperPopover::saveTapped()
{
    // Both texts are read before closing, while the fields surely exist. A field holding only
    // blanks is handed over as an empty string.
    const QString title = QHUnicode::trimmedWhitespaceAndNewlines(m_titleField->text());
    const QString url = QHUnicode::trimmedWhitespaceAndNewlines(m_urlField->text());
    // The popover is closing when the caller runs; a handler may delete it.
    SaveHandler onSave = m_onSave;
    close();
    if (onSave)
        onSave(title, url);
}

void QHLinkHelperPopover::removeTapped()
{
    // Copied to the stack for the same reason as in saveTapped: the member may be gone once close
    // returns.
    RemoveHandler onRemove = m_onRemove;
    close();
    if (onRemove)
        onRemove();
}
