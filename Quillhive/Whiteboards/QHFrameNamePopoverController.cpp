/*
 * Builds a small form that names one frame and keeps its field, problem line and button in step
 * with the controller's verdict. An edit of the field runs validate(), which submits
 * proposedName() to the controller; confirm() asks for the rename and runs onDone when it
 * succeeds. The controller is fetched through a callback at each use and never stored, since it
 * can vanish while the form is open.
 */
#include "Quillhive/Whiteboards/QHFrameNamePopoverController.h"

#include "Quillhive/Themes/QHEditorColors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int fieldWidth = 260;

QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

} // namespace

QHFrameNamePopoverController::QHFrameNamePopoverController(const QHWhiteboardFrameNaming &naming,
    std::function<QHWhiteboardController *()> controller, std::function<void()> onDone, QWidget *parent)
    : QWidget(parent)
    , m_naming(naming)
    , m_controller(std::move(controller))
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("frameNamePopover"));
    m_title = new QLabel(naming.isNew ? QStringLiteral("Name Frame") : QStringLiteral("Rename Frame"), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(systemFont(12, QFont::Medium));
    m_title->setAlignment(Qt::AlignCenter);
    QPalette titleColours = m_title->palette();
    titleColours.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    m_title->setPalette(titleColours);

    m_field = new QLineEdit(naming.isNew ? QString() : naming.currentName, this);
    m_field->setObjectName(QStringLiteral("name"));
    // For a new frame the field starts empty, and this shows the name proposedName() falls back
    // to.
    m_field->setPlaceholderText(naming.currentName);
    m_field->setFont(systemFont(13));
    m_field->setFixedWidth(fieldWidth);
    // Connected after the field has its first text, so validate() cannot run before the problem
    // line and the button exist.
    connect(m_field, &QLineEdit::textChanged, this, [this] { validate(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        // Return in the field does not pass through the button, so its disabled state has to be
        // checked here to hold back a refused name.
        if (m_button->isEnabled())
            confirm();
    });

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setFont(systemFont(11));
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->setWordWrap(true);
    m_problem->setMaximumWidth(fieldWidth);
    QPalette problemColours = m_problem->palette();
    problemColours.setColor(QPalette::WindowText, QHEditorColors::systemOrange());
    m_problem->setPalette(problemColours);
    m_problem->hide();

    m_button = new QPushButton(naming.isNew ? QStringLiteral("Name") : QStringLiteral("Rename"), this);
    m_button->setObjectName(QStringLiteral("confirm"));
    m_button->setFont(systemFont(13, QFont::Medium));
    m_button->setFixedHeight(28);
    m_button->setFixedWidth(fieldWidth);
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, [this] { confirm(); });

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(8);
    stack->addWidget(m_title, 0, Qt::AlignHCenter);
    stack->addWidget(m_field, 0, Qt::AlignHCenter);
    stack->addWidget(m_problem, 0, Qt::AlignHCenter);
    stack->addWidget(m_button, 0, Qt::AlignHCenter);

    // Comes last because it uses the problem line, the button and the finished layout; it also
    // gives an unacceptable starting name its reason at once.
    validate();
}

// Only a new frame falls back on its given name; an emptied field of an existing frame reaches the
// controller as an empty name.
QString QHFrameNamePopoverController::proposedName() const
{
    if (m_naming.isNew && m_field->text().isEmpty())
        return m_naming.currentName;
    return m_field->text();
}

void QHFrameNamePopoverController::validate()
{
    QHWhiteboardController *controller = m_controller ? m_controller() : nullptr;
    // Without a controller there is no problem to report, so the button stays enabled and
    // confirm() can still close the form.
    const std::optional<QString> problem
        = controller ? controller->frameNameProblem(proposedName(), m_naming.frameID) : std::nullopt;
    QPalette colours = m_field->palette();
    // The normal colour comes from this widget's palette, because the field's own may still hold
    // the orange of an earlier refusal.
    colours.setColor(QPalette::Text, problem ? QHEditorColors::systemOrange() : palette().color(QPalette::Text));
    m_field->setPalette(colours);
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
    m_button->setEnabled(!problem);
    adjustSize();
}

void QHFrameNamePopoverController::confirm()
{
    QHWhiteboardController *controller = m_controller ? m_controller() : nullptr;
    // The board went away, or the frame was deleted meanwhile (by undo, say): only close.
    if (!controller || !controller->document().node(m_naming.frameID)) {
        if (m_onDone)
            m_onDone();
        return;
    }
    if (controller->renameFrame(m_naming.frameID, proposedName())) {
        // onDone may close the popover around this form, so no member is used after it.
        if (m_onDone)
            m_onDone();
        return;
    }
    // The rename was refused: the form stays open and the check runs again to bring its reason up
    // to date.
    validate();
}

void QHFrameNamePopoverController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Typing replaces the name the field offers.
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->selectAll();
}
