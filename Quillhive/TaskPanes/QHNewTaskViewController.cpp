/*
 * A form that collects a new task and writes it into a note. The text fields and the chips' menus
 * write into the shared fields value; refreshChips() then derives the look of the chips and the
 * default caption from it, so the buttons hold no state of their own. add() takes a snapshot and
 * sends it to today's daily note or to the chosen destination, and finishAdd() ends the attempt by
 * closing, clearing or showing the problem. The writes report through callbacks that may outlive
 * the sheet, so they hold weak pointers to it. The project picker is one panel shared by all
 * sheets, owned for the moment by the sheet set as its delegate.
 */
#include "QHNewTaskViewController.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/Tasks/QHTaskCommentStamp.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskPanes/QHRepeatChoice.h"
#include "Quillhive/TaskPanes/QHRepeatCustomViewController.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Outcome = QHTaskQuickAdd::Outcome;
using Choice = QHTaskMovePanel::Choice;
using Tone = QHTaskCardStyle::Tone;

// refreshChips() takes this caption for a task with no scheduled day, due day or project, and the
// next one otherwise.
const QString inboxCaption = QStringLiteral("Into: Inbox, at the end of today's daily note");
const QString dailyCaption = QStringLiteral("Into: the end of today's daily note");

// Start of the day that lies offset days from today: 0 is today, 1 tomorrow. Days are added to the
// date, not as 24 hours to a moment, so a change of the clocks doesn't shift the result.
QDateTime day(int offset)
{
    const QHCalendar calendar = QHCalendar::current();
    return calendar.startOfDay(calendar.day(QDateTime::currentDateTimeUtc()).addDays(offset));
}

// Two moments on one calendar day match whatever their times; a missing date matches nothing.
bool sameDay(const std::optional<QDateTime> &a, const QDateTime &b)
{
    const QHCalendar calendar = QHCalendar::current();
    return a && calendar.day(*a) == calendar.day(b);
}

// A symbol that yields no image gives an empty icon, and the chip shows its text alone. Without a
// tone the icon takes the secondary label color.
QIcon chipIcon(const QString &symbol, const std::optional<Tone> &tone, qreal ratio)
{
    const QPixmap mask = QHSymbolImage::templateImage(symbol, 11, ratio);
    if (mask.isNull())
        return {};
    const QColor color
        = tone ? QHTaskCardStyle::toneTextColor(*tone, QHTaskCardStyle::isDark()) : QHEditorColors::secondaryLabel();
    return QIcon(QHSymbolImage::tinted(mask, color));
}

// A text field with a fixed height for the given number of lines. With a line spacing of 17.2, 3
// lines, a document margin of 4 and a frame of 1, it is 52 + 8 + 8 + 2 = 70 pixels. Longer text
// scrolls without a scroll bar.
QPlainTextEdit *textField(const QString &placeholder, qreal points, int lines, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setPlaceholderText(placeholder);
    QFont font = field->font();
    font.setPointSizeF(points);
    field->setFont(font);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control instead of typing a tab into the task.
    field->setTabChangesFocus(true);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setFixedHeight(int(std::ceil(lines * QFontMetricsF(font).lineSpacing())) + 8
        + 2 * int(field->document()->documentMargin()) + 2 * field->frameWidth());
    return field;
}

// The connection is bound to context: once that object is destroyed, the action no longer runs and
// can't reach it through a captured pointer.
QAction *addItem(QMenu *menu, const QString &title, QObject *context, std::function<void()> run)
{
    QAction *item = menu->addAction(title);
    QObject::connect(item, &QAction::triggered, context, [run = std::move(run)] { run(); });
    return item;
}

} // namespace

// ---- Chips ----

void QHNewTaskChipsView::setChips(const QList<QWidget *> &chips)
{
    // The former chips are released, not deleted, so whoever made them has to dispose of them. A
    // chip present in both lists is simply taken in again below.
    for (QWidget *chip : std::as_const(m_chips))
        chip->setParent(nullptr);
    m_chips = chips;
    for (QWidget *chip : chips) {
        chip->setParent(this);
        // Changing a widget's parent hides it, so it must be shown again.
        chip->show();
    }
    place();
}

// To be called after a chip's text changes. The layout is told that the height may differ, and the
// chips are moved at once for the present width, since a resize event comes only if the size
// changes.
void QHNewTaskChipsView::place()
{
    updateGeometry();
    flow(width(), true);
}

// Measures and places with the same steps, so the reported height fits the rows really laid out.
// With a spacing of 6 and a width of 200, chips 90, 100 and 80 wide go as follows: the second
// starts at 96 and ends at 196, the third would start at 202 and opens a new row.
int QHNewTaskChipsView::flow(int width, bool place) const
{
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (QWidget *chip : m_chips) {
        const QSize size = chip->sizeHint();
        // A chip at the start of a row stays there even if it is wider than the view; without the
        // test for x it would leave an empty row above it.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + rowSpacing;
            x = 0;
            rowHeight = 0;
        }
        if (place)
            chip->setGeometry(QRect(QPoint(x, y), size));
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    // Row spacing is added on wrapping, so none is left below the last row.
    return m_chips.isEmpty() ? 0 : y + rowHeight;
}

int QHNewTaskChipsView::heightForWidth(int width) const
{
    return flow(width, false);
}

QSize QHNewTaskChipsView::sizeHint() const
{
    // Without a width yet, 400 serves as an estimate; the layout later asks heightForWidth() with
    // the real one.
    const int width = this->width() > 0 ? this->width() : 400;
    return { width, flow(width, false) };
}

// A minimum width of 0 lets the view be made narrower than its chips in one row, which then wrap.
QSize QHNewTaskChipsView::minimumSizeHint() const
{
    return { 0, flow(width() > 0 ? width() : 400, false) };
}

void QHNewTaskChipsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    flow(width(), true);
}

// ---- The sheet ----

QHNewTaskViewController::QHNewTaskViewController(bool plannedToday, QWidget *parent)
    : QWidget(parent)
{
    if (plannedToday)
        fields.planned = day(0);
    // The widgets have to exist before the two calls below read and change them. The planned day
    // is set earlier, so the first refresh already shows it.
    build();
    refreshChips();
    updateAddButton();
}

QHNewTaskViewController::~QHNewTaskViewController()
{
    // The picker outlives the sheet, and another sheet may have taken it over since, so it is
    // dismissed only while it still belongs to this one. The delegate is cleared first, so that
    // dismissing can't call back into a sheet being destroyed.
    QHProjectPickerPanel &picker = projectPicker();
    if (picker.pickerDelegate == this) {
        picker.pickerDelegate = nullptr;
        picker.dismiss();
    }
    closeDatePopover();
}

// Code that knows only QHTaskWindows can open a sheet through this maker. The sheet comes without
// a parent, so its receiver has to take charge of it.
void QHNewTaskViewController::registerMaker()
{
    QHTaskWindows::setNewTaskSheetMaker(
        [](bool scheduledToday) -> QWidget * { return new QHNewTaskViewController(scheduledToday); });
}

QHProjectPickerPanel &QHNewTaskViewController::projectPicker()
{
    // Made on first use and never deleted, so no widget is destroyed among the static objects at
    // exit, when the application object may be gone.
    static QHProjectPickerPanel *picker = new QHProjectPickerPanel;
    return *picker;
}

// Creates the controls and their connections. The text handlers use problemLabel and addButton,
// which are made further down, so no text may be set in the fields until this has finished.
void QHNewTaskViewController::build()
{
    setMinimumWidth(440);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("New Task"), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(14);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack->addWidget(title);

    wordsField = textField(QStringLiteral("New task"), 14, 3, this);
    // The filter sees Return, Escape and the picker's keys before the text field acts on them.
    wordsField->installEventFilter(this);
    connect(wordsField, &QPlainTextEdit::textChanged, this, [this] {
        fields.words = wordsField->toPlainText();
        problemLabel->hide();
        updateAddButton();
    });
    stack->addWidget(wordsField);

    // The buttons start without a parent; setChips() below adopts them.
    const auto chip = [this](const QString &accessibleName, bool toggle, void (QHNewTaskViewController::*action)()) {
        auto *button = new QToolButton;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Qt flips a checkable button on a click before the action runs. refreshChips() then sets
        // it from the fields, which decide.
        button->setCheckable(toggle);
        button->setAccessibleName(accessibleName);
        QFont font = button->font();
        font.setPointSizeF(12);
        button->setFont(font);
        connect(button, &QToolButton::clicked, this, action);
        return button;
    };
    todayButton = chip(QStringLiteral("Scheduled for today"), true, &QHNewTaskViewController::todayClicked);
    tomorrowButton = chip(QStringLiteral("Scheduled for tomorrow"), true, &QHNewTaskViewController::tomorrowClicked);
    planButton = chip(QStringLiteral("Scheduled date"), false, &QHNewTaskViewController::planClicked);
    dueButton = chip(QStringLiteral("Due date"), false, &QHNewTaskViewController::dueClicked);
    priorityButton = chip(QStringLiteral("Priority"), false, &QHNewTaskViewController::priorityClicked);
    projectButton = chip(QStringLiteral("Project"), false, &QHNewTaskViewController::projectClicked);
    chips = new QHNewTaskChipsView(this);
    chips->setChips({ todayButton, tomorrowButton, planButton, dueButton, priorityButton, projectButton });
    stack->addWidget(chips);

    commentsField = textField(QStringLiteral("Add a comment\u2026"), 13, 2, this);
    commentsField->installEventFilter(this);
    connect(commentsField, &QPlainTextEdit::textChanged, this, [this] {
        // Here an emptied comment is stored as an empty text; add() turns a blank one into none.
        fields.comment = commentsField->toPlainText();
        problemLabel->hide();
        updateAddButton();
    });
    stampButton = new QToolButton(this);
    stampButton->setIcon(chipIcon(QStringLiteral("calendar.badge.clock"), std::nullopt, devicePixelRatioF()));
    stampButton->setAccessibleName(QStringLiteral("Add the date and time to a comment"));
    stampButton->setToolTip(QStringLiteral("Add the date and time to a comment (right-click to choose a day)"));
    stampButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(stampButton, &QToolButton::clicked, this, &QHNewTaskViewController::stampNowClicked);
    connect(stampButton, &QToolButton::customContextMenuRequested, this, [this](const QPoint &at) {
        auto *menu = new QMenu;
        addItem(menu, QStringLiteral("Date and Time Now"), this, [this] { stampNowClicked(); });
        addItem(menu, QStringLiteral("Choose a Date\u2026"), this, [this] { stampChooseDayClicked(); });
        // The window flags are passed along because setParent() alone would clear them and turn
        // the popup into a plain child widget.
        menu->setParent(this, menu->windowFlags());
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        chipMenu = menu;
        menu->popup(stampButton->mapToGlobal(at));
    });
    auto *commentsRow = new QHBoxLayout;
    commentsRow->setSpacing(8);
    commentsRow->addWidget(commentsField, 1, Qt::AlignTop);
    commentsRow->addWidget(stampButton, 0, Qt::AlignTop);
    stack->addLayout(commentsRow);

    problemLabel = new QLabel(this);
    problemLabel->setWordWrap(true);
    QFont problemFont = problemLabel->font();
    problemFont.setPointSizeF(11.5);
    problemLabel->setFont(problemFont);
    problemLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QHEditorColors::systemRed().name(QColor::HexArgb)));
    problemLabel->hide();
    stack->addWidget(problemLabel);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    intoButton = new QToolButton(this);
    intoButton->setAutoRaise(true);
    intoButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Right to left puts the icon behind the caption instead of in front of it.
    intoButton->setLayoutDirection(Qt::RightToLeft);
    intoButton->setIcon(QIcon(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(QStringLiteral("chevron.up.chevron.down"), 9, devicePixelRatioF()),
        QHEditorColors::secondaryLabel())));
    intoButton->setToolTip(QStringLiteral("Choose the note this task goes into"));
    // With the width hint ignored, a long note title can't widen the window. The button takes the
    // room left over, and each resize cuts the caption anew in eventFilter().
    intoButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont intoFont = intoButton->font();
    intoFont.setPointSizeF(11.5);
    intoButton->setFont(intoFont);
    QPalette intoPalette = intoButton->palette();
    intoPalette.setColor(QPalette::ButtonText, QHEditorColors::secondaryLabel());
    intoButton->setPalette(intoPalette);
    connect(intoButton, &QToolButton::clicked, this, &QHNewTaskViewController::intoClicked);
    intoButton->installEventFilter(this);
    intoClearButton = new QToolButton(this);
    intoClearButton->setAutoRaise(true);
    intoClearButton->setText(QStringLiteral("\u2715"));
    intoClearButton->setAccessibleName(QStringLiteral("Back to today's daily note"));
    intoClearButton->setToolTip(QStringLiteral("Back to today's daily note"));
    intoClearButton->hide();
    connect(intoClearButton, &QToolButton::clicked, this, &QHNewTaskViewController::intoClearClicked);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // Otherwise, inside a dialog, a focused Cancel could take over the role of default button and
    // Return would cancel.
    cancelButton->setAutoDefault(false);
    connect(cancelButton, &QPushButton::clicked, this, &QHNewTaskViewController::cancelClicked);
    addButton = new QPushButton(QStringLiteral("Add"), this);
    addButton->setDefault(true);
    addButton->setToolTip(QStringLiteral("Add (Return) \u00B7 Add and keep open (Ctrl+Return)"));
    connect(addButton, &QPushButton::clicked, this, &QHNewTaskViewController::addClicked);
    bottom->addWidget(intoButton, 1);
    bottom->addWidget(intoClearButton);
    bottom->addWidget(cancelButton);
    bottom->addWidget(addButton);
    stack->addLayout(bottom);
}

void QHNewTaskViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    wordsField->setFocus();
}

bool QHNewTaskViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed: after the caption is fitted, the button still handles its own
    // resize.
    if (watched == intoButton && event->type() == QEvent::Resize)
        elideIntoCaption();
    if (event->type() != QEvent::KeyPress || (watched != wordsField && watched != commentsField))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QHProjectPickerPanel &picker = projectPicker();
    // While the picker belongs to this sheet it gets the keys first. What it takes, such as a key
    // meant for its list, must not also add the task or close the sheet.
    if (picker.pickerDelegate == this && picker.handleKey(key))
        return true;
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the numeric keypad carries an extra modifier; with it removed, Ctrl+Enter there
    // works like Ctrl+Return.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (isReturn && modifiers == Qt::ControlModifier) {
        add(true);
        return true;
    }
    // In the comment field a plain Return gets past this test and starts a new line, so adding
    // from there takes Ctrl+Return.
    if (isReturn && watched == wordsField) {
        add(false);
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        cancelClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Chips ----

QDateTime QHNewTaskViewController::repeatAnchor() const
{
    // The day a repeat counts from: the due day, else the scheduled day, else today. With a task
    // scheduled for the 18th and due on the 20th, it is the 20th.
    const QHCalendar calendar = QHCalendar::current();
    if (fields.due)
        return calendar.startOfDay(*fields.due);
    if (fields.planned)
        return calendar.startOfDay(*fields.planned);
    return calendar.startOfDay(QDateTime::currentDateTimeUtc());
}

// Compares calendar days, so a later time on the due day itself is not after it. Without a due
// date nothing is.
bool QHNewTaskViewController::isAfterDue(const QDateTime &when) const
{
    const QHCalendar calendar = QHCalendar::current();
    return fields.due && calendar.day(when) > calendar.day(*fields.due);
}

// Brings the chips, the window height and the default caption in line with the fields. Code that
// changes a scheduled day, due day, repeat, priority or project has to end here. Setting the
// checked state sends no click, so refreshing doesn't start the actions again.
void QHNewTaskViewController::refreshChips()
{
    const qreal ratio = devicePixelRatioF();
    const QDateTime today = day(0);
    const QDateTime tomorrow = day(1);
    const bool isToday = sameDay(fields.planned, today);
    const bool isTomorrow = sameDay(fields.planned, tomorrow);
    const auto accessibleValue = [](QToolButton *chip) {
        chip->setAccessibleDescription(chip->isChecked() ? QStringLiteral("On") : chip->text());
    };

    todayButton->setText(QStringLiteral("Today"));
    todayButton->setIcon(chipIcon(QStringLiteral("star"), Tone::yellow, ratio));
    todayButton->setChecked(isToday);

    tomorrowButton->setText(QStringLiteral("Tomorrow"));
    // A task can't be scheduled past its due day: when it is due today or earlier, the chip is
    // gray and disabled.
    const bool blocked = isAfterDue(tomorrow);
    tomorrowButton->setIcon(
        chipIcon(QStringLiteral("sunrise"), blocked ? std::nullopt : std::optional(Tone::blue), ratio));
    tomorrowButton->setEnabled(!blocked);
    tomorrowButton->setChecked(isTomorrow);

    // When the Today or Tomorrow chip already shows the scheduled day, this chip leaves it out and
    // has room for the repeat alone.
    const std::optional<QDateTime> shownPlanned = isToday || isTomorrow ? std::nullopt : fields.planned;
    std::optional<QString> phrase;
    if (fields.repeatRule)
        phrase = fields.repeatRule->chipPhrase(repeatAnchor(), fields.due.has_value(), QHCalendar::current());
    // Scheduled for today with the phrase "every week", the chip reads "Every week". For a later
    // day it reads "Scheduled", the day, then ", every week". With neither it invites a choice.
    if (!shownPlanned)
        planButton->setText(phrase && !phrase->isEmpty() ? phrase->left(1).toUpper() + phrase->mid(1)
                                                         : QStringLiteral("Schedule\u2026"));
    else
        planButton->setText(QStringLiteral("Scheduled ") + QHTaskCardText::day(*shownPlanned)
            + (phrase ? QStringLiteral(", ") + *phrase : QString()));
    planButton->setIcon(chipIcon(
        fields.repeatRule ? QStringLiteral("repeat") : QStringLiteral("calendar.badge.clock"), Tone::blue, ratio));

    dueButton->setText(
        fields.due ? QStringLiteral("Due ") + QHTaskCardText::day(*fields.due) : QStringLiteral("Due\u2026"));
    dueButton->setIcon(chipIcon(QStringLiteral("flag"), Tone::red, ratio));

    static const QStringList priorityTitles { QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"),
        QStringLiteral("High") };
    // The clamped value keeps the index within the four titles, so a priority of 5 reads "High".
    const int priority = std::clamp(fields.priority, 0, 3);
    priorityButton->setText(fields.priority < 1 ? QStringLiteral("Priority") : priorityTitles[priority]);
    QPalette palette = priorityButton->palette();
    // When a priority has no color, the sheet's own text color is set explicitly. Taking the
    // chip's present color instead would keep the one from the priority before.
    palette.setColor(QPalette::ButtonText,
        QHTaskCardStyle::priorityColor(priority, QHTaskCardStyle::isDark())
            .value_or(this->palette().color(QPalette::ButtonText)));
    priorityButton->setPalette(palette);
    priorityButton->setIcon(chipIcon(QStringLiteral("exclamationmark.circle"), std::nullopt, ratio));

    projectButton->setText(fields.project && !fields.project->isEmpty() ? *fields.project : QStringLiteral("Project"));
    projectButton->setIcon(chipIcon(QStringLiteral("folder"), std::nullopt, ratio));

    for (QToolButton *chip : { todayButton, tomorrowButton, planButton, dueButton, priorityButton, projectButton })
        accessibleValue(chip);
    // The new texts may have changed the chips' widths. They are flowed again first, as the
    // window's height depends on the number of rows.
    chips->place();
    fitWindow();

    // An empty project name counts as no project, as it does on the project chip.
    const bool plain = !fields.planned && !fields.due && !(fields.project && !fields.project->isEmpty());
    m_defaultCaption = plain ? inboxCaption : dailyCaption;
    updateIntoButton();
}

// Gives the window the height its layout wants at the present width, so that added rows of chips
// aren't squeezed and removed ones leave no gap. While the sheet is being built its window is not
// visible, and nothing happens.
void QHNewTaskViewController::fitWindow()
{
    QWidget *host = window();
    if (!host || !host->layout() || !host->isVisible())
        return;
    const int wanted = host->layout()->totalHeightForWidth(host->width());
    // A result of 0 or less means the layout has no height to offer for this width and is ignored.
    if (wanted > 0 && wanted != host->height())
        host->resize(host->width(), wanted);
}

QString QHNewTaskViewController::intoCaption() const
{
    if (!destination)
        return m_defaultCaption;
    // Tested first because a note still to be made has only its name; the note and place of the
    // choice are read further down.
    if (destination->kind == Choice::Kind::newNote)
        return QStringLiteral("Into: a new note, ") + destination->name;
    if (destination->place.kind == QHTaskMovePlace::Kind::section)
        return QStringLiteral("Into: ") + destination->note.title + QStringLiteral(" \u203A ")
            + destination->place.title;
    return QStringLiteral("Into: the end of ") + destination->note.title;
}

void QHNewTaskViewController::updateIntoButton()
{
    // The whole caption is kept and given to screen readers. The button shows a shortened copy, so
    // a wider window can bring back the cut part.
    m_intoCaption = intoCaption();
    intoButton->setAccessibleName(m_intoCaption);
    elideIntoCaption();
    intoClearButton->setVisible(destination.has_value());
}

void QHNewTaskViewController::elideIntoCaption()
{
    // The caption is cut at its tail to the room the bottom row leaves it, its icon after it.
    const int room = intoButton->width() - intoButton->iconSize().width() - 2 * intoButton->fontMetrics().averageCharWidth() - 8;
    // For a button 300 wide with a 16 pixel icon and characters 6 wide on average, the room is 300
    // - 16 - 12 - 8 = 264. On a very narrow button the room would be negative and is taken as 0.
    intoButton->setText(intoButton->fontMetrics().elidedText(m_intoCaption, Qt::ElideRight, std::max(room, 0)));
}

void QHNewTaskViewController::updateAddButton()
{
    // Words made up of spaces and line breaks count as none, and the button stays off while a
    // write is under way.
    addButton->setEnabled(!QHUnicode::trimmedWhitespaceAndNewlines(wordsField->toPlainText()).isEmpty() && !adding);
}

// Choosing the day already set takes it away, and the repeat goes with it, since a repeat is kept
// only together with a scheduled day. Another day replaces the old one and keeps the repeat.
void QHNewTaskViewController::toggleDay(int offset)
{
    const QDateTime chosen = day(offset);
    if (sameDay(fields.planned, chosen))
        fields.planned.reset();
    else
        fields.planned = chosen;
    if (!fields.planned)
        fields.repeatRule.reset();
    refreshChips();
}

void QHNewTaskViewController::applyRepeat(const std::optional<QHTaskRepeat> &rule)
{
    // A repeat needs a scheduled day, so a missing one is filled in with the anchor: the due day,
    // or today without one. Removing the rule leaves the day as it is.
    if (rule && !fields.planned)
        fields.planned = repeatAnchor();
    fields.repeatRule = rule;
    refreshChips();
}

void QHNewTaskViewController::setDue(const std::optional<QDateTime> &when)
{
    fields.due = when;
    // Keeps the scheduled day from falling after the due day. Scheduled for the 12th and now due
    // on the 10th, the task moves to the 10th; an earlier scheduled day stays.
    if (when && fields.planned) {
        const QHCalendar calendar = QHCalendar::current();
        if (calendar.day(*fields.planned) > calendar.day(*when))
            fields.planned = calendar.startOfDay(*when);
    }
    refreshChips();
}

void QHNewTaskViewController::popUp(QMenu *menu, QToolButton *chip)
{
    // Held by the sheet, so that its window counts a click in it as its own.
    menu->setParent(this, menu->windowFlags());
    // Deletion waits for the event loop because a menu hides before its chosen action is
    // triggered; deleting it right away would lose the action.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    chipMenu = menu;
    menu->popup(chip->mapToGlobal(QPoint(0, chip->height() + 4)));
}

void QHNewTaskViewController::planClicked()
{
    auto *menu = new QMenu;
    // A disabled entry that shows the due day, the limit for the dates that can be chosen below.
    if (fields.due)
        menu->addAction(QHTaskScheduling::dueCaption(*fields.due))->setEnabled(false);
    addItem(menu, QStringLiteral("Choose Date\u2026"), this, [this] { chooseDay(true); });
    // These callbacks are not tied to a context object as in addItem(), so they check for
    // themselves that the sheet still exists.
    QPointer<QHNewTaskViewController> self(this);
    QMenu *repeat = QHRepeatChoice::menu(
        fields.repeatRule, repeatAnchor(),
        [self](QAction *item) {
            if (self)
                self->repeatChosen(item);
        },
        [self](QAction *) {
            if (self)
                self->customRepeat();
        });
    // QMenu::addMenu() doesn't take ownership; as a child, the submenu is deleted along with the
    // menu.
    repeat->setParent(menu, repeat->windowFlags());
    menu->addMenu(repeat);
    if (fields.planned) {
        menu->addSeparator();
        addItem(menu, QStringLiteral("No Scheduled Date"), this, [this] { clearPlanned(); });
    }
    popUp(menu, planButton);
}

void QHNewTaskViewController::dueClicked()
{
    auto *menu = new QMenu;
    const std::pair<QString, int> offsets[]
        = { { QStringLiteral("Today"), 0 }, { QStringLiteral("Tomorrow"), 1 }, { QStringLiteral("Next Week"), 7 } };
    for (const auto &[title, offset] : offsets) {
        // The day is worked out when the entry is chosen, so a menu left open past midnight still
        // counts from the current day.
        QAction *item = addItem(menu, title, this, [this, offset = offset] { setDue(day(offset)); });
        item->setCheckable(true);
        item->setChecked(sameDay(fields.due, day(offset)));
    }
    addItem(menu, QStringLiteral("Choose Date\u2026"), this, [this] { chooseDay(false); });
    if (fields.due)
        addItem(menu, QStringLiteral("No Due Date"), this, [this] { clearDue(); });
    popUp(menu, dueButton);
}

void QHNewTaskViewController::priorityClicked()
{
    auto *menu = new QMenu;
    const std::pair<QString, int> priorities[] = { { QStringLiteral("High"), 3 }, { QStringLiteral("Medium"), 2 },
        { QStringLiteral("Low"), 1 }, { QStringLiteral("None"), 0 } };
    for (const auto &[title, priority] : priorities) {
        QAction *item = addItem(menu, title, this, [this, priority = priority] { priorityChosen(priority); });
        item->setIcon(QHTaskCardStyle::priorityIcon(priority));
        item->setCheckable(true);
        // Clamped as on the chip, so exactly one entry is ticked even for a priority out of range.
        item->setChecked(std::clamp(fields.priority, 0, 3) == priority);
    }
    popUp(menu, priorityButton);
}

void QHNewTaskViewController::repeatChosen(QAction *item)
{
    const std::optional<QHRepeatChoice> choice = QHRepeatChoice::of(item);
    // An entry that carries no choice removes the repeat and keeps the scheduled day.
    applyRepeat(choice ? choice->rule : std::nullopt);
}

void QHNewTaskViewController::customRepeat()
{
    // One popover at a time. The new one is kept in datePopover, where dismiss() and the
    // destructor find it to close it.
    closeDatePopover();
    datePopover = QHRepeatCustomViewController::showInPopover(
        QHTaskRepeat::Custom(fields.repeatRule, repeatAnchor(), QHCalendar::current()), fields.planned, fields.due, this,
        planButton, [this](const QHTaskRepeat &rule) { applyRepeat(rule); });
}

// The repeat can't stand without a scheduled day, so both go together.
void QHNewTaskViewController::clearPlanned()
{
    fields.planned.reset();
    fields.repeatRule.reset();
    refreshChips();
}

// The scheduled day and the repeat stay. The refresh frees the Tomorrow chip again and words the
// repeat from its new anchor.
void QHNewTaskViewController::clearDue()
{
    fields.due.reset();
    refreshChips();
}

void QHNewTaskViewController::priorityChosen(int priority)
{
    fields.priority = priority;
    refreshChips();
}

void QHNewTaskViewController::projectClicked()
{
    if (!window() || !window()->isVisible())
        return;
    QHProjectPickerPanel &picker = projectPicker();
    // Taking the project away is offered only when one is set.
    picker.showsNoProjectOption = fields.project.has_value();
    picker.showsAllProjectsOption = false;
    // Becoming the delegate takes the picker over from whichever sheet used it before; that
    // sheet's destructor then leaves it alone.
    picker.pickerDelegate = this;
    picker.show(QRect(projectButton->mapToGlobal(QPoint(0, 0)), projectButton->size()), window());
}

void QHNewTaskViewController::projectPickerDidChoose(const QHProjectPickerChoice &choice)
{
    switch (choice.kind) {
    // This option is switched off in projectClicked(); were it to arrive anyway, the project would
    // stay as it is.
    case QHProjectPickerChoice::Kind::allProjects:
        return;
    case QHProjectPickerChoice::Kind::noProject:
        fields.project.reset();
        break;
    case QHProjectPickerChoice::Kind::project:
        fields.project = choice.path;
        break;
    }
    refreshChips();
}

void QHNewTaskViewController::chooseDay(bool planned)
{
    const QHCalendar calendar = QHCalendar::current();
    const QDateTime today = day(0);
    // The calendar opens at the date being changed. A scheduled date not yet set starts from the
    // due date, and today comes last.
    const QDateTime initial
        = planned ? fields.planned.value_or(fields.due.value_or(today)) : fields.due.value_or(today);
    const std::optional<QDateTime> limit = planned ? fields.due : std::nullopt;
    auto *picker = new QCalendarWidget;
    // The selected day must lie within the limit: with a start on the 22nd and a due date on the
    // 20th, the 20th is shown.
    const QDate shown = calendar.day(limit && *limit < initial ? *limit : initial);
    if (limit)
        picker->setMaximumDate(calendar.day(*limit));
    picker->setSelectedDate(shown);
    // Mouse clicks arrive as clicked, the Return key as activated; both are needed for picking by
    // mouse and by keyboard.
    connect(picker, &QCalendarWidget::clicked, this, &QHNewTaskViewController::dayPicked);
    connect(picker, &QCalendarWidget::activated, this, &QHNewTaskViewController::dayPicked);
    // The calendar reports a bare date, so dayPicked() reads here which of the two it is for.
    m_choosingPlanned = planned;
    showDatePicker(picker, planned ? planButton : dueButton);
}

void QHNewTaskViewController::showDatePicker(QWidget *picker, QWidget *anchor)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(picker);
    auto *popover = new QHPopover(this);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(holder);
    // A transient popover also closes on a click elsewhere, so its deletion hangs on the signal
    // and not on closeDatePopover().
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    datePopover = popover;
}

void QHNewTaskViewController::dayPicked(const QDate &picked)
{
    closeDatePopover();
    const QDateTime chosen = QHCalendar::current().startOfDay(picked);
    // A scheduled day can be stored directly because the calendar offered none after the due day.
    // A new due day goes through setDue(), which may have to move the scheduled one.
    if (m_choosingPlanned) {
        fields.planned = chosen;
        refreshChips();
    } else {
        setDue(chosen);
    }
}

// May be called with no popover open, as dismiss() and the destructor do. The pointer is cleared
// so that a later call doesn't close the same popover twice.
void QHNewTaskViewController::closeDatePopover()
{
    if (datePopover)
        datePopover->close();
    datePopover = nullptr;
}

// ---- Stamps ----

void QHNewTaskViewController::stampNowClicked()
{
    const QString stamp = QHTaskCommentStamp::text(
        QDateTime::currentDateTime(), true, QHDateTemplate::currentLocaleName(), QTimeZone::systemTimeZone());
    insertStamp(stamp, commentsField->hasFocus(), commentsField->textCursor().selectionStart());
}

void QHNewTaskViewController::stampChooseDayClicked()
{
    // Focus and caret are noted now, because the calendar may have taken the focus by the time a
    // day is picked. If the comment wasn't being edited, the stamp is asked for at the end of the
    // text.
    m_stampAskedWhileEditing = commentsField->hasFocus();
    m_stampAskedAtCursor
        = m_stampAskedWhileEditing ? commentsField->textCursor().selectionStart() : commentsField->toPlainText().size();
    auto *picker = new QCalendarWidget;
    picker->setSelectedDate(QHCalendar::current().day(QDateTime::currentDateTimeUtc()));
    connect(picker, &QCalendarWidget::clicked, this, &QHNewTaskViewController::stampDayPicked);
    connect(picker, &QCalendarWidget::activated, this, &QHNewTaskViewController::stampDayPicked);
    showDatePicker(picker, stampButton);
}

void QHNewTaskViewController::stampDayPicked(const QDate &picked)
{
    closeDatePopover();
    const QString stamp = QHTaskCommentStamp::text(QHCalendar::current().startOfDay(picked), false,
        QHDateTemplate::currentLocaleName(), QTimeZone::systemTimeZone());
    insertStamp(stamp, m_stampAskedWhileEditing, m_stampAskedAtCursor);
}

// Both ways of stamping end here. QHTaskCommentStamp decides the place, the text to insert and
// where the caret goes; this method carries it out in the document.
void QHNewTaskViewController::insertStamp(const QString &stamp, bool editing, qsizetype cursor)
{
    const QHTaskCommentStamp::Insertion insertion
        = QHTaskCommentStamp::insertion(stamp, commentsField->toPlainText(), cursor, editing);
    commentsField->setFocus(Qt::OtherFocusReason);
    // Inserted as typed text, so that it is undoable and reaches the fields.
    QTextCursor caret(commentsField->document());
    caret.setPosition(int(insertion.location));
    caret.insertText(insertion.text);
    // This position counts in the text after the insertion, so it can't be set before
    // insertText().
    caret.setPosition(int(insertion.cursor));
    commentsField->setTextCursor(caret);
}

// ---- Destination ----

void QHNewTaskViewController::intoClicked()
{
    if (!window() || !window()->isVisible())
        return;
    // The panel is given the words as typed so far and the project, where an empty name is passed
    // as none.
    const QHTaskMovePanel::Subject subject { wordsField->toPlainText(), std::nullopt,
        fields.project && !fields.project->isEmpty() ? fields.project : std::nullopt, true };
    QPointer<QHNewTaskViewController> self(this);
    movePanel = new QHTaskMovePanel(
        subject,
        [self](const Choice &choice) {
            // The panel belongs to the window, not to the sheet, and may report after the sheet is
            // gone.
            if (!self)
                return;
            self->destination = choice;
            self->updateIntoButton();
            self->wordsField->setFocus();
        },
        window());
    movePanel->begin();
}

void QHNewTaskViewController::intoClearClicked()
{
    // Without a destination the caption falls back to the default from the last refresh, and add()
    // writes to the daily note.
    destination.reset();
    updateIntoButton();
}

// ---- Closing ----

void QHNewTaskViewController::cancelClicked()
{
    dismiss();
}

void QHNewTaskViewController::dismiss()
{
    closeDatePopover();
    window()->close();
}

// ---- Adding ----

void QHNewTaskViewController::add(bool keepOpen)
{
    fields.words = wordsField->toPlainText();
    const QString comment = commentsField->toPlainText();
    fields.comment = QHUnicode::trimmedWhitespaceAndNewlines(comment).isEmpty() ? std::nullopt : std::optional(comment);
    // A second Return during a write is ignored. The text made here is thrown away: it only tells
    // whether there is anything to write, so a fixed word for the project is enough.
    if (adding || !QHTaskQuickAdd::text(fields, QStringLiteral("project")))
        return;
    adding = true;
    updateAddButton();
    // The fields stay editable during the write; the copies keep later typing and a newly chosen
    // destination out of this task.
    const QHTaskQuickAdd::Fields snapshot = fields;
    const std::optional<Choice> chosen = destination;
    const QString keyword = QHProjectTerms::current().singular;
    QPointer<QHNewTaskViewController> self(this);
    if (!chosen) {
        QHTaskQuickAdd::addToDailyNote(snapshot, QDateTime::currentDateTimeUtc(),
            QHCollectionPath::activeDocumentsDirectory(), keyword, QStringLiteral("\n"),
            [self, keepOpen](const Outcome &outcome) {
                if (self)
                    self->finishAdd(outcome, std::nullopt, keepOpen);
            });
        return;
    }
    const std::optional<QString> text = QHTaskQuickAdd::text(snapshot, keyword);
    if (!text) {
        // Reported like any other outcome, so that adding is reset.
        finishAdd(Outcome::nothingToAdd(), chosen, keepOpen);
        return;
    }
    addIntoDestination(
        *chosen, *text, [self, keepOpen](const Outcome &outcome, const std::optional<Choice> &destination) {
            if (self)
                self->finishAdd(outcome, destination, keepOpen);
        });
}

// Works without the sheet, which its callbacks don't capture: a write under way finishes even if
// the sheet has closed. done gets the outcome and the destination as it then stands.
void QHNewTaskViewController::addIntoDestination(const Choice &destination, const QString &text,
    std::function<void(const Outcome &, const std::optional<Choice> &)> done)
{
    if (destination.kind == Choice::Kind::newNote) {
        QHTaskMovePanel::makeNote(
            destination.name, [destination, text, done](const std::optional<QHTaskMovePanel::Note> &made) {
                if (!made) {
                    done(Outcome::stopped(QStringLiteral("The new note \u201C") + destination.name
                             + QStringLiteral("\u201D could not be made.")),
                        destination);
                    return;
                }
                // Now that the note exists, the call is repeated with it. done then receives the
                // made note instead of the name, so the next task, or another try after a failed
                // write, goes into that note and doesn't make a second one.
                addIntoDestination(Choice::inNote(*made, QHTaskMovePlace::end()), text, done);
            });
        return;
    }
    QHTaskFileSurgeon::addTask(
        text, destination.note.url, destination.place, [destination, done](const std::optional<QUuid> &taskID) {
            // No ID means that nothing was added. The recorded reason completes the message, with
            // a general one in its place when none was recorded.
            if (!taskID) {
                done(Outcome::stopped(QStringLiteral("Couldn\u2019t add it to \u201C") + destination.note.title
                         + QStringLiteral("\u201D: ")
                         + QHTaskFileSurgeon::lastFailureReason().value_or(QHNoteWriteReport::notWrittenReason)),
                    destination);
                return;
            }
            // Remembered after a successful write, so a note that couldn't be written isn't
            // recorded as a recent target.
            QHTaskMove::remember(destination.note.id, QHCollectionStore::shared().activeCollectionID());
            done(Outcome::added(destination.note.url), destination);
        });
}

// Ends an attempt, whatever its outcome. The destination is taken back first, because a new note
// may have become an existing one on the way.
void QHNewTaskViewController::finishAdd(const Outcome &outcome, const std::optional<Choice> &chosen, bool keepOpen)
{
    adding = false;
    if (chosen) {
        destination = chosen;
        updateIntoButton();
    }
    switch (outcome.kind) {
    case Outcome::Kind::added:
        if (!keepOpen) {
            // Nothing may touch the sheet after this, as closing its window may lead to its
            // deletion; hence the return instead of a break.
            dismiss();
            return;
        }
        // Words and comment are emptied for the next task, while the dates, repeat, priority,
        // project and destination stay, so a series of similar tasks needs them set once.
        wordsField->clear();
        commentsField->clear();
        fields.words.clear();
        // Clearing the field has just stored an empty comment through its text handler; this turns
        // it into none.
        fields.comment.reset();
        wordsField->setFocus();
        break;
    case Outcome::Kind::stopped:
        // The typed text is left in place for another try, and the message goes away with the next
        // change to either field.
        problemLabel->setText(outcome.value);
        problemLabel->show();
        break;
    case Outcome::Kind::nothingToAdd:
        break;
    }
    // After a failure this enables Add again. After an add that kept the sheet open it stays off
    // until new words are typed.
    updateAddButton();
}
