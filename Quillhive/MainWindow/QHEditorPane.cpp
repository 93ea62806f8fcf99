/*
 * Keeps a centred label and a text view in a stack and shows the text view while a document is
 * attached, else the label. Each attach makes a new document model that joins the document to the
 * text view. detachDocument() undoes that join, and it runs before another note is attached,
 * before a message is shown and on destruction.
 */
#include "QHEditorPane.h"

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

QHTextEditorPane::QHTextEditorPane(QWidget *parent)
    : QHEditorPane(parent)
{
    setObjectName(QStringLiteral("QHEditorPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    m_emptyLabel = new QLabel(m_stack);
    m_emptyLabel->setObjectName(QStringLiteral("QHEditorEmptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->setAutoFillBackground(true);
    m_textView = new QHEditorTextView(m_stack);
    m_stack->addWidget(m_emptyLabel);
    m_stack->addWidget(m_textView);
    m_stack->setCurrentWidget(m_emptyLabel);
}

QHTextEditorPane::~QHTextEditorPane()
{
    // A virtual call in a destructor runs this class's own version; the stack and the text view
    // are child widgets and still exist here.
    detachDocument();
}

void QHTextEditorPane::attachDocument(QHDocument *document)
{
    if (!document || document == m_document)
        return;
    detachDocument();
    m_document = document;
    m_model = std::make_shared<macOSDocumentModel>();
    m_model->attachToDocument(document);
    m_textView->setDocumentModel(m_model);
    m_stack->setCurrentWidget(m_textView);
}

void QHTextEditorPane::detachDocument()
{
    if (m_model) {
        // The view gives up the model first, so it no longer holds the model when that leaves its
        // document.
        m_textView->setDocumentModel(nullptr);
        m_model->detachFromDocument();
        m_model.reset();
    }
    m_document.clear();
    m_stack->setCurrentWidget(m_emptyLabel);
}

QHDocument *QHTextEditorPane::document() const
{
    return m_document.data();
}

void QHTextEditorPane::showEmptyState(const QString &message)
{
    detachDocument();
    m_emptyLabel->setText(message);
}

QString QHTextEditorPane::emptyStateMessage() const
{
    // An empty result means either that a note is shown or that the pane is blank.
    return m_stack->currentWidget() == m_emptyLabel ? m_emptyLabel->text() : QString();
}

void QHTextEditorPane::focusText()
{
    if (m_document)
        m_textView->setFocus(Qt::OtherFocusReason);
}

bool QHTextEditorPane::hasTextFocus() const
{
    return m_textView->hasFocus();
}

void QHTextEditorPane::setEditable(bool editable)
{
    m_textView->setEditable(editable);
}

bool QHTextEditorPane::isEditable() const
{
    return m_textView->isEditable();
}
