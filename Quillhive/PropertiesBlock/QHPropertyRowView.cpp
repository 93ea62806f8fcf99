/*
 * Shows one property of a note as a row with an icon, a name, a control chosen by the property's
 * type, and a short message when the value breaks a rule. The constructor creates just the control
 * that type needs and leaves the other control pointers null, which the later methods test; update
 * then fills it in. Edits go out through onCommit as stored text, and outside typing value keeps
 * its old content until update is called. Typing runs from beginTyping to endTyping, guarded by
 * isTyping. Pickers and calendars are built here and handed to onPresent.
 */
#include "QHPropertyRowView.h"

#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHPropertyValueText.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/PropertiesBlock/QHPropertyCalendarController.h"
#include "Quillhive/PropertiesBlock/QHPropertyPickerController.h"
#include "Quillhive/PropertiesBlock/QHPropertyValueEditors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <cmath>

namespace {

using Type = QHPropertyType;

// The types edited as a line of text. The constructor gives them both a field and a label, and the
// default case in update relies on that pair being there.
bool isInline(Type type)
{
    return type == Type::text || type == Type::number || type == Type::url || type == Type::email
        || type == Type::phone;
}

// The types drawn as chips and changed through a picker; activate uses the same test to decide
// that a click opens one.
bool isChipType(Type type)
{
    return type == Type::singleSelect || type == Type::multiSelect || type == Type::project;
}

// Strips only spaces and tabs, so a line break or any other kind of space at the ends stays. Text
// made of nothing but blanks ends with start equal to end and gives an empty string.
QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Only the text colour is replaced, in a copy of the label's own palette, so its other colours
// stay as they are.
void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Rounded up to a whole unit, so 41.2 becomes 42 and the last letter is not cut when the geometry
// turns into whole pixels.
qreal textWidth(const QFont &font, const QString &text)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// The dot after a name whose value breaks a rule.
class WarningDot : public QWidget {
public:
    using QWidget::QWidget;
    // setIssue writes this before it shows the dot.
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // layOut gives the dot 6 by 6, so a corner radius of 3 makes it a circle.
        painter.drawRoundedRect(rect(), 3, 3);
    }
};

} // namespace

// Returns a reference to one function shared by all rows, so assigning to it changes how links
// open everywhere. openClicked tests it first, so an empty function simply turns opening off.
std::function<void(const QUrl &)> &QHPropertyRowView::opener()
{
    static std::function<void(const QUrl &)> open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return open;
}

// Shared and replaceable in the same way as opener; endTyping calls it when typed text can't be
// stored, and skips it when empty.
std::function<void()> &QHPropertyRowView::beep()
{
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

QHPropertyRowView::QHPropertyRowView(const QHPropertiesBlockModel::Row &modelRow, const QString &value, bool locked,
    const QHPropertiesBlockStyle &style, QWidget *parent)
    : QWidget(parent)
    , key(modelRow.key)
    , signature(modelRow.signature())
    , row(modelRow)
    , value(value)
    , locked(locked)
    , style(style)
{
    icon = new QLabel(this);
    nameLabel = new QLabel(this);
    nameLabel->setTextFormat(Qt::PlainText);
    warningDot = new WarningDot(this);
    warningDot->hide();
    removeButton = new QToolButton(this);
    removeButton->setAutoRaise(true);
    removeButton->setAccessibleName(QStringLiteral("Remove %1 from this note").arg(key));
    removeButton->setToolTip(QStringLiteral("Remove from this note"));
    removeButton->hide();
    // Capturing this is enough here, because Qt drops the connection when the row, its context
    // object, is destroyed. The plain callbacks further down have no such link and hold a QPointer
    // instead.
    connect(removeButton, &QToolButton::clicked, this, [this] { removeClicked(); });
    openButton = new QToolButton(this);
    openButton->setAutoRaise(true);
    openButton->hide();
    connect(openButton, &QToolButton::clicked, this, [this] { openClicked(); });

    // The branches below must agree with the switch in update, which uses the control made here
    // without testing it. A type added to the enum without a branch here would get stars, yet fall
    // into the default case there, which needs field.
    const std::optional<QHPropertyDefinition> defined = definition();
    const QPointer<QHPropertyRowView> self(this);
    if (!defined || defined->type == Type::derived) {
        textValue = new QHPropertyTextView(this);
    } else if (isInline(defined->type)) {
        field = new QHPropertyInlineField(this);
        // The field stays hidden until typing starts; at rest the label shows the value, which may
        // be formatted differently from the stored text.
        field->hide();
        field->onBeginEditing = [self] {
            if (self)
                self->beginTyping();
        };
        field->onEndEditing = [self] {
            if (self)
                self->endTyping();
        };
        field->onTextChanged = [self] {
            if (self)
                self->checkTyping();
        };
        field->onCommand
            = [self](QHPropertyInlineField::Command command) { return self && self->fieldCommand(int(command)); };
        fieldLabel = new QLabel(this);
        fieldLabel->setTextFormat(Qt::PlainText);
        // Clicks on the label pass through to the row, whose mousePressEvent starts typing.
        fieldLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    } else if (defined->type == Type::date || defined->type == Type::dateTime) {
        textValue = new QHPropertyTextView(this);
        textValue->onClick = [self] {
            if (self)
                self->showCalendar();
        };
    } else if (defined->type == Type::checkbox) {
        checkbox = new QCheckBox(this);
        checkbox->setAccessibleName(defined->name);
        // The clicked signal comes from the user and not from setChecked, so update can set the
        // box without causing a commit.
        connect(checkbox, &QCheckBox::clicked, this, [this] { checkboxClicked(); });
    } else if (isChipType(defined->type)) {
        chips = new QHPropertyChipsView(this);
        chips->onClick = [self] {
            if (self)
                self->showPicker();
        };
    } else {
        stars = new QHPropertyStarsView(this);
        stars->onRate = [self](int n) {
            if (self)
                self->rate(n);
        };
    }
    issueLabel = new QLabel(this);
    issueLabel->setTextFormat(Qt::PlainText);
    issueLabel->hide();
    // Needs every child above to exist already, the issue label included, since update reaches
    // setIssue and layOut.
    update(value, locked, style);
}

bool QHPropertyRowView::canEdit() const
{
    return !isReadOnly() && !locked;
}

// Looks at the stored value and the type only. Hover is left to applyButtons, so the layout keeps
// room for the button and the value does not shift when the pointer enters.
bool QHPropertyRowView::hasOpenButton() const
{
    const std::optional<QHPropertyDefinition> defined = definition();
    return defined && !value.isEmpty()
        && (defined->type == Type::url || defined->type == Type::email || defined->type == Type::phone);
}

// Takes over the new state and refreshes all children from it. The definition comes from the row
// given to the constructor, so a property whose type changes needs a new row rather than a call to
// this.
void QHPropertyRowView::update(const QString &newValue, bool newLocked, const QHPropertiesBlockStyle &newStyle)
{
    value = newValue;
    locked = newLocked;
    style = newStyle;
    const qreal size = style.pointSize();
    const qreal ratio = devicePixelRatioF();
    const QColor light = QHPropertiesBlockColors::lightText();
    const QColor body = QHPropertiesBlockColors::bodyText();
    const std::optional<QHPropertyDefinition> defined = definition();

    icon->setPixmap(QHPropertiesBlockColors::symbol(
        defined ? QHPropertyTypes::blockSymbol(defined->type) : QStringLiteral("lock"), 0.9 * size, light, ratio));
    icon->setAlignment(Qt::AlignCenter);
    nameLabel->setText(key);
    nameLabel->setFont(style.font);
    setLabelColor(nameLabel, light);
    removeButton->setIcon(QIcon(QHPropertiesBlockColors::symbol(QStringLiteral("xmark"), 0.7 * size, light, ratio)));

    if (!defined) {
        // Without a definition there are no rules to check, so an earlier message is removed.
        setIssue(std::nullopt);
        // The row is one line high, so a value of several lines shows just its first: "a", a line
        // break and "b" gives "a".
        const QString line = value.section(u'\n', 0, 0);
        textValue->setFont(style.font);
        textValue->clickable = false;
        textValue->fullText = line;
        textValue->shortText.reset();
        textValue->text = line;
        textValue->color = light;
        textValue->setAccessibleName(line);
        // std::get throws if the kind holds something else, so this depends on a row without a
        // definition carrying a read-only reason.
        const auto reason = std::get<QHPropertiesBlockModel::ReadOnlyReason>(row.kind);
        setToolTip(reason == QHPropertiesBlockModel::ReadOnlyReason::keptAsWritten
                ? QStringLiteral("Text over several lines and nested properties are kept exactly as written.")
                : QStringLiteral("This property isn’t in the Property Manager, so it’s kept as written and can’t "
                                 "be changed here."));
        setAccessibleName(key + QStringLiteral(", read only"));
        textValue->QWidget::update();
    } else {
        // Checks the stored text rather than the displayed one, and before the switch, because the
        // message also becomes part of the accessible name.
        const std::optional<QString> found = QHPropertyValueText::issue(value, *defined, QLocale());
        setIssue(found);
        QString label = key + QStringLiteral(", ") + QHPropertyTypes::displayName(defined->type);
        if (found)
            label += QStringLiteral(", ") + *found;
        setAccessibleName(label);
        switch (defined->type) {
        case Type::date:
        case Type::dateTime: {
            const bool withTime = defined->type == Type::dateTime;
            const QString full = QHPropertyValueText::displayDate(value, withTime, true, QLocale());
            textValue->setFont(style.font);
            textValue->clickable = !locked;
            textValue->fullText = full;
            if (!full.isEmpty()) {
                // The form without the long flag is kept next to the full one as a second, shorter
                // text; an empty date resets it so that no old text remains.
                textValue->shortText = QHPropertyValueText::displayDate(value, withTime, false, QLocale());
                textValue->text = full;
                textValue->color = body;
            } else {
                textValue->shortText.reset();
                textValue->text = QStringLiteral("Empty");
                textValue->color = light;
            }
            textValue->setAccessibleName(textValue->text);
            textValue->QWidget::update();
            break;
        }
        case Type::checkbox:
            // Case does not matter, so "True" is checked. Anything else, an empty value included,
            // shows as unchecked.
            checkbox->setChecked(value.toLower() == QStringLiteral("true"));
            checkbox->setEnabled(!locked);
            break;
        case Type::singleSelect:
        case Type::multiSelect:
        case Type::project: {
            // Only a multiple selection is split into parts. For the other two types the whole
            // value is one chip, and an empty value gives no chips.
            chips->values = defined->type == Type::multiSelect ? QHMultiSelectValue::parse(value)
                : value.isEmpty()                              ? QStringList()
                                                               : QStringList { value };
            // Collects the chosen values that are missing from the defined options. Projects are
            // left out because their names do not come from the definition.
            chips->offList.clear();
            if (defined->type != Type::project) {
                for (const QString &chip : std::as_const(chips->values))
                    if (!defined->options.contains(chip))
                        chips->offList.insert(chip);
            }
            chips->enabled = !locked;
            chips->style = style;
            chips->setAccessibleName(
                chips->values.isEmpty() ? QStringLiteral("Empty") : chips->values.join(QStringLiteral(", ")));
            chips->QWidget::update();
            break;
        }
        case Type::rating: {
            // Text that is not a whole number shows no stars: "3" gives 3, while "3.5" or an empty
            // value gives 0.
            bool ok = false;
            const int rating = value.toInt(&ok);
            stars->configure(ok ? rating : 0, !locked, style);
            break;
        }
        case Type::derived:
            textValue->setFont(style.font);
            textValue->clickable = false;
            textValue->fullText = value;
            textValue->shortText.reset();
            textValue->text = value;
            textValue->color = light;
            textValue->setAccessibleName(value);
            textValue->QWidget::update();
            break;
        default:
            // The field receives the stored text for editing, while the label may show a formatted
            // version of it.
            field->configure(value, defined->type, !locked, style);
            refreshFieldLabel(value);
            openButton->setIcon(QIcon(
                QHPropertiesBlockColors::symbol(QStringLiteral("arrow.up.forward.square"), 0.8 * size, light, ratio)));
            openButton->setToolTip(defined->type == Type::email ? QStringLiteral("Write an email")
                    : defined->type == Type::phone              ? QStringLiteral("Call")
                                                                : QStringLiteral("Open the link"));
            break;
        }
    }
    applyButtons();
    // Repeats the layout that setIssue already did above, because at that point the control still
    // held its old content.
    layOut();
    // The class name is needed: the row's own update with three arguments hides the one in QWidget
    // that asks for a repaint.
    QWidget::update();
}

// Does nothing for rows without a field. Past that test the definition can be read directly,
// because the label is made only for defined inline types.
void QHPropertyRowView::refreshFieldLabel(const QString &text)
{
    if (!fieldLabel)
        return;
    fieldLabel->setFont(style.font);
    const Type type = definition()->type;
    if (!text.isEmpty()) {
        fieldLabel->setText(type == Type::number ? QHPropertyValueText::displayNumber(text, QLocale()) : text);
        setLabelColor(fieldLabel,
            type == Type::url || type == Type::email || type == Type::phone ? QHPropertiesBlockColors::linkText()
                                                                            : QHPropertiesBlockColors::bodyText());
        // The tooltip carries the text as stored, which helps when the label is cut off or shows a
        // formatted number.
        fieldLabel->setToolTip(text);
    } else {
        // A locked row stays blank, since "Empty" serves as the hint that something can be filled
        // in.
        fieldLabel->setText(locked ? QString() : QStringLiteral("Empty"));
        setLabelColor(fieldLabel, QHPropertiesBlockColors::lightText());
        fieldLabel->setToolTip(QString());
    }
}

// Sets or clears the message everywhere it appears: the dot, the text after the value and the
// tooltips. It runs on each check while typing too, so it ends with a new layout that moves the
// message along with the text.
void QHPropertyRowView::setIssue(const std::optional<QString> &newIssue)
{
    issue = newIssue;
    const QColor color = QHPropertiesBlockColors::warning();
    // Valid only because the constructor puts a WarningDot into this pointer.
    static_cast<WarningDot *>(warningDot)->color = color;
    warningDot->setVisible(issue.has_value());
    warningDot->setToolTip(issue.value_or(QString()));
    issueLabel->setVisible(issue.has_value());
    issueLabel->setText(issue ? QStringLiteral("· ") + *issue : QString());
    issueLabel->setFont(style.font);
    setLabelColor(issueLabel, color);
    issueLabel->setToolTip(issue.value_or(QString()));
    const std::optional<QHPropertyDefinition> defined = definition();
    if (issue)
        nameLabel->setToolTip(key + QStringLiteral(": ") + *issue);
    else if (defined && defined->purpose())
        nameLabel->setToolTip(key + QStringLiteral(": ") + *defined->purpose());
    else
        nameLabel->setToolTip(key);
    layOut();
}

// Takes the row width less 12 and returns what the name column and the buttons leave over. With w
// 400, a point size of 14 and a name column of 160, that is 400 - 160 - 20 - 4 = 216, or 194 with
// an open button. It never goes below 40.
qreal QHPropertyRowView::valueWidth(qreal w) const
{
    const qreal s = style.pointSize();
    // The name gives way first in a narrow row: w 240 leaves it 120, and w 150 gives the minimum
    // of 80. nameColumn is the upper limit in both cases.
    const qreal n = std::min(std::max(w - 120, 80.0), nameColumn);
    qreal width = w - n - (s + 6) - 4;
    if (hasOpenButton())
        width -= s + 6 + 2;
    return std::max(width, 40.0);
}

// Only chips can wrap onto more lines; every other row has the fixed height. The column sums must
// match those in valueWidth and layOut, or the chips would wrap differently from the height
// reserved for them.
qreal QHPropertyRowView::heightForRowWidth(qreal width) const
{
    const qreal r = style.rowHeight;
    if (!chips)
        return r;
    const qreal c = width - 12;
    const qreal s = style.pointSize();
    const qreal n = std::min(nameColumn, std::max(c - 120, 80.0));
    const qreal a = c - n - (s + 6) - 4;
    if (!chips->values.isEmpty()) {
        // The chips are laid out at this width to find where the last one ends. Of the 8 added
        // below it, 4 balance the offset at which layOut places the chips view.
        const QList<QRectF> rects = chips->chipRects(std::max(a, 40.0));
        if (!rects.isEmpty())
            return std::max(r, rects.last().bottom() + 8);
    }
    // Also reached when there are no chips, where a single line for the empty state is enough.
    return std::max(r, chips->style.lineHeight + 12);
}

void QHPropertyRowView::layOut()
{
    const qreal w = width() - 12;
    const qreal s = style.pointSize();
    const qreal l = style.lineHeight;
    // Everything is centred on half the style's row height and not on the real height, so the
    // icon, name and buttons stay beside the first line when chips wrap.
    const qreal m = style.rowHeight / 2;
    const auto centred
        = [m](qreal x, qreal width, qreal height) { return QRectF(x, m - height / 2, width, height).toRect(); };
    icon->setGeometry(centred(6, s + 4, s + 4));
    const qreal n = std::min(std::max(w - 120, 80.0), nameColumn);
    const qreal nameX = 6 + (s + 4) + 8;
    // Keeps 10 free for the dot when there is an issue, its width of 6 plus the gap of 4. With n
    // 160 and a point size of 14 the name gets 126, or 116 with the dot.
    const qreal nameMax = std::max(n - (s + 4) - 16 - (issue ? 10 : 0), 0.0);
    const qreal nameHeight = nameLabel->sizeHint().height();
    const qreal nameWidth = std::min(nameMax, textWidth(style.font, key));
    nameLabel->setGeometry(centred(nameX, nameMax, nameHeight));
    warningDot->setGeometry(QRectF(nameX + nameWidth + 4, m - 3, 6, 6).toRect());
    // Sits at the right edge, in space valueWidth has already left out. In a row 412 wide with the
    // numbers given there, the value ends at 382 and this button starts at 386.
    removeButton->setGeometry(centred(width() - 6 - (s + 6), s + 6, s + 6));
    const qreal x0 = n + 6;
    const qreal v = valueWidth(w);
    const qreal x1 = x0 + v;
    if (hasOpenButton())
        openButton->setGeometry(centred(x1 + 2, s + 6, s + 6));
    qreal reserved = 0;
    qreal issueWidth = 0;
    // isHidden reports the label's own state, whereas isVisible would also be false while the row
    // itself is not yet on screen.
    if (!issueLabel->isHidden()) {
        issueWidth = std::ceil(issueLabel->sizeHint().width());
        // The message may claim at most 60 percent of the value's space. With v 200, a message 50
        // wide reserves 58, and one 200 wide reserves 120.
        if (issueWidth > 0)
            reserved = std::min(0.6 * v, issueWidth + 8);
    }
    qreal shown = 0;
    if (field) {
        fieldLabel->setGeometry(centred(x0, v - reserved, fieldLabel->sizeHint().height()));
        field->setGeometry(centred(x0, v - reserved, l + 6));
        // While typing, the message follows the typed text, or the placeholder when the field is
        // empty; otherwise it follows the label.
        if (isTyping)
            shown = textWidth(style.font, field->text().isEmpty() ? field->placeholderText() : field->text()) + 6;
        else
            shown = textWidth(style.font, fieldLabel->text());
    } else if (chips) {
        chips->setGeometry(QRectF(x0, 4, v, chips->heightForWidthF(v)).toRect());
        shown = textWidth(style.font, QStringLiteral("Empty"));
    } else if (textValue) {
        textValue->setGeometry(centred(x0, v, l + 4));
        shown = textWidth(style.font, QStringLiteral("Empty"));
    } else if (checkbox) {
        const QSize natural = checkbox->sizeHint();
        checkbox->setGeometry(centred(x0 - 2, natural.width(), natural.height()));
    } else if (stars) {
        stars->setGeometry(centred(x0, std::min(5.6 * l, v), l));
        shown = stars->width();
    }
    if (reserved > 0) {
        // The message comes 8 after the shown text but never past the reserved part. With v 200, a
        // message 50 wide and a text 300 wide, it starts at x0 + 142 + 8 and has exactly its 50
        // left.
        const qreal x = x0 + std::min(shown, v - reserved) + 8;
        issueLabel->setGeometry(
            centred(x, std::max(std::min(issueWidth, x1 - x), 0.0), issueLabel->sizeHint().height()));
    }
}

// Removing needs an editable row, but opening does not, so a locked link can still be followed.
void QHPropertyRowView::applyButtons()
{
    removeButton->setVisible(isHovered && canEdit());
    openButton->setVisible(isHovered && hasOpenButton());
}

void QHPropertyRowView::setHovered(bool hovered)
{
    isHovered = hovered;
    applyButtons();
    layOut();
    QWidget::update();
}

void QHPropertyRowView::resizeEvent(QResizeEvent *)
{
    layOut();
}

void QHPropertyRowView::paintEvent(QPaintEvent *)
{
    // The tint marks a row that is hovered or being typed in; at rest nothing is painted behind
    // the children.
    if (!isHovered && !isTyping)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    painter.fillPath(path, QHPropertiesBlockColors::faded(QHPropertiesBlockColors::bodyText(), 0.05));
}

void QHPropertyRowView::enterEvent(QEnterEvent *)
{
    setHovered(true);
}

void QHPropertyRowView::leaveEvent(QEvent *)
{
    setHovered(false);
}

// Presses on labels and free space end up here. The base class is not called, so the event stays
// accepted and is not passed on to the parent.
void QHPropertyRowView::mousePressEvent(QMouseEvent *)
{
    activate();
}

// ---- Editing ----

void QHPropertyRowView::activate()
{
    // Also protects the lines below: a row that can be edited has a definition, so it can be read
    // without a test.
    if (!canEdit())
        return;
    const Type type = definition()->type;
    if (type == Type::date || type == Type::dateTime)
        showCalendar();
    else if (isChipType(type))
        showPicker();
    else if (field && !isTyping) {
        // Shown before asking for focus, because a hidden widget can't take it at once. If the
        // focus change already reports the start of editing, the beginTyping call below returns
        // straight away.
        field->show();
        fieldLabel->hide();
        field->setFocus(Qt::OtherFocusReason);
        // Without a focus change (no active window) typing starts all the same.
        beginTyping();
    }
}

// May be called twice for one click, by the field and by activate; the first call wins, so the
// starting value is not recorded again.
void QHPropertyRowView::beginTyping()
{
    if (isTyping || !field)
        return;
    isTyping = true;
    // Used for cancelling, for recovering from text that can't be stored, and for telling whether
    // anything changed.
    valueAtTypingStart = value;
    field->show();
    fieldLabel->hide();
    field->setEditingAppearance(true);
    QWidget::update();
}

// Checks the text while it is typed and updates only the message; value and the commit wait for
// endTyping.
void QHPropertyRowView::checkTyping()
{
    if (!isTyping || !canEdit() || !field)
        return;
    const QString text = trimmedSpacesAndTabs(field->text());
    const std::optional<QString> stored = QHPropertyValueText::stored(text, definition()->type, QLocale());
    if (stored)
        setIssue(QHPropertyValueText::issue(*stored, *definition(), QLocale()));
    else
        setIssue(QStringLiteral("Not a number"));
}

// Closes the field and either commits the text or goes back to the starting value. Text that only
// gained blanks at the ends counts as unchanged, because they are trimmed before the comparison.
void QHPropertyRowView::endTyping()
{
    if (!isTyping || isReadOnly() || !field)
        return;
    // Cleared first, because hiding a focused field can report the end of editing again; that
    // second call then stops at the test above.
    isTyping = false;
    field->setEditingAppearance(false);
    field->hide();
    fieldLabel->show();
    QWidget::update();
    const QString text = trimmedSpacesAndTabs(field->text());
    const std::optional<QString> stored = QHPropertyValueText::stored(text, definition()->type, QLocale());
    if (stored) {
        refreshFieldLabel(*stored);
        if (*stored == valueAtTypingStart) {
            // Nothing is committed, but the field is filled again so that it drops blanks typed
            // around the value.
            field->configure(*stored, definition()->type, !locked, style);
        } else {
            // Set before the callback, so the row already holds the new value while the commit is
            // handled, and the issue check below uses it too.
            value = *stored;
            if (onCommit)
                onCommit(*stored);
        }
    } else {
        if (beep())
            beep()();
        // The text could not be converted, so field and label return to the starting value. The
        // check below then replaces the "Not a number" message with whatever applies to that
        // value.
        field->configure(valueAtTypingStart, definition()->type, !locked, style);
        refreshFieldLabel(valueAtTypingStart);
    }
    setIssue(QHPropertyValueText::issue(value, *definition(), QLocale()));
    if (onEditorClosed)
        onEditorClosed();
}

// Losing focus normally ends typing through the field's callback. The second test covers typing
// that started without focus, and it does nothing if the callback has already run.
void QHPropertyRowView::resignField()
{
    if (field && field->hasFocus())
        field->clearFocus();
    if (isTyping)
        endTyping();
}

// Each command ends typing first and then tells the owner, so a commit is made before the focus
// moves on. Returning true reports the command as handled.
bool QHPropertyRowView::fieldCommand(int command)
{
    using Command = QHPropertyInlineField::Command;
    switch (Command(command)) {
    case Command::newline:
        resignField();
        if (onFinishTyping)
            onFinishTyping();
        return true;
    case Command::tab:
    case Command::backtab:
        resignField();
        if (onTab)
            onTab(Command(command) == Command::backtab);
        return true;
    case Command::cancel:
        // Must come before the field closes, because endTyping reads its text. A starting value
        // that converts back to itself is then seen as unchanged and not committed.
        field->setText(valueAtTypingStart);
        resignField();
        if (onFinishTyping)
            onFinishTyping();
        return true;
    }
    return false;
}

void QHPropertyRowView::removeClicked()
{
    if (canEdit() && onRemove)
        onRemove();
}

// Builds the address for a value, or returns nothing when the type can't be opened or the result
// is not acceptable. It uses no row state, so it can be called with a value that is not shown.
std::optional<QUrl> QHPropertyRowView::openURL(QHPropertyType type, const QString &rawValue)
{
    const QString trimmed = trimmedSpacesAndTabs(rawValue);
    if (trimmed.isEmpty())
        return std::nullopt;
    QString text;
    if (type == Type::phone) {
        // Spaces inside a phone number are dropped, so "12 34" becomes "tel:1234".
        for (const QChar c : trimmed)
            if (!c.isSpace())
                text += c;
        text.prepend(QStringLiteral("tel:"));
    } else if (type == Type::email) {
        text = QStringLiteral("mailto:") + trimmed;
    } else if (type == Type::url) {
        text = trimmed.contains(QStringLiteral("://")) ? trimmed : QStringLiteral("https://") + trimmed;
    } else {
        return std::nullopt;
    }
    // Strict mode rejects malformed text, where Qt's tolerant mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Only the web, mail and telephone: a value from another device must not open a file or start
    // another program.
    static const QStringList allowed { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
        QStringLiteral("tel") };
    if (!allowed.contains(url.scheme().toLower()))
        return std::nullopt;
    if ((url.scheme() == u"http" || url.scheme() == u"https") && url.host().isEmpty())
        return std::nullopt;
    return url;
}

void QHPropertyRowView::openClicked()
{
    const std::optional<QHPropertyDefinition> defined = definition();
    if (!defined || value.isEmpty())
        return;
    if (const std::optional<QUrl> url = openURL(defined->type, value); url && opener())
        opener()(*url);
}

void QHPropertyRowView::checkboxClicked()
{
    // Qt has already switched the box when clicked arrives, so isChecked is the new state. The
    // texts are the ones update reads back.
    if (canEdit() && onCommit)
        onCommit(checkbox->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
}

// Choosing the current rating again clears it: 3 on "3" commits an empty value, unless the
// property is required, and 4 on "3" commits "4". Zero on a value that is not a number changes
// nothing.
void QHPropertyRowView::rate(int n)
{
    if (!onCommit)
        return;
    bool ok = false;
    const int current = value.toInt(&ok, 10);
    if (ok && current == n) {
        if (definition() && definition()->isRequired)
            return;
        if (n != 0)
            onCommit(QString());
        return;
    }
    if (!ok && n == 0)
        return;
    onCommit(n < 1 ? QString() : QString::number(n));
}

void QHPropertyRowView::showPicker()
{
    if (!canEdit() || !chips)
        return;
    if (definition()->type != Type::project) {
        presentPicker(definition()->options);
        return;
    }
    // The known projects come from the index, read off the main thread.
    qhOffMain(
        this, [] { return QHProjectRegistry::registered()->allKnownNames(); },
        [this](QStringList names) { presentPicker(names); });
}

// Tests the row again, because for projects this runs after a background read, during which the
// row may have been locked.
void QHPropertyRowView::presentPicker(const QStringList &options)
{
    if (!canEdit() || !chips)
        return;
    const QHPropertyDefinition defined = *definition();
    const bool isProject = defined.type == Type::project;
    const bool multiple = defined.type == Type::multiSelect;
    const QStringList selection = multiple ? QHMultiSelectValue::parse(value)
        : value.isEmpty()                  ? QStringList()
                                           : QStringList { value };
    QList<QHPropertyPickerController::Item> items;
    const auto item = [&](const QString &name, bool muted) {
        QHPropertyPickerController::Item entry;
        entry.id = name;
        entry.title = name;
        if (isProject)
            entry.symbol = QStringLiteral("folder");
        entry.asChip = !isProject;
        entry.isChecked = selection.contains(name);
        entry.isMuted = muted;
        items.append(entry);
    };
    for (const QString &option : options)
        item(option, false);
    // Chosen values that are no longer among the options are listed last and muted, so they can
    // still be seen and unchecked. With options A and B and the value C, the list is A, B and a
    // checked C.
    for (const QString &chosen : selection)
        if (!options.contains(chosen))
            item(chosen, true);
    const bool manager = !isProject && offersPropertyManager && offersPropertyManager();
    auto *picker = new QHPropertyPickerController(items, multiple,
        isProject ? QStringLiteral("Set the project") : QStringLiteral("Set ") + defined.name,
        isProject ? QStringLiteral("No projects yet.")
                  : QStringLiteral("No options yet. Add them in the Property Manager."),
        manager ? std::optional<QString>(QStringLiteral("Edit options in the Property Manager…")) : std::nullopt,
        style);
    if (isProject)
        picker->freeTextLabel = [](const QString &text) { return QStringLiteral("Use “%1”").arg(text); };
    // A multiple selection needs no such line, as each choice can be unchecked on its own.
    if (!multiple && !selection.isEmpty() && !defined.isRequired)
        picker->clearTitle = QStringLiteral("Clear");
    const QPointer<QHPropertyRowView> self(this);
    // Shared, because the picker stays open for a multiple selection and each pick builds on the
    // one before. Starting from A, picking B commits A and B, and then picking A commits B alone.
    auto chosen = std::make_shared<QStringList>(selection);
    const QString valueAtOpening = value;
    picker->onPick = [self, multiple, chosen, valueAtOpening](const QHPropertyPickerController::Item &picked) {
        if (!self)
            return;
        if (multiple) {
            if (const qsizetype at = chosen->indexOf(picked.id); at >= 0)
                chosen->removeAt(at);
            else
                chosen->append(picked.id);
            // serialize is given the value from when the picker opened on every pick, not the one
            // committed last.
            if (self->onCommit)
                self->onCommit(QHMultiSelectValue::serialize(*chosen, std::optional<QString>(valueAtOpening)));
            return;
        }
        if (self->onClosePopover)
            self->onClosePopover();
        // The row is tested again because closing the popover runs the owner's code, which may
        // delete it.
        if (self && self->onCommit)
            self->onCommit(picked.id);
    };
    picker->onFreeText = [self](const QString &text) {
        if (!self)
            return;
        if (self->onClosePopover)
            self->onClosePopover();
        if (self && self->onCommit)
            self->onCommit(text);
    };
    picker->onClear = [self] {
        if (!self)
            return;
        if (self->onClosePopover)
            self->onClosePopover();
        if (self && self->onCommit)
            self->onCommit(QString());
    };
    picker->onFooter = [self] {
        if (self && self->onOpenManager)
            self->onOpenManager();
    };
    // The picker has no parent, so whoever handles onPresent must take charge of it; with no
    // handler it is deleted here.
    if (onPresent)
        onPresent(picker, chips, chips->anchorRect().toAlignedRect());
    else
        delete picker;
}

void QHPropertyRowView::showCalendar()
{
    if (!canEdit() || !textValue)
        return;
    const bool withTime = definition()->type == Type::dateTime;
    auto *calendar = new QHPropertyCalendarController(QHPropertyValueText::parseDate(value, withTime), withTime);
    // A required date can be changed but not cleared.
    calendar->allowsClear = !definition()->isRequired;
    const QPointer<QHPropertyRowView> self(this);
    calendar->onChange = [self, withTime](std::optional<QDateTime> date) {
        if (!self)
            return;
        // No date means the user cleared it, which closes the popover before committing. A chosen
        // date is committed with the popover left open, so this callback can run several times.
        if (!date) {
            if (self->onClosePopover)
                self->onClosePopover();
            if (self && self->onCommit)
                self->onCommit(QString());
            return;
        }
        if (self->onCommit)
            self->onCommit(QHPropertyValueText::storedDate(*date, withTime));
    };
    if (onPresent)
        onPresent(calendar, textValue, textValue->anchorRect());
    else
        delete calendar;
}
