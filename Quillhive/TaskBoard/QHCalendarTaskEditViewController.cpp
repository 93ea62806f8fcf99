/*
 * Edits one task in a popover and writes each change to the task's note as it is made, without a
 * common save step. build() fills the controls from the card, connects them afterwards and asks
 * for the comment lines, whose arrival unlocks the comments field. Handlers pass a copy of m_card
 * to the file surgeon and report a failure on the host window. Status, priority, project and words
 * change the card before the write; due day, scheduled day and repeat change it once the write has
 * succeeded. Hiding the editor writes pending words and comments.
 */
#include "QHCalendarTaskEditViewController.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/Tasks/QHTaskScheduling.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskPanes/QHRepeatChoice.h"
#include "Quillhive/TaskPanes/QHRepeatCustomViewController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Surgeon = QHTaskFileSurgeon;

// The position in this list and in the next is the raw value written to the task, so reordering or
// inserting entries would change what a choice stores.
const QStringList statusTitles { QStringLiteral("Not Started"), QStringLiteral("In Progress"), QStringLiteral("Done"),
    QStringLiteral("Cancelled") };
const QStringList priorityTitles { QStringLiteral("No Priority"), QStringLiteral("Low"), QStringLiteral("Medium"),
    QStringLiteral("High") };

QFont sized(QFont font, qreal points, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The name puts the alpha first, as #AARRGGBB, so a style sheet keeps the transparency. The alpha
// given replaces the colour's own.
QString colour(const QColor &color, qreal alpha = 1)
{
    QColor made = color;
    made.setAlphaF(float(alpha));
    return made.name(QColor::HexArgb);
}

QLabel *label(const QString &text, QWidget *parent, qreal points, QFont::Weight weight = QFont::Normal)
{
    auto *made = new QLabel(text, parent);
    made->setFont(sized(made->font(), points, weight));
    made->setStyleSheet(QStringLiteral("color: %1;").arg(colour(QHTheme::shared().lightText())));
    return made;
}

QHBoxLayout *row(QVBoxLayout *stack)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(8);
    layout->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(layout);
    return layout;
}

QDateEdit *dayPicker(QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(false);
    picker->setFont(sized(picker->font(), 11));
    return picker;
}

// Cards hold instants and the pickers hold days. This and dayOf() convert between them with the
// same calendar, so that comparisons count days alike.
QDateTime startOf(const QDate &day)
{
    return QHCalendar::current().startOfDay(day);
}

QDate dayOf(const QDateTime &instant)
{
    return QHCalendar::current().day(instant);
}

// Reports a failed write of the card's note on the window, after closing the popover; a failure
// without a reason shows nothing.
void reportFailure(bool ok, const TaskCard &card, QWidget *window, QHPopover *popover)
{
    // Called straight from a write's callback, since the reason read below is the surgeon's latest
    // one and not tied to this card. Window and popover come from QPointers and may be null by
    // then.
    if (ok)
        return;
    const std::optional<QString> reason = Surgeon::lastFailureReason();
    if (!reason)
        return;
    QHNoteWriteReport report(QStringLiteral("change"));
    report.fail(card.noteID, card.noteTitle, *reason);
    if (popover)
        popover->close();
    if (const auto &show = QHDocumentServices::shared().showReport)
        show(report, window);
}

} // namespace

QHCalendarTaskEditViewController::QHCalendarTaskEditViewController(const TaskCard &card, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
{
    build();
}

// The picker panel is shared and outlives this editor, so a delegate left behind would point to a
// deleted object. Another editor may have taken the panel over meanwhile; then it is left alone.
QHCalendarTaskEditViewController::~QHCalendarTaskEditViewController()
{
    QHProjectPickerPanel &picker = projectPicker();
    if (picker.pickerDelegate == this) {
        picker.pickerDelegate = nullptr;
        picker.dismiss();
    }
}

// Hands the task windows a function that opens this editor below the given rectangle. The popover
// returned by present() need not be kept, as it deletes itself on closing.
void QHCalendarTaskEditViewController::registerShower()
{
    QHTaskWindows::setShowTaskEditor(
        [](const QHTaskListItem &item, const QRect &rect, QWidget *view, std::function<void()> openNote) {
            present(item, rect, view, Qt::BottomEdge, std::move(openNote));
        });
}

QHPopover *QHCalendarTaskEditViewController::present(
    const QHTaskListItem &item, const QRect &rect, QWidget *view, Qt::Edge edge, std::function<void()> openNote)
{
    // The constructor runs build() at once, before hostPopover is set, so any fitContent() during
    // it sizes the editor alone.
    auto *editor = new QHCalendarTaskEditViewController(TaskCard::fromItem(item));
    editor->onOpenNote = [openNote = std::move(openNote)](const TaskCard &) {
        if (openNote)
            openNote();
    };
    // Failures are reported here rather than on the editor, which may be gone when a write ends.
    // The view must not be null.
    editor->reportWindow = view->window();
    auto *popover = new QHPopover(view);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(editor);
    editor->hostPopover = popover;
    // The popover goes when it closes; writes still running keep what they need.
    QObject::connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(rect, view, edge);
    return popover;
}

// One panel serves all editors. It is made at the first call and never deleted, so no widget is
// destroyed after the application object at exit. Whoever set pickerDelegate last gets the choice.
QHProjectPickerPanel &QHCalendarTaskEditViewController::projectPicker()
{
    static QHProjectPickerPanel *panel = new QHProjectPickerPanel;
    return *panel;
}

QString QHCalendarTaskEditViewController::commentsUnreadableText(
    const std::optional<QHFileAvailability::DownloadWait> &wait)
{
    using Wait = QHFileAvailability::DownloadWait;
    // An empty optional equals neither value, so a failure that was not a waiting download ends in
    // the general text at the bottom.
    if (wait == Wait::offline) {
        return QStringLiteral("These comments haven't downloaded from the cloud, and they can't without a network "
                              "connection. Try again once you're online.");
    }
    if (wait == Wait::signedOut) {
        return QStringLiteral("These comments haven't downloaded from the cloud, and they can't while this device is "
                              "signed out of its cloud account.");
    }
    return QStringLiteral("These comments couldn't be read, so they can't be changed here. Close this and try again.");
}

// ---- The view ----

void QHCalendarTaskEditViewController::build()
{
    const QHTheme &theme = QHTheme::shared();
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(14, 0, 14, 0);
    m_contentStack = new QVBoxLayout;
    m_contentStack->setSpacing(10);
    m_contentStack->setContentsMargins(0, 14, 0, 14);
    outer->addLayout(m_contentStack);

    textField = new QPlainTextEdit(m_card.text, this);
    textField->setFont(sized(textField->font(), 12));
    textField->setStyleSheet(QStringLiteral("color: %1;").arg(colour(theme.bodyText())));
    textField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textField->setFixedWidth(540);
    textField->setMinimumHeight(58);
    textField->setMaximumHeight(58);
    // Tab leaves this field, whereas in the comments eventFilter() uses it to nest lines.
    textField->setTabChangesFocus(true);
    textField->setAccessibleName(QStringLiteral("Task"));
    textField->installEventFilter(this);
    m_contentStack->addWidget(textField);

    QHBoxLayout *choosers = row(m_contentStack);
    statusPopup = new QComboBox(this);
    statusPopup->addItems(statusTitles);
    priorityPopup = new QComboBox(this);
    priorityPopup->addItems(priorityTitles);
    for (QComboBox *popup : { statusPopup, priorityPopup }) {
        popup->setFont(sized(popup->font(), 11));
        choosers->addWidget(popup);
    }
    choosers->addStretch(1);

    QHBoxLayout *scheduledRow = row(m_contentStack);
    scheduledCheckbox = new QCheckBox(QStringLiteral("Scheduled"), this);
    scheduledCheckbox->setFont(sized(scheduledCheckbox->font(), 11));
    scheduledPicker = dayPicker(this);
    repeatButton = new QToolButton(this);
    repeatButton->setToolTip(QStringLiteral("Repeat"));
    repeatButton->setAccessibleName(QStringLiteral("Repeat"));
    repeatButton->setAutoRaise(true);
    scheduledRow->addWidget(scheduledCheckbox);
    scheduledRow->addWidget(scheduledPicker);
    scheduledRow->addWidget(repeatButton);
    scheduledRow->addStretch(1);

    repeatLabel = label(QString(), this, 11);
    repeatLabel->setWordWrap(true);
    repeatLabel->setMaximumWidth(300);
    m_contentStack->addWidget(repeatLabel);

    QHBoxLayout *dueRow = row(m_contentStack);
    dueCheckbox = new QCheckBox(QStringLiteral("Due"), this);
    dueCheckbox->setFont(sized(dueCheckbox->font(), 11));
    duePicker = dayPicker(this);
    dueRow->addWidget(dueCheckbox);
    dueRow->addWidget(duePicker);
    dueRow->addStretch(1);

    QHBoxLayout *projectRow = row(m_contentStack);
    projectRow->addWidget(label(QStringLiteral("Project:"), this, 11));
    projectButton = new QPushButton(this);
    projectButton->setFont(sized(projectButton->font(), 11));
    projectButton->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 8px;"));
    projectButton->installEventFilter(this);
    projectRow->addWidget(projectButton);
    projectRow->addStretch(1);

    QHBoxLayout *commentsHeader = row(m_contentStack);
    commentsHeader->addWidget(label(QStringLiteral("Comments"), this, 11, QFont::DemiBold), 0, Qt::AlignVCenter);
    insertDateButton = new QToolButton(this);
    // The plain calendar stands in where the symbol set has no badge variant.
    const QString dateSymbol = QHSymbolImage::exists(QStringLiteral("calendar.badge.plus"))
        ? QStringLiteral("calendar.badge.plus")
        : QStringLiteral("calendar");
    insertDateButton->setIcon(QIcon(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(dateSymbol, 16, devicePixelRatioF()), theme.lightText())));
    insertDateButton->setAccessibleName(QStringLiteral("Insert date"));
    insertDateButton->setToolTip(QStringLiteral("Insert date into comment"));
    insertDateButton->setAutoRaise(true);
    commentsHeader->addWidget(insertDateButton, 0, Qt::AlignVCenter);
    commentsHeader->addStretch(1);

    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("commentsBox"));
    box->setFixedSize(540, 132);
    // The name selector keeps the background and rounding on the box itself; a bare rule would
    // also apply to the widgets inside it.
    box->setStyleSheet(QStringLiteral("#commentsBox { background: %1; border-radius: 6px; }")
                           .arg(colour(theme.backgroundText(), 0.5)));
    auto *stripe = new QFrame(box);
    stripe->setGeometry(6, 6, 3, 132 - 12);
    stripe->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 1px;").arg(colour(theme.accentText(), 0.5)));
    commentsTextView = new QPlainTextEdit(box);
    // The text starts at 15, after a 6 pixel margin, the 3 pixel stripe and a 6 pixel gap, and is
    // 519 wide, which leaves 6 pixels free at the right of the 540 pixel box.
    commentsTextView->setGeometry(6 + 3 + 6, 0, 540 - 15 - 6, 132);
    commentsTextView->setFrameShape(QFrame::NoFrame);
    commentsTextView->setFont(sized(commentsTextView->font(), 12));
    commentsTextView->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }").arg(colour(theme.lightText())));
    commentsTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    commentsTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    commentsTextView->document()->setDocumentMargin(5);
    // Locked until loadComments() has the lines, so nothing can be typed that their arrival would
    // overwrite.
    commentsTextView->setReadOnly(true);
    commentsTextView->setAccessibleName(QStringLiteral("Comments"));
    commentsTextView->installEventFilter(this);
    m_contentStack->addWidget(box);

    auto *hint = label(
        QStringLiteral("Return for a new comment line \u00B7 Tab to nest \u00B7 Markdown renders in the note"), this, 10);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(colour(theme.lightText(), 0.6)));
    m_contentStack->addWidget(hint);

    QHBoxLayout *buttons = row(m_contentStack);
    openNoteButton = new QPushButton(QStringLiteral("Open Note at Task"), this);
    openNoteButton->setFont(sized(openNoteButton->font(), 11));
    doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setFont(sized(doneButton->font(), 11, QFont::DemiBold));
    doneButton->setToolTip(QStringLiteral("Done (Ctrl+Return)"));
    buttons->addWidget(openNoteButton);
    buttons->addStretch(1);
    buttons->addWidget(doneButton);

    // Initial values, before any control reports a change.
    statusPopup->setCurrentIndex(int(std::clamp<qint64>(m_card.statusRaw, 0, 3)));
    priorityPopup->setCurrentIndex(int(std::clamp<qint64>(m_card.priority, 0, 3)));
    const QDate today = dayOf(QDateTime::currentDateTimeUtc());
    dueCheckbox->setChecked(m_card.dateDue.has_value());
    duePicker->setDate(m_card.dateDue ? dayOf(*m_card.dateDue) : today);
    duePicker->setEnabled(dueCheckbox->isChecked());
    scheduledCheckbox->setChecked(m_card.dateScheduled.has_value());
    // The limit is read from the due box and the due picker, so both are set before it, and it
    // must be in place before the scheduled day is filled in.
    updateScheduledLimit();
    // An unscheduled task shows today, or the due day if that is earlier: with today the 12th and
    // due on the 10th, the picker shows the 10th.
    scheduledPicker->setDate(m_card.dateScheduled ? dayOf(*m_card.dateScheduled)
                                                  : std::min(today, scheduledPicker->maximumDate()));
    scheduledPicker->setEnabled(scheduledCheckbox->isChecked());
    m_repeatRule = m_card.listItem().repeatRule();
    refreshRepeatCaption();
    projectButton->setText(projectTitle());

    // activated and clicked come only from the user, but dateChanged also follows setDate and a
    // narrowed range. That is why the connections are made after the values are in, and why later
    // code that moves the scheduled day blocks the picker's signals.
    connect(statusPopup, &QComboBox::activated, this, [this] { statusChanged(); });
    connect(priorityPopup, &QComboBox::activated, this, [this] { priorityChanged(); });
    connect(dueCheckbox, &QCheckBox::clicked, this, [this] { dueToggled(); });
    connect(duePicker, &QDateEdit::dateChanged, this, [this] { dueDateChanged(); });
    connect(scheduledCheckbox, &QCheckBox::clicked, this, [this] { scheduledToggled(); });
    connect(scheduledPicker, &QDateEdit::dateChanged, this, [this] { scheduledDateChanged(); });
    connect(repeatButton, &QToolButton::clicked, this, [this] { repeatClicked(); });
    connect(projectButton, &QPushButton::clicked, this, [this] { projectButtonClicked(); });
    connect(insertDateButton, &QToolButton::clicked, this, [this] { insertDateClicked(); });
    connect(openNoteButton, &QPushButton::clicked, this, [this] { openNoteClicked(); });
    connect(doneButton, &QPushButton::clicked, this, [this] { doneClicked(); });

    // Last, because the answer fills the comments field and resizes the editor, and so needs the
    // finished layout.
    loadComments();
}

// Called when the caption or the comments change the height needed. The popover follows only while
// it is on screen.
void QHCalendarTaskEditViewController::fitContent()
{
    adjustSize();
    if (hostPopover && hostPopover->isVisible())
        hostPopover->adjustSize();
}

bool QHCalendarTaskEditViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Works from the task's words, the project button and the comments, the three widgets this
        // filter is installed on.
        if (isReturn && (key->modifiers() & Qt::ControlModifier)) {
            doneClicked();
            return true;
        }
        // While the picker is open for this editor, keys that reach the project button are offered
        // to it first; those it does not handle go on as usual.
        if (watched == projectButton && projectPicker().isVisible() && projectPicker().pickerDelegate == this
            && projectPicker().handleKey(key))
            return true;
        // Only a plain Tab nests; with Shift or another modifier it keeps its usual meaning. In
        // the locked comments Tab is left to the widget too.
        if (watched == commentsTextView && key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)
            && !commentsTextView->isReadOnly()) {
            nestCommentLines();
            return true;
        }
        // The key is consumed, so typing cannot put a line break into the task's words.
        if (watched == textField && isReturn) {
            // Return ends the words' editing, as in a field.
            wordsEditingFinished();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == textField) {
        // The event is passed on below, as the field still has to handle losing the focus itself.
        wordsEditingFinished();
    }
    return QWidget::eventFilter(watched, event);
}

void QHCalendarTaskEditViewController::nestCommentLines()
{
    // A leading tab on each line the selection touches, wherever the caret stands in it: one undo.
    QTextCursor cursor = commentsTextView->textCursor();
    QTextDocument *document = commentsTextView->document();
    // Without a selection both ends are the caret, so first and last are the same line. A
    // selection that ends at the very start of a line includes that line.
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    // A second cursor does the inserting, so the user's own cursor and selection are not replaced.
    QTextCursor edit(document);
    edit.beginEditBlock();
    // A tab adds no block, so stepping on from the edited one stays valid, and last is reached
    // because the selection's end is never before its start.
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        edit.setPosition(block.position());
        edit.insertText(QStringLiteral("\t"));
        if (block == last)
            break;
    }
    edit.endEditBlock();
}

void QHCalendarTaskEditViewController::keyPressEvent(QKeyEvent *event)
{
    // Escape closes just as Done does: closing hides the editor, and hideEvent() then writes what
    // is pending rather than dropping it.
    if (event->key() == Qt::Key_Escape && hostPopover) {
        hostPopover->close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QHCalendarTaskEditViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The words may have been written already on Return or on losing the focus; the call then
    // finds them equal to the card's and does nothing.
    wordsEditingFinished();
    // The one place where comments are written, so a whole session of typing becomes a single
    // write.
    commitComments();
}

// ---- Helpers ----

std::optional<QDateTime> QHCalendarTaskEditViewController::activeDue() const
{
    // The picker keeps a day even while its box is off, so the box alone says whether there is a
    // due day.
    return dueCheckbox->isChecked() ? std::optional<QDateTime>(startOf(duePicker->date())) : std::nullopt;
}

std::optional<QDateTime> QHCalendarTaskEditViewController::activeScheduled() const
{
    return scheduledCheckbox->isChecked() ? std::optional<QDateTime>(startOf(scheduledPicker->date())) : std::nullopt;
}

QDateTime QHCalendarTaskEditViewController::repeatAnchor() const
{
    // Worked out from the controls and not from the card, so it already follows a day whose write
    // is still running.
    return QHTaskRepeat::anchor(activeScheduled(), activeDue(), QDateTime::currentDateTimeUtc(), QHCalendar::current());
}

void QHCalendarTaskEditViewController::updateScheduledLimit()
{
    // A scheduled day after the due day cannot be picked.
    const QSignalBlocker blocker(scheduledPicker);
    if (dueCheckbox->isChecked())
        scheduledPicker->setMaximumDate(duePicker->date());
    else
        scheduledPicker->clearMaximumDate();
}

void QHCalendarTaskEditViewController::refreshRepeatCaption()
{
    // Tinted with the accent while the task repeats.
    const QColor tint = m_repeatRule ? QHTheme::shared().accentText() : QHTheme::shared().bodyText();
    repeatButton->setIcon(QIcon(QHSymbolImage::tinted(
        QHSymbolImage::templateImage(QStringLiteral("repeat"), 16, devicePixelRatioF()), tint)));
    repeatButton->setProperty("tinted", bool(m_repeatRule));
    if (m_repeatRule) {
        // If the summary reads Every week, the label says Repeats every week once it has a
        // scheduled date. without a scheduled day, Due every week with both days, and Every week
        // with a scheduled day alone.
        const QString summary = m_repeatRule->summary(repeatAnchor(), QHCalendar::current());
        QString low = summary;
        if (!low.isEmpty())
            low[0] = low[0].toLower();
        if (!activeScheduled())
            repeatLabel->setText(QStringLiteral("Repeats ") + low + QStringLiteral(" once it has a scheduled date."));
        else if (activeDue())
            repeatLabel->setText(QStringLiteral("Due ") + low);
        else
            repeatLabel->setText(summary);
    }
    // Without a rule the label keeps its old text and is only hidden.
    repeatLabel->setHidden(!m_repeatRule);
    // Showing, hiding or rewrapping the label changes the height needed.
    fitContent();
}

QString QHCalendarTaskEditViewController::projectTitle() const
{
    // An empty project counts as none. The suffix tells a project taken over from the note from
    // one set on the task.
    if (m_card.project && !m_card.project->isEmpty())
        return *m_card.project + (m_card.projectIsInherited ? QStringLiteral(" \u2014 from note tag") : QString());
    return QStringLiteral("(no project)");
}

void QHCalendarTaskEditViewController::syncWords(const std::function<QString(const QString &)> &transform)
{
    // The card's words and the field's are changed separately, because the field may hold typing
    // not yet written, which has to survive. Were only the card changed, the next
    // wordsEditingFinished() would take the old words in the field for an edit and write them
    // back.
    const QString changed = transform(m_card.text);
    if (changed != m_card.text)
        m_card.text = changed;
    const QString shown = textField->toPlainText();
    const QString replaced = transform(shown);
    if (replaced != shown) {
        const QSignalBlocker blocker(textField);
        textField->setPlainText(replaced);
        // setPlainText puts the caret at the start, so it is moved behind the words.
        textField->moveCursor(QTextCursor::End);
    }
}

// ---- Writes ----

void QHCalendarTaskEditViewController::statusChanged()
{
    const int status = statusPopup->currentIndex();
    // activated also fires when the entry already chosen is picked again; that needs no write.
    if (status == m_card.statusRaw)
        return;
    m_card.statusRaw = status;
    // The callback may run after the editor has gone, so it gets a copy of the card and guarded
    // pointers instead of this. The other writes below do the same.
    const TaskCard card = m_card;
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setStatus(card.noteID, card.taskID, card.paragraphIndex, status,
        [card, window, popover](bool ok) { reportFailure(ok, card, window, popover); });
}

void QHCalendarTaskEditViewController::priorityChanged()
{
    const int priority = priorityPopup->currentIndex();
    if (priority == m_card.priority)
        return;
    // The card takes the value before the write ends, so picking the same entry again meanwhile
    // starts no second write.
    m_card.priority = priority;
    const TaskCard card = m_card;
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setPriority(card.noteID, card.taskID, card.paragraphIndex, priority,
        [card, window, popover](bool ok) { reportFailure(ok, card, window, popover); });
}

void QHCalendarTaskEditViewController::dueToggled()
{
    // Ticking the box writes the day the picker already shows, which for a task without a due day
    // is the day the editor was opened unless it was changed since. Unticking writes no day.
    duePicker->setEnabled(dueCheckbox->isChecked());
    updateScheduledLimit();
    writeDue();
}

void QHCalendarTaskEditViewController::dueDateChanged()
{
    // Each change of the picker is a write of its own, so stepping three days ahead writes three
    // times.
    if (dueCheckbox->isChecked())
        writeDue();
}

void QHCalendarTaskEditViewController::writeDue()
{
    updateScheduledLimit();
    // The day is fixed here and travels with the callback, since the picker may have moved on by
    // the time the write ends.
    const std::optional<QDateTime> due = activeDue();
    const TaskCard card = m_card;
    QPointer<QHCalendarTaskEditViewController> self(this);
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setDueDate(card.noteID, card.taskID, card.paragraphIndex, due, [self, card, due, window, popover](bool ok) {
        // The card changes first, then the scheduled day follows, and the caption comes last
        // because it is worked out from both days. If the editor has gone, only the failure report
        // remains to be done.
        if (ok && self) {
            self->m_card.dateDue = due;
            self->followDueDate(due);
            self->refreshRepeatCaption();
        }
        reportFailure(ok, card, window, popover);
    });
}

void QHCalendarTaskEditViewController::followDueDate(const std::optional<QDateTime> &due)
{
    updateScheduledLimit();
    if (!due || !m_card.dateScheduled)
        return;
    // The file edit brings the scheduled day back to a due day before it; so does the card.
    if (dayOf(*m_card.dateScheduled) > dayOf(*due)) {
        m_card.dateScheduled = startOf(dayOf(*due));
        // The blocked signal keeps this from starting a second write. With a scheduled day on the
        // 12th and a new due day on the 10th, card and picker both go to the 10th.
        const QSignalBlocker blocker(scheduledPicker);
        scheduledPicker->setDate(dayOf(*due));
    }
}

void QHCalendarTaskEditViewController::scheduledToggled()
{
    // As with the due day, ticking writes the day on show and unticking writes none.
    scheduledPicker->setEnabled(scheduledCheckbox->isChecked());
    writeScheduled();
}

void QHCalendarTaskEditViewController::scheduledDateChanged()
{
    if (scheduledCheckbox->isChecked())
        writeScheduled();
}

void QHCalendarTaskEditViewController::writeScheduled()
{
    const std::optional<QDateTime> scheduled = activeScheduled();
    const TaskCard card = m_card;
    QPointer<QHCalendarTaskEditViewController> self(this);
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setScheduledDate(card.noteID, card.taskID, card.paragraphIndex, scheduled,
        [self, card, scheduled, window, popover](bool ok) {
            if (ok && self) {
                // Changed only on success, so until then the card holds the day last known to be
                // written.
                self->m_card.dateScheduled = scheduled;
                // Without a scheduled day the file edit ends the repetition too.
                if (!scheduled)
                    self->m_repeatRule.reset();
                // The words held here go through the line edit for the new day as well, so that a
                // later write of the words carries it.
                self->syncWords([scheduled](const QString &line) {
                    return QHTaskScheduling::lineSettingScheduled(line, scheduled).line;
                });
                // Comes after the rule may have been dropped, as the caption and the icon's tint
                // depend on it.
                self->refreshRepeatCaption();
            }
            reportFailure(ok, card, window, popover);
        });
}

QMenu *QHCalendarTaskEditViewController::repeatMenu()
{
    // The menu's callbacks hold a guarded pointer, so a choice that arrives after the editor has
    // gone does nothing.
    QPointer<QHCalendarTaskEditViewController> self(this);
    QMenu *menu = QHRepeatChoice::menu(
        m_repeatRule, repeatAnchor(),
        [self](QAction *item) {
            if (self)
                self->repeatChosen(item);
        },
        [self](QAction *) {
            if (self)
                self->customRepeat();
        });
    // Held by the editor, so that the popover counts a click in it as its own.
    menu->setParent(this, menu->windowFlags());
    // aboutToHide can come before the chosen action is delivered. deleteLater waits for the event
    // loop, so the action still exists then.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

void QHCalendarTaskEditViewController::repeatClicked()
{
    // A new menu is made for each click, so it shows the rule and the days of the moment. popup()
    // returns at once, and the choice arrives through the callbacks.
    repeatMenu()->popup(repeatButton->mapToGlobal(QPoint(0, repeatButton->height() + 4)));
}

void QHCalendarTaskEditViewController::repeatChosen(QAction *item)
{
    const std::optional<QHRepeatChoice> choice = QHRepeatChoice::of(item);
    // An item that carries no choice is treated like one without a rule: the repetition ends.
    applyRepeat(choice ? choice->rule : std::nullopt);
}

void QHCalendarTaskEditViewController::customRepeat()
{
    // At most one custom repeat popover is kept open for an editor.
    if (repeatPopover)
        repeatPopover->close();
    repeatPopover = QHRepeatCustomViewController::showInPopover(
        QHTaskRepeat::Custom(m_repeatRule, repeatAnchor(), QHCalendar::current()), activeScheduled(), activeDue(), this,
        repeatButton, [this](const QHTaskRepeat &rule) { applyRepeat(rule); });
}

void QHCalendarTaskEditViewController::applyRepeat(const std::optional<QHTaskRepeat> &rule)
{
    // Choosing the current rule again writes nothing, and neither does choosing no repetition for
    // a task that has none.
    if (rule == m_repeatRule)
        return;
    // A repeat needs a scheduled day to count from: the due day, else today.
    std::optional<QDateTime> needed;
    if (rule && !scheduledCheckbox->isChecked()) {
        const QDateTime day = activeDue().value_or(startOf(dayOf(QDateTime::currentDateTimeUtc())));
        needed = day;
        // setChecked does not emit clicked, so scheduledToggled() does not run, and the picker is
        // blocked below. The day is therefore written once, by the chained write at the end.
        scheduledCheckbox->setChecked(true);
        scheduledPicker->setEnabled(true);
        const QSignalBlocker blocker(scheduledPicker);
        // The day fits the picker's limit: it is either the due day, which is the limit itself, or
        // today while no due day sets one.
        scheduledPicker->setDate(dayOf(day));
    }
    const TaskCard card = m_card;
    QPointer<QHCalendarTaskEditViewController> self(this);
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    // Holds copies of everything it needs, because it may run from the callback of the scheduled
    // write, long after this method has returned.
    const auto writeRepeat = [self, card, rule, window, popover] {
        Surgeon::setRepeat(card.noteID, card.taskID, card.paragraphIndex, rule, [self, card, rule, window, popover](bool ok) {
            if (self) {
                if (ok) {
                    self->m_repeatRule = rule;
                    self->syncWords(
                        [rule](const QString &line) { return QHTaskScheduling::lineSettingRepeat(line, rule); });
                }
                // Also refreshed after a failure, so that the caption goes back to the rule still
                // in force.
                self->refreshRepeatCaption();
            }
            reportFailure(ok, card, window, popover);
        });
    };
    if (!needed) {
        writeRepeat();
        return;
    }
    // Two writes in a fixed order, the day and then the rule. For a task due on the 10th with no
    // scheduled day, the 10th is written as its scheduled day first, and the repetition then
    // counts from it.
    Surgeon::setScheduledDate(card.noteID, card.taskID, card.paragraphIndex, needed,
        [self, card, needed, window, popover, writeRepeat](bool ok) {
            // Without the day the rule is not written, as it would have nothing to count from.
            if (!ok) {
                reportFailure(ok, card, window, popover);
                return;
            }
            if (self) {
                self->m_card.dateScheduled = needed;
                self->syncWords([needed](const QString &line) {
                    return QHTaskScheduling::lineSettingScheduled(line, needed).line;
                });
            }
            // Outside the check for the editor, so the rule is still written if the popover was
            // closed between the two writes.
            writeRepeat();
        });
}

void QHCalendarTaskEditViewController::projectButtonClicked()
{
    QHProjectPickerPanel &picker = projectPicker();
    // A project that comes from the note's tag cannot be taken off the task alone, so the choice
    // is not offered. projectPickerDidChoose() keeps to the same rule.
    picker.showsNoProjectOption = !m_card.projectIsInherited;
    // Set at each click, because other editors share the panel and may have been its delegate in
    // between.
    picker.pickerDelegate = this;
    if (!window() || !window()->isVisible())
        return;
    picker.show(QRect(projectButton->mapToGlobal(QPoint(0, 0)), projectButton->size()), window());
}

void QHCalendarTaskEditViewController::projectPickerDidChoose(const QHProjectPickerChoice &choice)
{
    std::optional<QString> project;
    switch (choice.kind) {
    // The panel's choice of all projects means nothing for a single task.
    case QHProjectPickerChoice::Kind::allProjects:
        return;
    case QHProjectPickerChoice::Kind::noProject:
        if (m_card.projectIsInherited)
            return;
        break;
    case QHProjectPickerChoice::Kind::project:
        project = choice.path;
        break;
    }
    // A project chosen here is the task's own, so the inherited mark goes with it. Both fields
    // must be set before the title is made from them.
    m_card.project = project;
    m_card.projectIsInherited = false;
    projectButton->setText(projectTitle());
    const TaskCard card = m_card;
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setProject(card.noteID, card.taskID, card.paragraphIndex, project,
        [card, window, popover](bool ok) { reportFailure(ok, card, window, popover); });
}

void QHCalendarTaskEditViewController::wordsEditingFinished()
{
    // The task is a single line, so pasted line breaks become spaces: buy, a line break and milk
    // give buy milk.
    const QString words
        = QHUnicode::trimmedWhitespaceAndNewlines(textField->toPlainText().replace(u'\n', u' '));
    // Emptied words are not written, and the task keeps its old ones.
    if (words.isEmpty() || words == m_card.text)
        return;
    // Set before the write, so that Return, the loss of focus and the hiding that may follow one
    // edit lead to one write.
    m_card.text = words;
    const TaskCard card = m_card;
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setTaskText(card.noteID, card.taskID, card.paragraphIndex, words,
        [card, window, popover](bool ok) { reportFailure(ok, card, window, popover); });
}

void QHCalendarTaskEditViewController::openNoteClicked()
{
    if (onOpenNote)
        onOpenNote(m_card);
}

void QHCalendarTaskEditViewController::doneClicked()
{
    // Nothing is saved here: closing hides the editor, and hideEvent() writes the words and the
    // comments.
    if (hostPopover)
        hostPopover->close();
}

// ---- Comments ----

void QHCalendarTaskEditViewController::loadComments()
{
    QPointer<QHCalendarTaskEditViewController> self(this);
    Surgeon::commentLinesPreservingIndent(
        m_card.noteID, m_card.taskID, m_card.paragraphIndex, [self](const std::optional<QStringList> &lines) {
            if (!self)
                return;
            // The field now shows an explanation instead of comments. It stays read-only and
            // m_lastCommittedComments stays empty, which keeps commitComments() from writing that
            // text into the note.
            if (!lines) {
                self->commentsTextView->setPlainText(commentsUnreadableText(Surgeon::lastNotDownloaded()));
                return;
            }
            // What the file holds becomes the base against which commitComments() looks for
            // changes.
            self->m_lastCommittedComments = *lines;
            self->commentsTextView->setPlainText(lines->join(u'\n'));
            self->commentsTextView->setReadOnly(false);
            self->fitContent();
        });
}

void QHCalendarTaskEditViewController::commitComments()
{
    // The lines never arrived, so whatever the field shows is not the user's text.
    if (!m_lastCommittedComments)
        return;
    const QString text = commentsTextView->toPlainText();
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    // Only blank lines at the end go, such as those left by a last Return. Lines a, blank, b,
    // blank become a, blank, b.
    while (!lines.isEmpty() && QHUnicode::trimmedWhitespaceAndNewlines(lines.last()).isEmpty())
        lines.removeLast();
    if (lines == *m_lastCommittedComments)
        return;
    // Remembered before the write ends, so hiding the editor again without a change writes
    // nothing.
    m_lastCommittedComments = lines;
    const TaskCard card = m_card;
    QPointer<QWidget> window = reportWindow;
    QPointer<QHPopover> popover = hostPopover;
    Surgeon::setComments(card.noteID, card.taskID, card.paragraphIndex, lines,
        [card, window, popover](bool ok) { reportFailure(ok, card, window, popover); });
}

void QHCalendarTaskEditViewController::insertDateClicked()
{
    auto *calendar = new QCalendarWidget;
    calendar->setSelectedDate(QDate::currentDate());
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(calendar);
    // One pick can send both signals, as a double click does. m_datePickerArmed lets only the
    // first insert a date.
    connect(calendar, &QCalendarWidget::clicked, this, [this](const QDate &date) { commentDatePicked(date); });
    connect(calendar, &QCalendarWidget::activated, this, [this](const QDate &date) { commentDatePicked(date); });
    if (datePopover)
        datePopover->close();
    auto *popover = new QHPopover(this);
    popover->setBehavior(QHPopover::Behavior::transient);
    popover->setContentWidget(holder);
    connect(popover, &QHPopover::closed, popover, &QObject::deleteLater);
    popover->showRelativeTo(insertDateButton->rect(), insertDateButton, Qt::BottomEdge);
    datePopover = popover;
    // Armed once for each calendar shown, and disarmed by the first date picked.
    m_datePickerArmed = true;
}

void QHCalendarTaskEditViewController::commentDatePicked(const QDate &date)
{
    if (!m_datePickerArmed)
        return;
    m_datePickerArmed = false;
    // Dropping the pointer as well means that the next insertDateClicked() finds no old popover to
    // close.
    const auto closeDatePopover = [this] {
        if (datePopover)
            datePopover->close();
        datePopover = nullptr;
    };
    // The comments are still loading or could not be read, so there is nothing to insert into;
    // only the calendar goes.
    if (commentsTextView->isReadOnly()) {
        closeDatePopover();
        return;
    }
    const QString locale = QHDateTemplate::currentLocaleName();
    // Noon in UTC, formatted in UTC, gives exactly the day picked, whatever the local time zone.
    const QString text = QHDateFormatter::withStyles(QHDateFormatter::Style::medium, QHDateFormatter::Style::none,
                             locale, QTimeZone::utc())
                             .format(QDateTime(date, QTime(12, 0), Qt::UTC))
        + u' ';
    QTextCursor cursor = commentsTextView->textCursor();
    // At the caret while the comments have the focus, else at their end.
    if (window()->focusWidget() != commentsTextView)
        cursor.movePosition(QTextCursor::End);
    // Text selected in the comments is replaced by the date.
    cursor.insertText(text);
    commentsTextView->setTextCursor(cursor);
    // The calendar closes before the focus is set, so that typing continues in the comments right
    // behind the date.
    closeDatePopover();
    commentsTextView->setFocus(Qt::OtherFocusReason);
}
