/*
 * Shows a small form for one inline image or linked attachment and hands the edited values to a
 * callback. The form fills its fields from the original, cleans the file name and the sizes while
 * they are typed, and gathers everything in result() when Apply or Return is used. Cancel and
 * Escape just emit cancelled. The popover owns the form, passes the result to its handler and then
 * closes itself. Which fields exist depends on the input: a web image has no file name field and
 * the display mode needs a bikeMode, so later code tests for both.
 */
#include "Quillhive/InlineImages/QHImageAttributesPopover.h"

#include "QHCore/Rendering/QHRemoteImageFetch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int rowWidth = 400;

// The role is not looked up as a palette colour. It picks how far the normal text colour is faded:
// half opacity for PlaceholderText, 0.7 for any other role except WindowText, which stays as it
// is.
QLabel *label(const QString &text, qreal pointSize, QPalette::ColorRole role = QPalette::WindowText)
{
    auto *made = new QLabel(text);
    QFont font = made->font();
    font.setPointSizeF(pointSize);
    made->setFont(font);
    if (role != QPalette::WindowText) {
        QPalette palette = made->palette();
        QColor colour = palette.color(QPalette::WindowText);
        colour.setAlphaF(role == QPalette::PlaceholderText ? 0.5f : 0.7f);
        palette.setColor(QPalette::WindowText, colour);
        made->setPalette(palette);
    }
    return made;
}

// The widget is made without a parent and belongs to the layout's owner once it is added. The
// control takes all the width that the title column leaves.
QWidget *row(const QString &title, QWidget *control)
{
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *name = label(title, 13, QPalette::Mid);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setFixedWidth(44);
    layout->addWidget(name);
    layout->addWidget(control, 1);
    widget->setFixedWidth(rowWidth);
    return widget;
}

// The left margin of 52 is the title column of a row (44) plus its spacing (8), so the note lines
// up under the control. With the text width of 348 that fills the 400 of rowWidth; change these
// numbers together.
QWidget *note(const QString &text)
{
    auto *widget = new QWidget;
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(52, 0, 0, 0);
    layout->setSpacing(0);
    QLabel *body = label(text, 11, QPalette::PlaceholderText);
    body->setWordWrap(true);
    body->setMaximumWidth(348);
    layout->addWidget(body);
    layout->addStretch(1);
    widget->setFixedWidth(rowWidth);
    return widget;
}

QLineEdit *field(const QString &value, const QString &placeholder)
{
    auto *made = new QLineEdit(value);
    made->setPlaceholderText(placeholder);
    return made;
}

// The fraction is cut off, not rounded: 320.7 becomes "320". No value gives an empty field, where
// the "auto" placeholder shows.
QString wholeNumber(const std::optional<qreal> &value)
{
    return value ? QString::number(qint64(*value)) : QString();
}

} // namespace

QHImageAttributesForm::QHImageAttributesForm(const QHInlineImage &original, bool isStandalone, bool canRename,
    std::optional<QHBikeAttachmentMode> bikeMode, Apply apply, QWidget *parent)
    : QWidget(parent)
    , m_original(original)
    , m_isStandalone(isStandalone)
    , m_canRename(canRename)
    , m_apply(std::move(apply))
    , m_bikeMode(bikeMode)
{
    const bool link = original.isDocumentLink;
    const bool web = QHRemoteImageFetch::isRemote(original.reference);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setSpacing(12);
    stack->setAlignment(Qt::AlignHCenter);
    const auto add = [stack](QWidget *widget, int spacingAfter = 12) {
        stack->addWidget(widget, 0, Qt::AlignHCenter);
        stack->addSpacing(spacingAfter - 12);
    };

    QLabel *title = label(link ? tr("Edit Attachment") : tr("Edit Image"), 14);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::Medium);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    add(title);

    if (web) {
        QLabel *address = label(original.reference, 11, QPalette::Mid);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        address->setMinimumWidth(1);
        add(row(tr("Web:"), address), 4);
        add(note(tr("Loaded from the web, not stored in this collection.")));
    } else {
        // When renaming is possible, the field holds just the stem and the extension stands beside
        // it as a label, out of reach of typing. Otherwise the whole reference is shown, read-only
        // and faded.
        m_filenameField = field(canRename ? fileStem(original.reference) : original.reference, tr("File name"));
        m_filenameField->setReadOnly(!canRename);
        if (!canRename) {
            QPalette palette = m_filenameField->palette();
            QColor colour = palette.color(QPalette::Text);
            colour.setAlphaF(0.6f);
            palette.setColor(QPalette::Text, colour);
            m_filenameField->setPalette(palette);
        }
        const QString suffix = QFileInfo(original.reference).suffix();
        auto *nameBox = new QWidget;
        auto *nameLayout = new QHBoxLayout(nameBox);
        nameLayout->setContentsMargins(0, 0, 0, 0);
        nameLayout->setSpacing(4);
        nameLayout->addWidget(m_filenameField, 1);
        nameLayout->addWidget(label(canRename && !suffix.isEmpty() ? u'.' + suffix : QString(), 13, QPalette::Mid));
        add(row(tr("Name:"), nameBox), 4);
        add(note(canRename ? tr("Renaming updates every note that uses this image.")
                           : tr("Outside this collection — the name can't be changed from here.")));
        // Connected after the field got its text, so the original name is not rewritten by merely
        // opening the form.
        connect(m_filenameField, &QLineEdit::textChanged, this, &QHImageAttributesForm::filenameEdited);
        m_filenameField->installEventFilter(this);
    }

    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedWidth(rowWidth);
    add(separator);

    // A document link takes its own wording first; isStandalone matters just for images.
    const QString altTitle = link ? tr("Link text:") : (isStandalone ? tr("Caption:") : tr("Alt text:"));
    const QString altPlaceholder
        = link ? tr("Shown as the link") : (isStandalone ? tr("Shown under the image") : tr("Describes the image"));
    const QString altNote = link ? tr("Shown as the link text, in Quillhive and elsewhere.")
        : isStandalone           ? tr("Shown beneath the image in preview and export.")
                                 : tr("Not displayed — describes the image for screen readers.");
    m_altField = field(original.alt, altPlaceholder);
    add(row(altTitle, m_altField), 4);
    add(note(altNote));

    m_showButton = new QCheckBox(link ? tr("Preview in editor") : tr("Show in editor"));
    m_showButton->setChecked(!original.isHidden);
    connect(m_showButton, &QCheckBox::toggled, this, &QHImageAttributesForm::showToggled);
    add(row(QString(), m_showButton));

    m_widthField = field(wholeNumber(original.requestedWidth), tr("auto"));
    m_heightField = field(wholeNumber(original.requestedHeight), tr("auto"));
    for (QLineEdit *dimension : { m_widthField, m_heightField }) {
        dimension->setFixedWidth(76);
        connect(dimension, &QLineEdit::textChanged, this,
            [dimension](const QString &text) { digitsOnly(dimension, text); });
    }
    auto *sizeBox = new QWidget;
    auto *sizeLayout = new QHBoxLayout(sizeBox);
    sizeLayout->setContentsMargins(0, 0, 0, 0);
    sizeLayout->setSpacing(6);
    sizeLayout->addWidget(m_widthField);
    sizeLayout->addWidget(label(QStringLiteral("×"), 13, QPalette::Mid));
    sizeLayout->addWidget(m_heightField);
    sizeLayout->addStretch(1);
    add(row(tr("Size:"), sizeBox), 4);
    add(note(tr("Editor only — preview and export use full size.")));

    if (bikeMode) {
        // The button ids 0, 1 and 2 are cast to and from QHBikeAttachmentMode, here and in
        // result(). The order of the titles must match the enum's values, or another mode would be
        // saved than the one shown.
        m_modeControl = new QButtonGroup(this);
        m_modeControl->setExclusive(true);
        auto *modeBox = new QWidget;
        auto *modeLayout = new QHBoxLayout(modeBox);
        modeLayout->setContentsMargins(0, 0, 0, 0);
        modeLayout->setSpacing(0);
        const QStringList titles { tr("Inline"), tr("Thumbnail"), tr("Full Size") };
        for (int i = 0; i < titles.size(); ++i) {
            auto *segment = new QPushButton(titles[i]);
            segment->setCheckable(true);
            m_modeControl->addButton(segment, i);
            modeLayout->addWidget(segment);
        }
        modeLayout->addStretch(1);
        if (QAbstractButton *selected = m_modeControl->button(int(*bikeMode)))
            selected->setChecked(true);
        add(row(tr("Display:"), modeBox), 4);
        add(note(tr("How Bike shows this attachment. Saved into the file as Bike’s own setting.")));
    }

    auto *buttons = new QWidget;
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(10);
    buttonLayout->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"));
    auto *applyButton = new QPushButton(tr("Apply"));
    applyButton->setDefault(true);
    for (QPushButton *button : { cancel, applyButton })
        button->setFocusPolicy(Qt::NoFocus);
    buttonLayout->addWidget(cancel);
    buttonLayout->addWidget(applyButton);
    buttons->setFixedWidth(rowWidth);
    add(buttons);
    connect(cancel, &QPushButton::clicked, this, &QHImageAttributesForm::cancelled);
    connect(applyButton, &QPushButton::clicked, this, &QHImageAttributesForm::applyTapped);
    // The file name field is missing for web images, hence the test.
    for (QLineEdit *line : { m_altField, m_widthField, m_heightField, m_filenameField })
        if (line)
            connect(line, &QLineEdit::returnPressed, this, &QHImageAttributesForm::applyTapped);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape works from whichever field has the focus, but not while the focus is outside the
    // form.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QHImageAttributesForm::cancelled);

    // The checkbox got its state before its signal was connected and before the size fields
    // existed, so their enabled state has to be set once by hand.
    showToggled();
    setFocusProxy(initialFocus());
}

// Spaces and tabs become underscores, the listed characters vanish, and runs of underscores shrink
// to one: "My  photo: v1.2" gives "My_photo_v12". Dots go too, so the stem can't bring in an
// extension of its own. The result is never longer than the input, and cleaning it again changes
// nothing; filenameEdited relies on both.
QString QHImageAttributesForm::sanitizedFileStem(const QString &text)
{
    static const QString dropped = QStringLiteral(":/\\()<>?*\"|.") + QChar(0);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t')
            out.append(u'_');
        else if (!dropped.contains(c))
            out.append(c);
    }
    static const QRegularExpression underscores(QStringLiteral("_{2,}"));
    out.replace(underscores, QStringLiteral("_"));
    return out;
}

// Accepts whole numbers from 1 to 99999. Empty text, "0", "100000" and anything that is not a
// number give no value, the same as leaving the size on auto.
std::optional<qreal> QHImageAttributesForm::parsedDimension(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    if (!ok || value < 1 || value > 99999)
        return std::nullopt;
    return qreal(value);
}

// Takes the last path component and cuts at its last dot: "img/photo.final.png" gives
// "photo.final". A dot in first place does not count, so ".hidden" stays whole.
QString QHImageAttributesForm::fileStem(const QString &reference)
{
    const QString name = reference.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Falls back to the alt field when the name is absent or can't be changed.
QLineEdit *QHImageAttributesForm::initialFocus() const
{
    return m_canRename && m_filenameField ? m_filenameField : m_altField;
}

void QHImageAttributesForm::showToggled()
{
    m_widthField->setEnabled(m_showButton->isChecked());
    m_heightField->setEnabled(m_showButton->isChecked());
}

// Cleans the name at each change. setText emits textChanged and so calls this again, but the
// cleaned text equals its own cleaning, and the inner call returns at once.
void QHImageAttributesForm::filenameEdited(const QString &text)
{
    if (!m_canRename)
        return;
    const QString clean = sanitizedFileStem(text);
    if (clean == text)
        return;
    const int cursor = m_filenameField->cursorPosition();
    m_filenameField->setText(clean);
    // setText puts the cursor at the end, so it is moved back by the number of characters lost.
    // Typing "/" into "ab" after the "a" gives "a/b" with the cursor at 2; one character goes and
    // the cursor lands at 1. The lower bound covers more characters lost than stood before the
    // cursor.
    m_filenameField->setCursorPosition(std::max(0, cursor - int(text.size() - clean.size())));
}

void QHImageAttributesForm::digitsOnly(QLineEdit *field, const QString &text)
{
    QString digits;
    bool other = false;
    for (const QChar c : text) {
        if (c.digitValue() >= 0 && c.isDigit())
            digits.append(c);
        else
            other = true;
    }
    // Rewrites the field just when something other than a digit was found: "12px3" becomes "123".
    // The nested call from setText then sees digits alone and stops. The cut to five digits fits
    // the upper bound in parsedDimension.
    if (other)
        field->setText(digits.left(5));
}

// Watches the file name field gaining focus and selects a generated name. The event always goes on
// to the base class, so the field still handles it normally.
bool QHImageAttributesForm::eventFilter(QObject *watched, QEvent *event)
{
    // A generated name is replaced whole by the first keystroke.
    if (watched == m_filenameField && event->type() == QEvent::FocusIn && m_canRename) {
        // Matches a UUID in its 8-4-4-4-12 form. The pattern is tied to the start only, so a name
        // with more text after the UUID counts as generated too.
        static const QRegularExpression generated(
            QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
        const QString stem = fileStem(m_original.reference);
        // A name that was already edited is left alone. The selection waits for the next turn of
        // the event loop, so that the field's own focus handling does not undo it, and the timer
        // lapses if the field is destroyed first.
        if (m_filenameField->text() == stem && generated.match(stem).hasMatch())
            QTimer::singleShot(0, m_filenameField, [field = m_filenameField] { field->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

// Reads the fields as they stand without changing them. When the name can't be edited, the
// original stem is returned, so the caller gets a stem in either case.
QHImageAttributesForm::Result QHImageAttributesForm::result() const
{
    Result r;
    const QString oldStem = fileStem(m_original.reference);
    if (m_canRename && m_filenameField) {
        // Sanitised again: a name set without typing (a drop) passes here too.
        QString stem = sanitizedFileStem(m_filenameField->text());
        // Underscores at the ends are trimmed: "_my_photo_" gives "my_photo". A name made of
        // nothing else ends up empty and falls back to the old stem, so clearing the field does
        // not rename to nothing.
        qsizetype from = 0;
        qsizetype to = stem.size();
        while (from < to && (stem[from] == u' ' || stem[from] == u'_'))
            ++from;
        while (to > from && (stem[to - 1] == u' ' || stem[to - 1] == u'_'))
            --to;
        stem = stem.mid(from, to - from);
        r.filenameStem = stem.isEmpty() ? oldStem : stem;
    } else {
        r.filenameStem = oldStem;
    }
    r.alt = m_altField->text().trimmed();
    r.width = parsedDimension(m_widthField->text());
    r.height = parsedDimension(m_heightField->text());
    r.showInEditor = m_showButton->isChecked();
    if (m_bikeMode) {
        // checkedId() is -1 when no button is checked; the clamp turns that into 0, the first
        // mode.
        const int selected = std::clamp(m_modeControl->checkedId(), 0, 2);
        r.bikeMode = QHBikeAttachmentMode(selected);
    }
    return r;
}

void QHImageAttributesForm::applyTapped()
{
    if (m_apply)
        m_apply(result());
}

// The handler runs before the popover closes, and it may lead to the popover being destroyed. The
// guarded pointer is therefore tested after the handler returns. Cancelling closes the popover
// without calling the handler.
QHImageAttributesPopover::QHImageAttributesPopover(const QHInlineImage &original, bool isStandalone, bool canRename,
    std::optional<QHBikeAttachmentMode> bikeMode, QHImageAttributesForm::Apply handler, QWidget *parent)
    : QHPopover(parent)
{
    setBehavior(Behavior::transient);
    QPointer<QHImageAttributesPopover> self(this);
    m_form = new QHImageAttributesForm(
        original, isStandalone, canRename, bikeMode,
        [self, handler = std::move(handler)](const QHImageAttributesForm::Result &result) {
            if (handler)
                handler(result);
            if (self)
                self->close();
        },
        this);
    connect(m_form, &QHImageAttributesForm::cancelled, this, &QWidget::close);
    setContentWidget(m_form);
}
