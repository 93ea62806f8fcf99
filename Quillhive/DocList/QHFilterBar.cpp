/*
 * Builds the filter strip and turns the signals of its field and two buttons into the host's
 * callbacks. Typing and Return are handed on directly, while a click on the regex toggle ends in
 * setMode(), the same entry that code uses, so icon, placeholder and onModeChange follow one path.
 * Text set in code raises no textEdited, which keeps setTextAndFocus() silent. The second
 * selection on focus and the library callback wait for a later event loop turn and first check
 * that their widget still exists.
 */
#include "Quillhive/DocList/QHFilterBar.h"

#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

QIcon symbolIcon(const QString &name, const QColor &colour, qreal dpr)
{
    // A symbol without a picture gives an empty icon, so tinted() is not given a null mask.
    const QPixmap mask = QHSymbolImage::templateImage(name, 16, dpr);
    return mask.isNull() ? QIcon() : QIcon(QHSymbolImage::tinted(mask, colour));
}

QToolButton *imageButton(const QString &symbol, const QString &description, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol, parent->palette().color(QPalette::ButtonText), parent->devicePixelRatioF()));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAccessibleName(description);
    button->setToolTip(toolTip);
    button->setFixedSize(24, 20);
    button->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it is, usually in the text field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

void QHAutoSelectTextField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A click places the cursor after focusing; select on the next turn so that the whole text
    // stays selected whichever way the focus came.
    QPointer<QHAutoSelectTextField> self(this);
    selectAll();
    QTimer::singleShot(0, this, [self] {
        // The focus may have moved on before this turn; the text is then left as it is.
        if (self && self->hasFocus())
            self->selectAll();
    });
}

QHFilterBar::QHFilterBar(QWidget *parent)
    : QWidget(parent)
{
    m_iconView = new QLabel(this);
    const QPixmap icon
        = QHSymbolImage::templateImage(QStringLiteral("line.3.horizontal.decrease.circle"), 16, devicePixelRatioF());
    if (!icon.isNull())
        m_iconView->setPixmap(QHSymbolImage::tinted(icon, palette().color(QPalette::PlaceholderText)));
    m_iconView->setFixedSize(16, 16);
    m_iconView->setAccessibleName(QStringLiteral("Filter"));

    m_textField = new QHAutoSelectTextField(this);
    m_textField->setPlaceholderText(m_substringPlaceholder);
    m_textField->setClearButtonEnabled(false);
    QFont font = m_textField->font();
    font.setPixelSize(12);
    m_textField->setFont(font);
    // The ignored width drops the field's own size hint, so it takes whatever room the icon and
    // buttons leave.
    m_textField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    m_regexToggle = imageButton(
        QStringLiteral("asterisk"), QStringLiteral("Regex mode"), QStringLiteral("Regex search mode"), this);
    m_regexToggle->setCheckable(true);
    m_regexToggle->hide();
    m_libraryButton = imageButton(QStringLiteral("books.vertical"), QStringLiteral("Saved searches"),
        QStringLiteral("Saved searches\u2026"), this);
    m_libraryButton->hide();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(m_iconView);
    layout->addSpacing(4);
    layout->addWidget(m_textField, 1);
    layout->addSpacing(4);
    layout->addWidget(m_regexToggle);
    layout->addSpacing(2);
    layout->addWidget(m_libraryButton);
    // Hidden buttons keep their room, so the field ends at the same place in every host.
    for (QWidget *button : { static_cast<QWidget *>(m_regexToggle), static_cast<QWidget *>(m_libraryButton) }) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }

    connect(m_textField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (onTextChange)
            onTextChange(text);
    });
    connect(m_textField, &QLineEdit::returnPressed, this, [this] {
        if (onCommit)
            onCommit(m_textField->text());
    });
    // A checkable button flips before it emits clicked, and setChecked() in setMode() does not
    // emit it, so the two cannot call each other in a loop.
    connect(m_regexToggle, &QToolButton::clicked, this, &QHFilterBar::regexToggleClicked);
    connect(m_libraryButton, &QToolButton::clicked, this, &QHFilterBar::libraryButtonClicked);
}

QHFilterBar::~QHFilterBar()
{
    // The callbacks are emptied before teardown goes on, so no host code is run from a
    // half-destroyed bar.
    onTextChange = {};
    onCommit = {};
    onModeChange = {};
    onLibraryButton = {};
}

void QHFilterBar::setSupportsRegex(bool supports)
{
    m_supportsRegex = supports;
    m_regexToggle->setVisible(supports);
    m_libraryButton->setVisible(supports);
}

void QHFilterBar::setMode(Mode mode)
{
    // m_mode changes before the callback runs, so a host that sets the same mode again from inside
    // onModeChange stops here.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_regexToggle->setChecked(mode == Mode::regex);
    applyModeLook();
    if (onModeChange)
        onModeChange(mode);
}

void QHFilterBar::applyModeLook()
{
    const bool regex = m_mode == Mode::regex;
    m_textField->setPlaceholderText(regex ? m_regexPlaceholder : m_substringPlaceholder);
    // The colour is part of the icon's pixmap, so a change of tint needs a newly built icon.
    const QColor tint = regex ? palette().color(QPalette::Highlight) : palette().color(QPalette::ButtonText);
    m_regexToggle->setIcon(symbolIcon(QStringLiteral("asterisk"), tint, devicePixelRatioF()));
}

void QHFilterBar::setSubstringPlaceholder(const QString &text)
{
    m_substringPlaceholder = text;
    // In regex mode the text is just stored; applyModeLook() shows it on the way back.
    if (m_mode == Mode::substring)
        m_textField->setPlaceholderText(text);
}

void QHFilterBar::setHasInvalidRegex(bool invalid)
{
    m_hasInvalidRegex = invalid;
    m_textField->setStyleSheet(
        invalid ? QStringLiteral("QLineEdit { border: 1px solid red; border-radius: 4px; }") : QString());
}

void QHFilterBar::setTextAndFocus(const QString &text)
{
    m_textField->setText(text);
    if (window())
        m_textField->setFocus(Qt::OtherFocusReason);
    // A field that already has the focus gets no focus-in event, so the selection is made here
    // too.
    m_textField->selectAll();
}

void QHFilterBar::regexToggleClicked()
{
    Mode next = Mode::regex;
    // The button already shows its new state: unchecked means that regex mode is being left.
    if (!m_regexToggle->isChecked()) {
        next = Mode::substring;
        if (!m_textField->text().isEmpty()) {
            m_textField->setText(QString());
            // The host hears of the cleared field here, since setText() emits no textEdited.
            // Leaving with "a.*" in the field gives onCommit with empty text while mode() is still
            // regex, then onModeChange with substring.
            if (onCommit)
                onCommit(QString());
        }
    }
    setMode(next);
}

void QHFilterBar::libraryButtonClicked()
{
    if (m_textField->hasFocus())
        m_textField->clearFocus();
    QPointer<QHFilterBar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->onLibraryButton)
            self->onLibraryButton();
    });
}
