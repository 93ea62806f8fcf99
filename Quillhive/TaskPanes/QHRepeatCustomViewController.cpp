/*
 * Edits a repeat rule in a small form whose state is m_custom. A control's handler writes its part
 * into m_custom and then calls refresh(), which redraws the form from it; typing in the interval
 * field is the exception and updates only what leaves the typed text alone. Done turns m_custom
 * into a rule and Cancel gives none, both through onFinish, so a caller has to set that before
 * either can have an effect. showInPopover() does this wiring: the popover closes first, then the
 * rule is applied.
 */
#include "QHRepeatCustomViewController.h"

#include "Quillhive/Widgets/QHPopover.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Custom = QHTaskRepeat::Custom;

// These limits serve the stepper's range and the typed text alike. wholeNumber() also uses the
// values just outside them, 0 and 1000, to say "too small" and "too large".
constexpr int minimumInterval = 1;
constexpr int maximumInterval = 999;

// The number a text says when it is a whole base-10 number (an optional sign and digits).
std::optional<int> wholeNumber(const QString &text)
{
    // The pattern is stricter than toLongLong(), which ignores spaces around a number. Empty text
    // and a lone sign do not match either.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Text that passed the pattern can only fail here by overflowing, so the sign tells which side
    // it fell off: twenty nines give 1000, and the same with a minus gives 0.
    if (!ok)
        return text.startsWith(u'-') ? minimumInterval - 1 : maximumInterval + 1;
    // Clamping to 0..1000 makes the cast to int safe and still leaves a bad number recognisable:
    // 5000 becomes 1000, which intervalTextChanged() ignores and intervalEditingFinished() brings
    // down to 999.
    return int(std::clamp<qlonglong>(value, minimumInterval - 1, maximumInterval + 1));
}

// Lays widgets side by side, packed to the left by the final stretch. Adding them to the layout
// makes the new container their parent, whatever parent they were made with.
QWidget *row(QWidget *parent, const QList<QWidget *> &widgets, int spacing = 6)
{
    auto *container = new QWidget(parent);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return container;
}

QLabel *label(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

} // namespace

QHRepeatCustomViewController::QHRepeatCustomViewController(const QHTaskRepeat::Custom &custom,
    const std::optional<QDateTime> &planned, const std::optional<QDateTime> &due, QWidget *parent)
    : QWidget(parent)
    , m_custom(custom)
    , m_planned(planned)
    , m_due(due)
{
    // build() has to come first, because refresh() writes to the controls through pointers that
    // are null until then.
    build();
    refresh();
}

// Holds the popover weakly, since it may already be deleted when the handler runs. With no rule,
// or an empty apply, the handler only closes the popover.
QHRepeatCustomViewController::Finish QHRepeatCustomViewController::finishing(
    QHPopover *popover, std::function<void(const QHTaskRepeat &rule)> apply)
{
    QPointer<QHPopover> held(popover);
    return [held, apply = std::move(apply)](const std::optional<QHTaskRepeat> &rule) {
        if (held)
            held->close();
        if (rule && apply)
            apply(*rule);
    };
}

QHPopover *QHRepeatCustomViewController::showInPopover(const QHTaskRepeat::Custom &custom,
    const std::optional<QDateTime> &planned, const std::optional<QDateTime> &due, QWidget *owner, QWidget *anchor,
    std::function<void(const QHTaskRepeat &rule)> apply)
{
    auto *editor = new QHRepeatCustomViewController(custom, planned, due);
    auto *popover = new QHPopover(owner);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(editor);
    QPointer<QWidget> held(owner);
    // The owner gets a guard of its own: apply may reach into it, so a rule that comes back after
    // the owner is gone is dropped. finishing() guards only the popover.
    editor->onFinish = finishing(popover, [held, apply = std::move(apply)](const QHTaskRepeat &rule) {
        if (held)
            apply(rule);
    });
    // deleteLater() waits for the event loop, so a handler that has just closed the popover can
    // still run to its end.
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    return popover;
}

void QHRepeatCustomViewController::build()
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(10);
    setFixedWidth(330);

    auto *title = label(QStringLiteral("Repeat"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack->addWidget(title);

    intervalField = new QLineEdit(this);
    intervalField->setAlignment(Qt::AlignRight);
    intervalField->setFixedWidth(44);
    intervalField->setAccessibleName(QStringLiteral("How many"));
    // textEdited fires for the user's typing but not for setText(), so refresh() can rewrite the
    // field without coming back into this handler.
    connect(intervalField, &QLineEdit::textEdited, this, [this] { intervalTextChanged(); });
    connect(intervalField, &QLineEdit::editingFinished, this, [this] { intervalEditingFinished(); });
    intervalStepper = new QSpinBox(this);
    intervalStepper->setRange(minimumInterval, maximumInterval);
    intervalStepper->setSingleStep(1);
    intervalStepper->setWrapping(false);
    intervalStepper->setAccessibleName(QStringLiteral("How many"));
    // The field beside it shows the number; the stepper is its arrows.
    intervalStepper->setFixedWidth(intervalStepper->sizeHint().height());
    // Keeps the keyboard focus in the text field while the arrows are clicked.
    intervalStepper->setFocusPolicy(Qt::NoFocus);
    // valueChanged fires for setValue() in code too, so code that sets the stepper without wanting
    // a refresh() must block its signals first.
    connect(intervalStepper, &QSpinBox::valueChanged, this, [this] { stepperChanged(); });
    unitPopup = new QComboBox(this);
    unitPopup->setAccessibleName(QStringLiteral("Days, weeks, months or years"));
    // activated reports the user's choice only, unlike currentIndexChanged, so setting the index
    // in refresh() starts no handler. The other combo boxes are connected the same way.
    connect(unitPopup, &QComboBox::activated, this, [this] { unitChanged(); });
    stack->addWidget(row(this, { label(QStringLiteral("Every"), this), intervalField, intervalStepper, unitPopup }));

    auto *days = new QWidget(this);
    days->setAccessibleName(QStringLiteral("On these days"));
    auto *daysLayout = new QHBoxLayout(days);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    daysLayout->setSpacing(0);
    // Button i stands for weekday i + 1, counted as Qt does with Monday as 1. refresh() and
    // daysChanged() depend on this offset.
    for (int i = 0; i < 7; ++i) {
        auto *button = new QToolButton(days);
        button->setText(Custom::dayLetters()[i]);
        button->setToolTip(Custom::dayNames()[i]);
        button->setAccessibleName(Custom::dayNames()[i]);
        button->setCheckable(true);
        button->setFixedWidth(30);
        connect(button, &QToolButton::clicked, this, [this] { daysChanged(); });
        daysLayout->addWidget(button);
        dayButtons[size_t(i)] = button;
    }
    weekRow = row(this, { label(QStringLiteral("On"), this), days });
    stack->addWidget(weekRow);

    monthRows = new QWidget(this);
    auto *monthLayout = new QVBoxLayout(monthRows);
    monthLayout->setContentsMargins(0, 0, 0, 0);
    monthLayout->setSpacing(6);
    byDateRadio = new QRadioButton(QStringLiteral("On the"), monthRows);
    byWeekdayRadio = new QRadioButton(QStringLiteral("On the"), monthRows);
    // row() puts the two radio buttons into different containers, and Qt makes radio buttons
    // exclusive by themselves only among siblings. Without this group both could be on at once.
    auto *monthDays = new QButtonGroup(this);
    monthDays->addButton(byDateRadio);
    monthDays->addButton(byWeekdayRadio);
    connect(monthDays, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) { monthDayChanged(button); });
    datePopup = new QComboBox(monthRows);
    // The items keep the order of dateChoices(), because refresh() and dateChanged() turn a popup
    // index into a choice by position.
    for (const Custom::DateChoice &choice : Custom::dateChoices())
        datePopup->addItem(choice.title);
    datePopup->setAccessibleName(QStringLiteral("Date of the month"));
    connect(datePopup, &QComboBox::activated, this, [this] { dateChanged(); });
    ordinalPopup = new QComboBox(monthRows);
    ordinalPopup->addItems(Custom::ordinalTitles());
    ordinalPopup->setAccessibleName(QStringLiteral("Which one in the month"));
    connect(ordinalPopup, &QComboBox::activated, this, [this] { ordinalChanged(); });
    weekdayPopup = new QComboBox(monthRows);
    weekdayPopup->addItems(Custom::dayNames());
    weekdayPopup->setAccessibleName(QStringLiteral("Day of the week"));
    connect(weekdayPopup, &QComboBox::activated, this, [this] { ordinalChanged(); });
    monthLayout->addWidget(row(monthRows, { byDateRadio, datePopup }));
    monthLayout->addWidget(row(monthRows, { byWeekdayRadio, ordinalPopup, weekdayPopup }));
    stack->addWidget(monthRows);

    yearLabel = label(QString(), this);
    yearLabel->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(yearLabel);

    countRows = new QWidget(this);
    auto *countLayout = new QVBoxLayout(countRows);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->setSpacing(4);
    countLabel = label(QStringLiteral("Count from:"), countRows);
    // The wording is settled once, here: a due date wins over a planned one, and without a due
    // date the button speaks of the scheduled date.
    fromDateRadio = new QRadioButton(
        m_due ? QStringLiteral("The due date") : QStringLiteral("The scheduled date"), countRows);
    fromDoneRadio = new QRadioButton(QStringLiteral("The day it\u2019s done"), countRows);
    auto *counts = new QButtonGroup(this);
    counts->addButton(fromDateRadio);
    counts->addButton(fromDoneRadio);
    connect(counts, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) { countChanged(button); });
    countLayout->addWidget(countLabel);
    countLayout->addWidget(fromDateRadio);
    countLayout->addWidget(fromDoneRadio);
    stack->addWidget(countRows);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    stack->addWidget(separator);

    summaryLabel = label(QString(), this);
    summaryLabel->setWordWrap(true);
    QFont summaryFont = summaryLabel->font();
    summaryFont.setPointSizeF(13);
    summaryFont.setWeight(QFont::DemiBold);
    summaryLabel->setFont(summaryFont);
    // 298 is the fixed width of 330 less the two side margins of 16.
    summaryLabel->setMaximumWidth(298);
    stack->addWidget(summaryLabel);
    // The spacer is worked out against the layout's own spacing of 10: 4 - 10 = -6 here, and 14 -
    // 10 = 4 above the buttons.
    stack->addSpacing(4 - stack->spacing());
    nextLabel = label(QString(), this);
    nextLabel->setWordWrap(true);
    QFont nextFont = nextLabel->font();
    nextFont.setPointSizeF(12);
    nextLabel->setFont(nextFont);
    nextLabel->setForegroundRole(QPalette::PlaceholderText);
    nextLabel->setMaximumWidth(298);
    stack->addWidget(nextLabel);
    stack->addSpacing(14 - stack->spacing());

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    // With autoDefault off the buttons leave Return to keyPressEvent().
    cancel->setAutoDefault(false);
    done->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(done, &QPushButton::clicked, this, [this] { doneClicked(); });
    auto *buttons = new QWidget(this);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(6);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(cancel);
    buttonLayout->addWidget(done);
    stack->addWidget(buttons);
}

// Receives the keys that the focused child did not use. Return in the interval field first fires
// editingFinished, which clamps the number and redraws, and then arrives here as Done.
void QHRepeatCustomViewController::keyPressEvent(QKeyEvent *event)
{
    // The keys of the buttons: Escape cancels, Return is Done.
    if (event->key() == Qt::Key_Escape) {
        cancelClicked();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        doneClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Compares the titles on show with the ones wanted, so the popup is rebuilt only when the interval
// passes between 1 and another number. The first call finds an empty popup and fills it.
void QHRepeatCustomViewController::updateUnitTitles()
{
    const QStringList &titles = m_custom.interval == 1 ? Custom::unitTitles() : Custom::unitPluralTitles();
    QStringList shown;
    for (int i = 0; i < unitPopup->count(); ++i)
        shown.append(unitPopup->itemText(i));
    if (shown == titles)
        return;
    const QSignalBlocker blocker(unitPopup);
    unitPopup->clear();
    unitPopup->addItems(titles);
    // clear() lost the selection, so it is set again. The unit's enum value serves as the index,
    // which ties the order of the titles to that of the enum and of allUnits.
    unitPopup->setCurrentIndex(int(m_custom.unit));
}

void QHRepeatCustomViewController::updateCaptions()
{
    const QHCalendar calendar = QHCalendar::current();
    summaryLabel->setText(m_custom.summary(calendar));
    nextLabel->setText(m_custom.nextCaption(m_planned, m_due, calendar));
}

// Safe to call after any change to m_custom, as it reads the rule and never writes to it. Only the
// signals that also fire for changes made in code need blocking.
void QHRepeatCustomViewController::refresh()
{
    const QHCalendar calendar = QHCalendar::current();
    // Setting a control here must not run its handler.
    const QSignalBlocker stepperBlocker(intervalStepper);
    // Replaces whatever the field holds, so "007" turns into 7. That is why it must not run in the
    // middle of typing.
    intervalField->setText(QString::number(m_custom.interval));
    intervalStepper->setValue(m_custom.interval);

    updateUnitTitles();
    {
        const QSignalBlocker blocker(unitPopup);
        unitPopup->setCurrentIndex(int(m_custom.unit));
    }

    // The stored countsFromDone takes effect only while the rule offers it, and it is not cleared
    // otherwise, so the choice returns when the offer does. While it is in effect the weekday,
    // month and year parts are hidden.
    const bool offers = m_custom.offersCountFromDone(calendar);
    const bool fromDone = offers && m_custom.countsFromDone;
    using Unit = QHTaskRepeat::Unit;

    weekRow->setVisible(m_custom.unit == Unit::week && !fromDone);
    // An empty set is shown as the anchor's weekday without being stored. With a Wednesday anchor
    // button 2 is checked; clicking Friday then makes daysChanged() store both, {3, 5}.
    const std::set<int> shownDays
        = m_custom.weekdays.empty() ? std::set<int> { calendar.day(m_custom.anchor).dayOfWeek() } : m_custom.weekdays;
    for (int i = 0; i < 7; ++i)
        dayButtons[size_t(i)]->setChecked(shownDays.count(i + 1) > 0);

    monthRows->setVisible(m_custom.unit == Unit::month && !fromDone);
    byDateRadio->setChecked(m_custom.monthDay == Custom::MonthDay::date);
    byWeekdayRadio->setChecked(m_custom.monthDay == Custom::MonthDay::weekday);
    // A date that is not among the choices is shown as the first one, while m_custom.date keeps
    // its value until the user picks another.
    int dateIndex = 0;
    for (int i = 0; i < Custom::dateChoices().size(); ++i) {
        if (Custom::dateChoices()[i].value == m_custom.date) {
            dateIndex = i;
            break;
        }
    }
    datePopup->setCurrentIndex(dateIndex);
    // Ordinals and weekdays count from 1 and popup rows from 0, so ordinal 5 selects row 4. A
    // value out of range is shown as the nearest end and is not corrected in m_custom.
    ordinalPopup->setCurrentIndex(std::clamp(m_custom.ordinal, 1, 5) - 1);
    weekdayPopup->setCurrentIndex(std::clamp(m_custom.ordinalWeekday, 1, 7) - 1);
    datePopup->setEnabled(m_custom.monthDay == Custom::MonthDay::date);
    ordinalPopup->setEnabled(m_custom.monthDay == Custom::MonthDay::weekday);
    weekdayPopup->setEnabled(m_custom.monthDay == Custom::MonthDay::weekday);

    yearLabel->setVisible(m_custom.unit == Unit::year && !fromDone);
    yearLabel->setText(m_custom.yearDayCaption(calendar));

    countRows->setVisible(offers);
    fromDateRadio->setChecked(!fromDone);
    fromDoneRadio->setChecked(fromDone);

    updateCaptions();
}

// Runs for the user's clicks on the arrows; refresh() then carries the new number into the text
// field.
void QHRepeatCustomViewController::stepperChanged()
{
    m_custom.interval = std::clamp(intervalStepper->value(), minimumInterval, maximumInterval);
    refresh();
}

// Leaves out refresh() because that would rewrite the text under the cursor. While the field is
// empty or says 0 or 1000, the rule keeps its last good interval and the field keeps what was
// typed.
void QHRepeatCustomViewController::intervalTextChanged()
{
    const std::optional<int> typed = wholeNumber(intervalField->text());
    if (!typed || *typed < minimumInterval || *typed > maximumInterval)
        return;
    m_custom.interval = *typed;
    {
        // Unblocked, this would run stepperChanged() and its refresh(), turning a half-typed "05"
        // into "5".
        const QSignalBlocker blocker(intervalStepper);
        intervalStepper->setValue(*typed);
    }
    updateUnitTitles();
    updateCaptions();
}

// Settles what typing left open: 0 becomes 1 and 5000 becomes 999. For empty text or letters the
// interval stays as it was, and refresh() puts it back into the field.
void QHRepeatCustomViewController::intervalEditingFinished()
{
    if (const std::optional<int> typed = wholeNumber(intervalField->text()))
        m_custom.interval = std::clamp(*typed, minimumInterval, maximumInterval);
    refresh();
}

void QHRepeatCustomViewController::unitChanged()
{
    const int index = unitPopup->currentIndex();
    // An index outside allUnits, such as the -1 of a popup with no selection, falls back to weeks.
    m_custom.unit = index >= 0 && index < int(QHTaskRepeat::allUnits.size()) ? QHTaskRepeat::allUnits[size_t(index)]
                                                                             : QHTaskRepeat::Unit::week;
    refresh();
}

// Reads all seven buttons afresh, so the order of clicks does not matter. Switching off the last
// day leaves an empty set, and refresh() then checks the anchor's day again.
void QHRepeatCustomViewController::daysChanged()
{
    m_custom.weekdays.clear();
    for (int i = 0; i < 7; ++i) {
        if (dayButtons[size_t(i)]->isChecked())
            m_custom.weekdays.insert(i + 1);
    }
    refresh();
}

void QHRepeatCustomViewController::monthDayChanged(QAbstractButton *sender)
{
    m_custom.monthDay = sender == byWeekdayRadio ? Custom::MonthDay::weekday : Custom::MonthDay::date;
    refresh();
}

void QHRepeatCustomViewController::dateChanged()
{
    const int index = datePopup->currentIndex();
    if (index >= 0 && index < Custom::dateChoices().size())
        m_custom.date = Custom::dateChoices()[index].value;
    refresh();
}

// Serves both popups and reads both each time, since ordinal and weekday together name one day,
// such as the second Tuesday.
void QHRepeatCustomViewController::ordinalChanged()
{
    m_custom.ordinal = ordinalPopup->currentIndex() + 1;
    m_custom.ordinalWeekday = weekdayPopup->currentIndex() + 1;
    refresh();
}

void QHRepeatCustomViewController::countChanged(QAbstractButton *sender)
{
    m_custom.countsFromDone = sender == fromDoneRadio;
    refresh();
}

void QHRepeatCustomViewController::cancelClicked()
{
    if (onFinish)
        onFinish(std::nullopt);
}

// Needs no refresh(), as the form is finished with. Text that is not a number leaves the last good
// interval in the rule.
void QHRepeatCustomViewController::doneClicked()
{
    // A number still being typed counts: the field's text is read again here.
    if (const std::optional<int> typed = wholeNumber(intervalField->text()))
        m_custom.interval = std::clamp(*typed, minimumInterval, maximumInterval);
    if (onFinish)
        onFinish(m_custom.rule(QHCalendar::current()));
}
