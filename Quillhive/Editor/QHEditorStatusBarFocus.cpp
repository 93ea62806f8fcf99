// The status bar's focus label: which writing aid is on, and a click to turn them off.

#include "Quillhive/Editor/QHEditorStatusBar.h"

#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHFocusModeController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// The click counts on release, not on press, and only with the left button while the pointer is
// still inside the label, so a press dragged off the label does nothing.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(QWidget *parent, std::function<void()> clicked)
        : QLabel(parent)
        , m_clicked(std::move(clicked))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

QLabel *QHEditorStatusBar::makeFocusLabel(QWidget *parent)
{
    // The label starts hidden and without text; updateFocusLabel fills it and decides when it
    // shows.
    auto *label = new ClickableLabel(parent, [this] { focusLabelClicked(); });
    label->setObjectName(QStringLiteral("focusLabel"));
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(QStringLiteral("Turn off typewriter scrolling and focus"));
    label->hide();
    return label;
}

// Typewriter scrolling and a focus mode can be on together: both with paragraph focus give
// "Typewriter + Paragraph", sentence focus alone gives "Sentence". A null controller or everything
// off leaves the list empty, which clears the text and hides the label.
void QHEditorStatusBar::updateFocusLabel(const QHFocusModeController *controller)
{
    QStringList parts;
    if (controller) {
        if (controller->typewriterEnabled())
            parts.append(QStringLiteral("Typewriter"));
        if (controller->focusMode() == QHFocusModeController::FocusMode::paragraph)
            parts.append(QStringLiteral("Paragraph"));
        else if (controller->focusMode() == QHFocusModeController::FocusMode::sentence)
            parts.append(QStringLiteral("Sentence"));
    }
    m_focusLabel->setText(parts.join(QStringLiteral(" + ")));
    m_focusLabel->setVisible(!parts.isEmpty());
}

void QHEditorStatusBar::focusLabelClicked()
{
    QHFocusModeController *controller = m_editor ? m_editor->focusModeController() : nullptr;
    if (!controller)
        return;
    // Each aid is switched off only if it is on, so the controller gets no call that would change
    // nothing.
    if (controller->typewriterEnabled())
        controller->setTypewriterEnabled(false);
    if (controller->focusMode() != QHFocusModeController::FocusMode::off)
        controller->setFocusMode(QHFocusModeController::FocusMode::off);
}
