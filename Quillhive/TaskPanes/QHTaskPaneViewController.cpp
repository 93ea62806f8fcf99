/*
 * Shows no task, one task or several, and turns what the user does into writes. For one task the
 * field handlers compare each value with the stored one and keep the differences in m_draft, which
 * commitDraft() writes and discardDraft() drops; show() commits it before it replaces m_items,
 * since the draft belongs to the task shown. Choices for several tasks skip the draft and are
 * written at once, one task after another. Filling the widgets raises m_filling so that their
 * signals are not taken for edits. Context and comments are read asynchronously, and tokens drop
 * answers that come too late.
 */
#include "QHTaskPaneViewController.h"

#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHPendingNoteChanges.h"
#include "QHCore/TaskEdits/QHTaskFileSurgeon.h"
#include "QHCore/TaskEdits/QHTaskLineText.h"
#include "QHCore/TaskLists/QHTaskCardText.h"
#include "QHCore/Tasks/QHTaskCommentStamp.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"
#include "Quillhive/TaskPanes/QHRepeatChoice.h"
#include "Quillhive/TaskPanes/QHRepeatCustomViewController.h"
#include "Quillhive/TaskPanes/QHTaskPaneTextView.h"
#include "Quillhive/TaskWidgets/QHTaskCardStyle.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <memory>

namespace {

using Surgeon = QHTaskFileSurgeon;

// A title's position is the stored value: index 2 is "Done" and is written as status 2. The batch
// handlers also count on exactly four titles in this list and in the next, so adding or reordering
// one changes what is written.
const QStringList statusTitles { QStringLiteral("Not Started"), QStringLiteral("In Progress"), QStringLiteral("Done"),
    QStringLiteral("Cancelled") };
const QStringList priorityTitles { QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"),
    QStringLiteral("High") };
// Stands in front of the four titles when the selected tasks disagree, and shifts each of them by
// one place.
const QString mixedTitle = QStringLiteral("Mixed");
const QString downloadingText = QStringLiteral("These comments are downloading from the cloud…");
const QString offlineText
    = QStringLiteral("These comments can be changed once this note downloads. There's no network connection.");
const QString notDownloadedText = QStringLiteral("These comments can be changed once this note has downloaded.");

// Guarded pointers, so that a pane that has been destroyed reads as null instead of dangling. The
// list lives inside the function and is therefore made on first use, whatever the order in which
// static objects are set up.
QList<QPointer<QHTaskPaneViewController>> &registry()
{
    static QList<QPointer<QHTaskPaneViewController>> panes;
    return panes;
}

QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

QLabel *label(const QString &text, qreal points, bool wraps, QFont::Weight weight = QFont::Normal)
{
    auto *result = new QLabel(text);
    result->setFont(systemFont(points, weight));
    result->setWordWrap(wraps);
    result->setTextFormat(Qt::PlainText);
    return result;
}

QPushButton *button(const QString &title, qreal points = 13)
{
    auto *result = new QPushButton(title);
    result->setFont(systemFont(points));
    return result;
}

QString colorStyle(const QColor &color)
{
    return QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb));
}

// Asks the window for its focus widget instead of calling hasFocus(), so the answer stays true
// while the window is inactive. A field the user was typing in is thus still spared from refills
// when they switch to another application.
bool isFirstResponder(const QWidget *view)
{
    return view->window()->focusWidget() == view;
}

QDateTime startOfDay(QDate day)
{
    return QHCalendar::current().startOfDay(day);
}

QDate today()
{
    return QHCalendar::current().day(QDateTime::currentDateTime());
}

// Days are compared and turned into instants through the same calendar as in startOfDay() and
// today(), so a day picked, stored and read back comes out as the same day.
QDate dayOf(const QDateTime &instant)
{
    return QHCalendar::current().day(instant);
}

// The words as one line: every line break a space, spaces and tabs trimmed at both ends.
QString oneLineWords(const QString &text)
{
    QString joined = text;
    // Each break character gives a space of its own: "a\nb" becomes "a b", while "a\r\nb" becomes
    // "a  b" with two.
    for (const QChar breakCharacter : { QChar(u'\r'), QChar(u'\n'), QChar(0x2028), QChar(0x2029) })
        joined.replace(breakCharacter, u' ');
    return QHTaskLineText::trimmedSpacesAndTabs(joined).toString();
}

// Leaves the popup with four entries when the tasks agree and with five, "Mixed" first, when they
// differ. Statuses 2, 2, 2 select "Done" at index 2; statuses 0 and 2 select "Mixed" at index 0
// and put "Done" at index 3. The batch handlers tell the two layouts apart by the number of
// entries. A shared value outside the titles selects the first one.
void fillBatchPopup(QComboBox *popup, const QStringList &titles, const QList<qint64> &values)
{
    popup->clear();
    const QSet<qint64> distinct(values.cbegin(), values.cend());
    if (distinct.size() == 1) {
        popup->addItems(titles);
        const qint64 value = *distinct.cbegin();
        popup->setCurrentIndex(value >= 0 && value < titles.size() ? int(value) : 0);
    } else {
        popup->addItem(mixedTitle);
        popup->addItems(titles);
        popup->setCurrentIndex(0);
    }
}

std::optional<QString> noteText(const QUuid &noteID)
{
    try {
        // A context of its own for each call, because loadContext() calls this from a background
        // thread. A note that is not found and a fetch that throws both give none, so no exception
        // leaves the background work.
        const auto context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        descriptor.fetchLimit = 1;
        const auto rows = context->fetch(descriptor);
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first()->text();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QHTaskPaneViewController::QHTaskPaneViewController(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Task"));
    // The widgets have to exist before applyTheme() colours them and show() sets their visibility.
    // Showing an empty list at the end puts the pane into its "select a task" state.
    build();
    registry().append(this);
    QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("QHThemeChanged"), this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { applyTheme(); });
    applyTheme();
    show({});
}

QHTaskPaneViewController::~QHTaskPaneViewController()
{
    // The picker is shared and outlives the pane. Its delegate is cleared before it is dismissed,
    // so that nothing it reports while closing reaches an object that is being destroyed; a picker
    // that is serving another pane is left open.
    QHProjectPickerPanel &picker = projectPicker();
    if (picker.pickerDelegate == this) {
        picker.pickerDelegate = nullptr;
        picker.dismiss();
    }
    registry().removeAll(this);
}

QList<QHTaskPaneViewController *> QHTaskPaneViewController::openPanes()
{
    QList<QHTaskPaneViewController *> panes;
    for (const QPointer<QHTaskPaneViewController> &pane : std::as_const(registry())) {
        if (pane)
            panes.append(pane);
    }
    return panes;
}

// The one picker serves every pane, and its pickerDelegate says which of them it is working for at
// the moment. Code that handles its keys or closes it has to check the delegate first.
QHProjectPickerPanel &QHTaskPaneViewController::projectPicker()
{
    // Made once and kept for the run, like the panes' shared state.
    static QHProjectPickerPanel *picker = new QHProjectPickerPanel;
    return *picker;
}

// ---- Building ----

void QHTaskPaneViewController::build()
{
    // Lays out a thin separator beside a column that holds the scroll area and, below it, the bar
    // of pending edits. The single-task and several-task views sit in the same stack, and show()
    // switches their visibility. The bar is outside the scroll area, so it stays in sight however
    // long the content is.
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFixedWidth(1);
    m_separator = separator;
    root->addWidget(separator);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    root->addLayout(column, 1);

    m_scrollArea = new QScrollArea;
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // The viewport can change its width while the pane keeps its own, for example when the
    // vertical scroll bar appears. eventFilter() watches for that and works out the line width
    // again.
    m_scrollArea->viewport()->installEventFilter(this);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(0);
    m_scrollArea->setWidget(content);
    column->addWidget(m_scrollArea, 1);

    // Registers a widget whose width follows the line width, plus an offset. Word-wrapped labels
    // and the text fields need a definite width to work out their heights, and updateLineWidth()
    // gives it to them.
    const auto tracked = [this](QWidget *widget, int offset) {
        m_lineWidthWidgets.append({ widget, offset });
        return widget;
    };

    m_emptyLabel = label(QStringLiteral("Select a task to see it here."), 13, true);
    tracked(m_emptyLabel, 0);
    stack->addWidget(m_emptyLabel);

    // ---- One task ----
    m_single = new QWidget;
    auto *single = new QVBoxLayout(m_single);
    single->setContentsMargins(0, 0, 0, 0);
    single->setSpacing(12);

    m_wordsView = new QHTaskPaneTextView(QHTaskCardStyle::wordsFont(), 3);
    m_wordsView->setPlaceholderText(QStringLiteral("The task's words"));
    m_wordsView->setAccessibleName(QStringLiteral("Task words"));
    m_wordsView->returnCommits = true;
    // The callbacks are plain functions kept in the text views, not connections that Qt would
    // break when the pane goes, so they check a guarded pointer before they call it.
    QPointer<QHTaskPaneViewController> self(this);
    m_wordsView->onCommit = [self] {
        if (self)
            self->returnInWords();
    };
    m_wordsView->onCancel = [self] {
        if (self)
            self->escape();
    };
    connect(m_wordsView, &QHTaskPaneTextView::edited, this, &QHTaskPaneViewController::wordsEdited);
    single->addWidget(tracked(m_wordsView, 0));

    m_statusPopup = new QComboBox;
    m_statusPopup->addItems(statusTitles);
    m_statusPopup->setFont(systemFont(13));
    m_statusPopup->setAccessibleName(QStringLiteral("Status"));
    // This signal also fires when code changes the index, so the handler asks m_filling first.
    // Without that, showing a task would look like an edit of it. The checkboxes and date fields
    // below are guarded in the same way.
    connect(m_statusPopup, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            statusChanged();
    });

    const auto datePicker = [this](const QString &name) {
        auto *picker = new QDateEdit;
        picker->setCalendarPopup(true);
        picker->setFont(systemFont(13));
        picker->setAccessibleName(name);
        picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        return picker;
    };
    m_plannedCheckbox = new QCheckBox;
    m_plannedCheckbox->setAccessibleName(QStringLiteral("Has a scheduled day"));
    m_plannedPicker = datePicker(QStringLiteral("Scheduled"));
    m_repeatButton = new QToolButton;
    m_repeatButton->setToolTip(QStringLiteral("Repeat"));
    m_repeatButton->setAccessibleName(QStringLiteral("Repeat"));
    connect(m_repeatButton, &QToolButton::clicked, this, [this] { repeatClicked(); });
    connect(m_plannedCheckbox, &QCheckBox::toggled, this, [this] {
        if (!m_filling)
            plannedToggled();
    });
    connect(m_plannedPicker, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            plannedPicked();
    });

    m_repeatLabel = label(QString(), 11.5, true);
    // The offset is the title column of the grid, 66 wide, plus the spacing of 10: with a line
    // width of 300 the label gets 224.
    tracked(m_repeatLabel, -76);

    m_dueCheckbox = new QCheckBox;
    m_dueCheckbox->setAccessibleName(QStringLiteral("Has a due day"));
    m_duePicker = datePicker(QStringLiteral("Due"));
    connect(m_dueCheckbox, &QCheckBox::toggled, this, [this] {
        if (!m_filling)
            dueToggled();
    });
    connect(m_duePicker, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            duePicked();
    });

    m_priorityPopup = new QComboBox;
    m_priorityPopup->addItems(priorityTitles);
    m_priorityPopup->setFont(systemFont(13));
    m_priorityPopup->setAccessibleName(QStringLiteral("Priority"));
    connect(m_priorityPopup, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            priorityChanged();
    });

    m_projectButton = button(QString());
    m_projectButton->setAccessibleName(QStringLiteral("Project"));
    m_projectButton->installEventFilter(this);
    connect(m_projectButton, &QPushButton::clicked, this, [this] { projectClicked(); });
    // The button gets a maximum instead of a fixed width: a short project name keeps it small, and
    // a long one cannot push it past the column.
    m_lineWidthMaximums.append({ m_projectButton, -76 });

    const auto row = [](std::initializer_list<QWidget *> widgets) {
        auto *widget = new QWidget;
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        for (QWidget *child : widgets)
            layout->addWidget(child);
        layout->addStretch(1);
        return widget;
    };
    // Builds the title and field columns for both the single view and the several view. The titles
    // are added to m_secondaryLabels here, which is how applyTheme() finds them.
    const auto grid = [this](const QList<QPair<QString, QWidget *>> &rows) {
        auto *layout = new QGridLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setVerticalSpacing(9);
        layout->setHorizontalSpacing(10);
        layout->setColumnMinimumWidth(0, 66);
        for (int i = 0; i < rows.size(); ++i) {
            QLabel *title = label(rows[i].first, 13, false);
            title->setMinimumWidth(66);
            m_secondaryLabels.append(title);
            layout->addWidget(title, i, 0, Qt::AlignVCenter);
            layout->addWidget(rows[i].second, i, 1, Qt::AlignVCenter | Qt::AlignLeft);
        }
        return layout;
    };
    m_fieldsGrid = grid({ { QStringLiteral("Status"), m_statusPopup },
        { QStringLiteral("Scheduled"), row({ m_plannedCheckbox, m_plannedPicker, m_repeatButton }) },
        { QString(), m_repeatLabel }, { QStringLiteral("Due"), row({ m_dueCheckbox, m_duePicker }) },
        { QStringLiteral("Priority"), m_priorityPopup }, { QStringLiteral("Project"), m_projectButton } });
    single->addLayout(m_fieldsGrid);
    // The stack puts 12 between its rows by itself, so a spacer is written as the wanted gap less
    // 12: here 16 - 12 adds 4, for a gap of 16.
    single->addSpacing(16 - 12);

    m_commentsHeading = label(QStringLiteral("Comments"), 12, false, QFont::Medium);
    m_stampButton = button(QStringLiteral("Date and time"), 12);
    m_stampButton->setIcon(QIcon(QStringLiteral(":/symbols/calendar.badge.clock.svg")));
    m_stampButton->setToolTip(QStringLiteral("Add the date and time to a comment. Right-click to choose a date."));
    m_stampButton->setAccessibleName(QStringLiteral("Add the date and time to a comment"));
    // The comments keep the focus, so that the stamp goes where the user is typing.
    m_stampButton->setFocusPolicy(Qt::NoFocus);
    // Stays disabled until loadComments() has read the note's own comment lines, since a stamp put
    // in earlier would have nothing to be compared with.
    m_stampButton->setEnabled(false);
    m_stampButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_stampButton, &QPushButton::clicked, this, [this] { stampNow(); });
    connect(m_stampButton, &QPushButton::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!m_stampButton->isEnabled())
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Date and Time Now"), this, [this] { stampNow(); });
        QAction *choose = menu.addAction(QStringLiteral("Choose a Date…"));
        // The caret and editing state of the moment the item is chosen, not of the day's pick.
        const bool editing = isFirstResponder(m_commentsView);
        // Read before the menu runs and handed by value to the calendar's handler, because the
        // menu and the calendar may both move the focus before a day is picked.
        const qsizetype cursor = m_commentsView->textCursor().selectionStart();
        connect(choose, &QAction::triggered, this, [this, editing, cursor] {
            auto *popup = new QMenu(this);
            popup->setAttribute(Qt::WA_DeleteOnClose);
            auto *calendar = new QCalendarWidget;
            calendar->setSelectedDate(today());
            auto *holder = new QWidgetAction(popup);
            holder->setDefaultWidget(calendar);
            popup->addAction(holder);
            // Closing the popup only schedules its deletion, so the values captured here are still
            // there when stampDay() runs on the next line. The popup is the connection's context,
            // so the handler goes with it.
            connect(calendar, &QCalendarWidget::activated, popup, [this, popup, editing, cursor](QDate day) {
                popup->close();
                stampDay(day, editing, cursor);
            });
            popup->popup(m_stampButton->mapToGlobal(QPoint(0, m_stampButton->height())));
        });
        menu.exec(m_stampButton->mapToGlobal(at));
    });
    auto *headingRow = new QWidget;
    auto *headingLayout = new QHBoxLayout(headingRow);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->addWidget(m_commentsHeading);
    headingLayout->addStretch(1);
    headingLayout->addWidget(m_stampButton);
    single->addWidget(tracked(headingRow, 0));
    single->addSpacing(4 - 12);

    // returnCommits stays false for this field, so Return starts a new comment line and Tab types
    // a tab, where in the words field they commit and move the focus.
    m_commentsView = new QHTaskPaneTextView(systemFont(13), 2);
    m_commentsView->setPlaceholderText(QStringLiteral("Add a comment…"));
    m_commentsView->setAccessibleName(QStringLiteral("Comments"));
    m_commentsView->onCancel = [self] {
        if (self)
            self->escape();
    };
    connect(m_commentsView, &QHTaskPaneTextView::edited, this, &QHTaskPaneViewController::commentsEdited);
    single->addWidget(tracked(m_commentsView, 0));
    single->addSpacing(4 - 12);

    m_commentsNote = label(QString(), 11, true);
    single->addWidget(tracked(m_commentsNote, 0));
    single->addSpacing(16 - 12);
    m_placeLabel = label(QString(), 12, true, QFont::Medium);
    single->addWidget(tracked(m_placeLabel, 0));
    single->addSpacing(4 - 12);
    m_contextText = new QLabel;
    m_contextText->setWordWrap(true);
    m_contextText->setTextFormat(Qt::RichText);
    m_contextText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    single->addWidget(tracked(m_contextText, 0));

    m_openButton = button(QStringLiteral("Open in Note"));
    m_moveButton = button(QStringLiteral("Move to Note…"));
    // Asked once, while the pane is built; the answer at that moment decides whether the button
    // starts enabled.
    m_moveButton->setEnabled(QHTaskWindows::canShowTaskMovePanel());
    m_deleteButton = button(QStringLiteral("Delete Task…"));
    m_deleteButton->setIcon(QIcon(QStringLiteral(":/symbols/trash.svg")));
    m_deleteButton->setStyleSheet(QStringLiteral("QPushButton { %1 }").arg(colorStyle(QHEditorColors::systemRed())));
    // The callbacks are taken by reference and read at the click, so the owner may set or change
    // them after the pane has been built. The item passed on lies inside m_items: a callback that
    // leads to show() has to copy what it needs from it first.
    const auto callOwner = [this](const std::function<void(const QHTaskListItem &)> &callback) {
        if (isSingle() && callback)
            callback(m_items.first());
    };
    connect(m_openButton, &QPushButton::clicked, this, [this, callOwner] { callOwner(onOpenNote); });
    connect(m_moveButton, &QPushButton::clicked, this, [this, callOwner] { callOwner(onMove); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this, callOwner] { callOwner(onDelete); });
    auto *buttonRow = new QWidget;
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_openButton);
    buttons->addWidget(m_moveButton);
    buttons->addStretch(1);
    buttons->addWidget(m_deleteButton);
    single->addWidget(tracked(buttonRow, 0));
    stack->addWidget(m_single);

    // ---- Several tasks ----
    m_several = new QWidget;
    auto *several = new QVBoxLayout(m_several);
    several->setContentsMargins(0, 0, 0, 0);
    several->setSpacing(12);
    m_countLabel = new QLabel;
    m_countLabel->setFont(QHTaskCardStyle::wordsFont());
    several->addWidget(m_countLabel);
    m_namesLabel = label(QString(), 13, true);
    several->addWidget(tracked(m_namesLabel, 0));
    m_batchStatus = new QComboBox;
    m_batchStatus->setFont(systemFont(13));
    m_batchStatus->setAccessibleName(QStringLiteral("Status for all"));
    // Unlike currentIndexChanged, activated fires for a choice by the user and not when code sets
    // the index. Choosing the entry that is already selected also arrives here.
    connect(m_batchStatus, &QComboBox::activated, this, [this] { batchStatusChanged(); });
    m_batchPriority = new QComboBox;
    m_batchPriority->setFont(systemFont(13));
    m_batchPriority->setAccessibleName(QStringLiteral("Priority for all"));
    connect(m_batchPriority, &QComboBox::activated, this, [this] { batchPriorityChanged(); });
    // The member pointer says which field the choices go to, so that the scheduled and due menus
    // share one builder. The button's text remains "Choose…", because a choice is carried out at
    // once and not kept as a state.
    const auto pullDown = [this](const QString &name, void (QHTaskPaneViewController::*chosen)(BatchDate)) {
        auto *pull = new QToolButton;
        pull->setText(QStringLiteral("Choose…"));
        pull->setFont(systemFont(13));
        pull->setAccessibleName(name);
        pull->setPopupMode(QToolButton::InstantPopup);
        pull->setToolButtonStyle(Qt::ToolButtonTextOnly);
        auto *menu = new QMenu(pull);
        const QList<QPair<QString, BatchDate>> choices { { QStringLiteral("Today"), BatchDate::today },
            { QStringLiteral("Tomorrow"), BatchDate::tomorrow }, { QStringLiteral("Next Week"), BatchDate::nextWeek },
            { QStringLiteral("Clear"), BatchDate::clear } };
        for (const auto &[title, choice] : choices)
            menu->addAction(title, this, [this, chosen, choice] { (this->*chosen)(choice); });
        pull->setMenu(menu);
        return pull;
    };
    m_batchPlanned = pullDown(QStringLiteral("Scheduled date for all"), &QHTaskPaneViewController::batchPlannedChosen);
    m_batchDue = pullDown(QStringLiteral("Due date for all"), &QHTaskPaneViewController::batchDueChosen);
    several->addLayout(
        grid({ { QStringLiteral("Status"), m_batchStatus }, { QStringLiteral("Priority"), m_batchPriority },
            { QStringLiteral("Scheduled"), m_batchPlanned }, { QStringLiteral("Due"), m_batchDue } }));
    stack->addWidget(m_several);
    stack->addStretch(1);

    // ---- The bar of pending edits ----
    m_draftBar = new QWidget;
    m_draftBar->setAccessibleName(QStringLiteral("Unsaved changes"));
    // Needed for the palette's window colour, set in applyTheme(), to be painted behind the bar.
    m_draftBar->setAutoFillBackground(true);
    auto *bar = new QHBoxLayout(m_draftBar);
    bar->setContentsMargins(14, 0, 14, 0);
    bar->setSpacing(8);
    m_draftLabel = label(QStringLiteral("Unsaved changes"), 12, false);
    m_secondaryLabels.append(m_draftLabel);
    m_cancelButton = button(QStringLiteral("Cancel"));
    m_saveButton = button(QStringLiteral("Save"));
    m_saveButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { discardDraft(); });
    connect(m_saveButton, &QPushButton::clicked, this, [this] { commitDraft(); });
    bar->addWidget(m_draftLabel);
    bar->addStretch(1);
    bar->addWidget(m_cancelButton);
    bar->addWidget(m_saveButton);
    m_draftBar->setFixedHeight(draftBarHeight);
    m_draftBar->hide();
    column->addWidget(m_draftBar);

    m_secondaryLabels.prepend(m_repeatLabel);
    m_secondaryLabels << m_commentsHeading << m_commentsNote << m_placeLabel << m_namesLabel;
    // Comes after the last tracked() call, so that every registered widget gets its width. A later
    // call with the same width returns early and would leave out a widget that was registered in
    // between.
    updateLineWidth();
}

// Runs once from the constructor and again at each theme change. It may touch colours only through
// what it can reach again: the labels listed in m_secondaryLabels, the two text fields and the
// last context.
void QHTaskPaneViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.tableBackground());
    setPalette(palette);
    QPalette barPalette = m_draftBar->palette();
    barPalette.setColor(QPalette::Window, theme.backgroundText());
    m_draftBar->setPalette(barPalette);
    for (QHTaskPaneTextView *view : { m_wordsView, m_commentsView }) {
        view->setColors(theme.backgroundText(), theme.bodyText());
        view->applyBorderColor();
    }
    m_countLabel->setStyleSheet(colorStyle(theme.bodyText()));
    m_emptyLabel->setStyleSheet(colorStyle(theme.lightText()));
    for (QLabel *secondary : std::as_const(m_secondaryLabels))
        secondary->setStyleSheet(colorStyle(theme.cellSubTitle()));
    // The context's colours are written into its HTML, so a style sheet cannot change them. The
    // markup is built again from the context kept by loadContext().
    if (m_lastContext)
        m_contextText->setText(contextHTML(*m_lastContext));
}

// ---- Showing tasks ----

void QHTaskPaneViewController::show(const QList<QHTaskListItem> &items)
{
    // Tells a refresh of the task already shown from a change of task. A refresh keeps the pending
    // edits, the focus and the text being typed; a change commits the edits and fills everything
    // anew. Going to none or to several tasks counts as a change.
    const bool same = items.size() == 1 && m_items.size() == 1 && items.first().id == m_items.first().id;
    if (!same) {
        // Has to run while m_items still holds the old task, since commitDraft() writes to the
        // first item there. The focus is then dropped, because a focused comments field would be
        // left alone by loadComments() and go on showing the old task's text.
        commitDraft();
        clearFocusFromTextViews();
    }
    // A copy, because the next line overwrites the item that it is compared with further down.
    const std::optional<QHTaskListItem> previous = m_items.size() == 1 ? std::optional(m_items.first()) : std::nullopt;
    m_items = items;
    m_emptyLabel->setVisible(items.isEmpty());
    m_single->setVisible(items.size() == 1);
    m_several->setVisible(items.size() >= 2);
    if (items.size() == 1) {
        const QHTaskListItem &item = items.first();
        bool unchanged = false;
        // Pending edits keep a refresh from putting stored values over what the user has chosen.
        // Text, paragraph and comment decide apart from that whether the note has to be read
        // again.
        if (same) {
            if (m_draft.isEmpty())
                fillFields(item, true);
            unchanged = previous && previous->text == item.text && previous->paragraphIndex == item.paragraphIndex
                && previous->comment == item.comment;
        } else {
            fillFields(item, false);
        }
        if (!unchanged) {
            // Comments with a pending edit are not read again: loadComments() forgets the
            // committed lines and makes the field read-only, which would stop the user in
            // mid-edit.
            loadContext(item, same);
            if (!m_draft.comments)
                loadComments(item);
        }
    } else if (items.size() >= 2) {
        showSeveral(items);
    }
    updateDraftBar();
}

void QHTaskPaneViewController::fillFields(const QHTaskListItem &item, bool sameTask)
{
    // Raised for the whole method and put back to its former value on leaving it, so that none of
    // the changes below ends up in the draft.
    const QScopedValueRollback filling(m_filling, true);
    // While the user is typing the words of this very task, both the field and m_shownWords stay
    // as they are. They belong together: wordsEdited() measures the typed text against
    // m_shownWords.
    if (!(sameTask && isFirstResponder(m_wordsView))) {
        m_shownWords = QHTaskLists::wordsOnly(item.text);
        m_wordsView->setText(m_shownWords);
    }
    // The popup has entries 0 to 3; a stored value outside them is shown as the nearest one.
    m_statusPopup->setCurrentIndex(int(std::clamp<qint64>(item.statusRaw, 0, 3)));
    m_priorityPopup->setCurrentIndex(int(std::clamp<qint64>(item.priority, 0, 3)));
    m_plannedCheckbox->setChecked(item.scheduled.has_value());
    m_plannedPicker->setEnabled(item.scheduled.has_value());
    m_dueCheckbox->setChecked(item.due.has_value());
    m_duePicker->setEnabled(item.due.has_value());
    m_duePicker->setDate(item.due ? dayOf(*item.due) : today());
    // The limit follows the due field, so it is set after the due day and before the scheduled
    // one. With the limit of the previous task still in force, say the 10th, a scheduled day of
    // the 20th would be cut down to the 10th.
    updatePlannedLimit();
    // Without a scheduled day the disabled field already proposes one, the due day or else today,
    // and ticking the box takes over what it shows.
    m_plannedPicker->setDate(item.scheduled ? dayOf(*item.scheduled) : item.due ? dayOf(*item.due) : today());
    refreshRepeatControls();
    m_projectButton->setText(projectTitle(item.project, item.projectIsInherited));
    m_placeLabel->setText(QStringLiteral("In its note · ") + QHTaskCardText::place(item, false));
    if (!sameTask) {
        m_lastContext.reset();
        m_contextText->hide();
    }
}

void QHTaskPaneViewController::showSeveral(const QList<QHTaskListItem> &items)
{
    m_countLabel->setText(QString::number(items.size()) + QStringLiteral(" tasks"));
    QStringList names;
    // Names five tasks at most and counts the rest: seven tasks give five lines and "and 2 more".
    for (qsizetype i = 0; i < std::min<qsizetype>(items.size(), 5); ++i)
        names << QStringLiteral("• ") + items[i].words();
    if (items.size() > 5)
        names << QStringLiteral("and ") + QString::number(items.size() - 5) + QStringLiteral(" more");
    m_namesLabel->setText(names.join(u'\n'));
    QList<qint64> statuses;
    QList<qint64> priorities;
    for (const QHTaskListItem &item : items) {
        statuses << item.statusRaw;
        priorities << item.priority;
    }
    const QScopedValueRollback filling(m_filling, true);
    fillBatchPopup(m_batchStatus, statusTitles, statuses);
    fillBatchPopup(m_batchPriority, priorityTitles, priorities);
}

// Keeps the scheduled day from being later than the due day. Lowering the maximum moves a later
// day back and fires dateChanged: with the 20th scheduled and the due day moved to the 15th, the
// field drops to the 15th and, unless m_filling is up, plannedPicked() puts that into the draft.
void QHTaskPaneViewController::updatePlannedLimit()
{
    if (m_dueCheckbox->isChecked())
        m_plannedPicker->setMaximumDate(m_duePicker->date());
    else
        m_plannedPicker->clearMaximumDate();
}

std::optional<QHTaskRepeat> QHTaskPaneViewController::effectiveRepeatRule() const
{
    // The draft's optional values are nested. The outer one says whether there is a pending
    // change, the inner one what it changes to, with none for removal. A scheduled day pending
    // removal therefore means no repeat, whatever the task has stored.
    if (!isSingle() || (m_draft.scheduled && !*m_draft.scheduled))
        return std::nullopt;
    // A pending rule comes before the stored one, even when it is none.
    return m_draft.repeatRule ? *m_draft.repeatRule : m_items.first().repeatRule();
}

QDateTime QHTaskPaneViewController::repeatAnchor() const
{
    // Reads the controls instead of the draft or the item, as they show the days as they would be
    // after saving. Unticked boxes count as no day, although their fields still hold a date.
    const std::optional<QDateTime> planned
        = m_plannedCheckbox->isChecked() ? std::optional(startOfDay(m_plannedPicker->date())) : std::nullopt;
    const std::optional<QDateTime> due
        = m_dueCheckbox->isChecked() ? std::optional(startOfDay(m_duePicker->date())) : std::nullopt;
    return QHTaskRepeat::anchor(planned, due, QDateTime::currentDateTime(), QHCalendar::current());
}

// Has to run after each change of the rule or of either day, because the icon's colour depends on
// the first and the sentence on all three.
void QHTaskPaneViewController::refreshRepeatControls()
{
    const std::optional<QHTaskRepeat> rule = effectiveRepeatRule();
    const QColor tint = rule ? QHEditorColors::accent() : QHTheme::shared().bodyText();
    m_repeatButton->setIcon(QIcon(
        QHSymbolImage::tinted(QHSymbolImage::templateImage(QStringLiteral("repeat"), 16, devicePixelRatioF()), tint)));
    m_repeatLabel->setVisible(rule.has_value());
    if (!rule)
        return;
    const QString summary = rule->summary(repeatAnchor(), QHCalendar::current());
    // Lowered at its first letter to stand inside a sentence: a summary "Every week" gives "Due
    // every week", or "Repeats every week once it has a scheduled date." It is used unchanged when
    // the task has a scheduled day and no due day.
    const QString lowered = summary.isEmpty() ? summary : summary.left(1).toLower() + summary.mid(1);
    if (!m_plannedCheckbox->isChecked())
        m_repeatLabel->setText(QStringLiteral("Repeats ") + lowered + QStringLiteral(" once it has a scheduled date."));
    else if (m_dueCheckbox->isChecked())
        m_repeatLabel->setText(QStringLiteral("Due ") + lowered);
    else
        m_repeatLabel->setText(summary);
}

void QHTaskPaneViewController::repeatClicked()
{
    if (!isSingle())
        return;
    QPointer<QHTaskPaneViewController> self(this);
    QMenu *menu = QHRepeatChoice::menu(
        effectiveRepeatRule(), repeatAnchor(),
        [self](QAction *item) {
            if (!self)
                return;
            // An item that carries no choice leads to no rule, which takes the repeat away.
            const std::optional<QHRepeatChoice> choice = QHRepeatChoice::of(item);
            self->applyRepeat(choice ? choice->rule : std::nullopt);
        },
        [self](QAction *) {
            if (self)
                self->customRepeat();
        });
    // The deletion waits for the event loop, so the chosen item is still alive when its handler
    // runs, even though the menu is already hiding.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(m_repeatButton->mapToGlobal(QPoint(0, m_repeatButton->height() + 4)));
}

void QHTaskPaneViewController::customRepeat()
{
    // A popover left open is closed first, so that two of them do not edit the same rule from
    // different starting points.
    if (m_repeatPopover)
        m_repeatPopover->close();
    const std::optional<QDateTime> planned
        = m_plannedCheckbox->isChecked() ? std::optional(startOfDay(m_plannedPicker->date())) : std::nullopt;
    const std::optional<QDateTime> due
        = m_dueCheckbox->isChecked() ? std::optional(startOfDay(m_duePicker->date())) : std::nullopt;
    // Cancel changes nothing; Done applies the rule.
    m_repeatPopover = QHRepeatCustomViewController::showInPopover(
        QHTaskRepeat::Custom(effectiveRepeatRule(), repeatAnchor(), QHCalendar::current()), planned, due, this,
        m_repeatButton, [this](const QHTaskRepeat &rule) { applyRepeat(rule); });
}

void QHTaskPaneViewController::applyRepeat(const std::optional<QHTaskRepeat> &rule)
{
    if (!isSingle())
        return;
    const QHTaskListItem &task = m_items.first();
    if (rule && !m_plannedCheckbox->isChecked()) {
        // A repeat counts from a scheduled day: the due day, else today.
        const QDateTime day = m_dueCheckbox->isChecked() ? startOfDay(m_duePicker->date()) : startOfDay(today());
        {
            // Ticking the box would otherwise call plannedToggled(), which would record the
            // field's old date before the right one is set. The draft is updated by hand below
            // instead.
            const QScopedValueRollback filling(m_filling, true);
            m_plannedCheckbox->setChecked(true);
            m_plannedPicker->setEnabled(true);
            m_plannedPicker->setDate(dayOf(day));
        }
        // The stored day may come back this way: the user unticks a task scheduled for the 3rd,
        // then picks a repeat while it is due on the 3rd. The pending removal is then dropped, as
        // nothing differs any more.
        if (isSameDay(day, task.scheduled))
            m_draft.scheduled.reset();
        else
            m_draft.scheduled = std::optional(day);
    }
    // Can hold here only when no rule was chosen, as a rule would have set a scheduled day above.
    // In that state the choice is kept as an explicit change, even if it equals the stored rule.
    const bool removesScheduled = m_draft.scheduled && !*m_draft.scheduled;
    if (rule == task.repeatRule() && !removesScheduled)
        m_draft.repeatRule.reset();
    else
        m_draft.repeatRule = rule;
    refreshRepeatControls();
    updateDraftBar();
}

void QHTaskPaneViewController::updateDraftBar()
{
    m_draftBar->setVisible(!m_draft.isEmpty() && isSingle());
}

// ---- Committing and discarding ----

void QHTaskPaneViewController::commitDraft()
{
    if (!isSingle() || m_draft.isEmpty())
        return;
    // The draft is taken and emptied before the write starts. Edits made while it runs collect in
    // a fresh draft, and a second call, such as the one from hideEvent(), finds nothing to write
    // twice.
    const QHTaskDraft taken = m_draft;
    m_draft = QHTaskDraft();
    updateDraftBar();
    // A task cannot be left without words: the field returns to the last shown ones with a beep,
    // and the rest of the draft still goes to save().
    if (taken.hasEmptyWords()) {
        QApplication::beep();
        m_wordsView->setText(m_shownWords);
    }
    // A copy, since m_items may hold another task, or none, by the time the report comes back.
    const QHTaskListItem saved = m_items.first();
    QPointer<QHTaskPaneViewController> self(this);
    taken.save(saved, [self, saved, taken](const QHNoteWriteReport &report) {
        if (!self)
            return;
        // Shown even if the user has moved on to another task. Only the restoring below depends on
        // the same task still being there.
        self->showReport(report);
        if (report.isClean() || !self->isSingle() || self->m_items.first().id != saved.id)
            return;
        // While the task is still shown, what failed stays pending so that Save can try again;
        // edits made since keep their values.
        QHTaskDraft &draft = self->m_draft;
        if (!draft.words && !taken.hasEmptyWords())
            draft.words = taken.words;
        if (!draft.statusRaw)
            draft.statusRaw = taken.statusRaw;
        if (!draft.due)
            draft.due = taken.due;
        if (!draft.scheduled)
            draft.scheduled = taken.scheduled;
        if (!draft.repeatRule)
            draft.repeatRule = taken.repeatRule;
        if (!draft.priority)
            draft.priority = taken.priority;
        if (!draft.project)
            draft.project = taken.project;
        if (!draft.comments)
            draft.comments = taken.comments;
        self->showDraftValues();
        self->updateDraftBar();
    });
}

void QHTaskPaneViewController::showDraftValues()
{
    // A refresh of the task while the write ran may have put its stored values back.
    const QScopedValueRollback filling(m_filling, true);
    // Compared first, because setting the text clears the undo history and moves the caret, which
    // is not wanted while the field already shows the draft.
    if (m_draft.words && m_wordsView->text() != *m_draft.words)
        m_wordsView->setText(*m_draft.words);
    if (m_draft.statusRaw)
        m_statusPopup->setCurrentIndex(*m_draft.statusRaw);
    if (m_draft.priority)
        m_priorityPopup->setCurrentIndex(std::clamp(*m_draft.priority, 0, 3));
    // The due day goes in before the scheduled one, together with its limit, or the scheduled day
    // could be cut to an outdated maximum.
    if (m_draft.due) {
        m_dueCheckbox->setChecked(m_draft.due->has_value());
        m_duePicker->setEnabled(m_draft.due->has_value());
        if (*m_draft.due)
            m_duePicker->setDate(dayOf(**m_draft.due));
        updatePlannedLimit();
    }
    if (m_draft.scheduled) {
        m_plannedCheckbox->setChecked(m_draft.scheduled->has_value());
        m_plannedPicker->setEnabled(m_draft.scheduled->has_value());
        if (*m_draft.scheduled)
            m_plannedPicker->setDate(dayOf(**m_draft.scheduled));
    }
    if (m_draft.project)
        m_projectButton->setText(projectTitle(*m_draft.project, false));
    // Compared as lines, so that blank lines at the end of the field do not cause it to be set
    // again.
    if (m_draft.comments && commentLines(m_commentsView->text()) != *m_draft.comments)
        m_commentsView->setText(m_draft.comments->join(u'\n'));
    refreshRepeatControls();
}

void QHTaskPaneViewController::discardDraft()
{
    if (m_draft.isEmpty())
        return;
    m_draft = QHTaskDraft();
    if (isSingle()) {
        const QHTaskListItem &item = m_items.first();
        // Set here as well because fillFields() leaves the words alone while their field has the
        // focus, and a discard has to reset them even then.
        m_shownWords = QHTaskLists::wordsOnly(item.text);
        m_wordsView->setText(m_shownWords);
        fillFields(item, true);
        // Without committed lines the comments have not been read, so there was no edit of them to
        // take back.
        if (m_committedComments)
            m_commentsView->setText(m_committedComments->join(u'\n'));
    }
    updateDraftBar();
}

void QHTaskPaneViewController::showReport(const QHNoteWriteReport &report)
{
    if (report.isClean())
        return;
    // The hook may be unset, in which case the report is not shown.
    if (const auto &show = QHDocumentServices::shared().showReport)
        show(report, window());
}

// ---- Keys and focus ----

void QHTaskPaneViewController::clearFocusFromTextViews()
{
    for (QHTaskPaneTextView *view : { m_wordsView, m_commentsView }) {
        if (isFirstResponder(view))
            view->clearFocus();
    }
}

void QHTaskPaneViewController::returnInWords()
{
    // Saved before onDone, which may hide the pane or move it to another task. hideEvent() then
    // finds an empty draft.
    commitDraft();
    if (QWidget *focus = window()->focusWidget())
        focus->clearFocus();
    if (onDone)
        onDone();
}

void QHTaskPaneViewController::escape()
{
    if (QWidget *focus = window()->focusWidget())
        focus->clearFocus();
    // Discarded before onDone: if that hides the pane, hideEvent() commits what is pending and
    // would save the very edits the user has just cancelled.
    discardDraft();
    if (onDone)
        onDone();
}

void QHTaskPaneViewController::keyPressEvent(QKeyEvent *event)
{
    // Catches Escape from the popups, date fields and buttons when they leave it unhandled. The
    // two text fields call escape() themselves and accept the key, so it does not run twice.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        escape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QHTaskPaneViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the pane counts as saving: edits that are still pending when it is hidden are
    // written, not dropped.
    commitDraft();
}

bool QHTaskPaneViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The picker never takes the focus: the button that opened it hands it the keys.
    if (watched == m_projectButton && event->type() == QEvent::KeyPress && projectPicker().pickerDelegate == this
        && projectPicker().isVisible() && projectPicker().handleKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        updateLineWidth();
    return QWidget::eventFilter(watched, event);
}

void QHTaskPaneViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLineWidth();
}

void QHTaskPaneViewController::updateLineWidth()
{
    // The 28 is the stack's left and right margins of 14 each. A viewport 329 wide gives 329 - 28
    // - 1 = 300, as long as that is not below minimumLineWidth.
    const int width = std::max(minimumLineWidth, m_scrollArea->viewport()->width() - 28 - 1);
    // Setting widths can cause further resize events that lead back here; an unchanged width ends
    // the round. The separate flag lets the first call through, whatever m_lineWidth starts with.
    if (m_lineWidthApplied && width == m_lineWidth)
        return;
    m_lineWidthApplied = true;
    m_lineWidth = width;
    for (const auto &[widget, offset] : std::as_const(m_lineWidthWidgets)) {
        if (widget)
            widget->setFixedWidth(m_lineWidth + offset);
    }
    for (const auto &[widget, offset] : std::as_const(m_lineWidthMaximums)) {
        if (widget)
            widget->setMaximumWidth(m_lineWidth + offset);
    }
}

// ---- Context and comments ----

QString QHTaskPaneViewController::contextHTML(const QHTaskLists::Context &context)
{
    const QHTheme &theme = QHTheme::shared();
    const QString plain = QStringLiteral("<span style=\"font-size: 12pt; color: %1;\">")
                              .arg(theme.cellSubTitle().name(QColor::HexArgb));
    QColor highlight = theme.accentText();
    highlight.setAlphaF(0.15f);
    const QString stressed
        = QStringLiteral("<span style=\"font-size: 12pt; font-weight: 600; color: %1; background-color: rgba(%2, %3, "
                         "%4, 0.15);\">")
              .arg(theme.bodyText().name(QColor::HexArgb))
              .arg(highlight.red())
              .arg(highlight.green())
              .arg(highlight.blue());
    // Note text is escaped so that "<b>" shows as typed and is not read as markup. Tabs become
    // four spaces, and the pre-wrap style of the enclosing block keeps runs of spaces.
    const auto escaped
        = [](const QString &text) { return QString(text).replace(u'\t', QStringLiteral("    ")).toHtmlEscaped(); };
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
    if (context.heading)
        html += plain + escaped(*context.heading) + QStringLiteral("<br>…<br></span>");
    for (qsizetype i = 0; i < context.lines.size(); ++i) {
        // The task's own line stands out from its neighbours. The line break goes into a plain
        // span of its own, so that the highlight ends with the text.
        html += (i == context.taskLine ? stressed : plain) + escaped(context.lines[i]) + QStringLiteral("</span>");
        if (i + 1 < context.lines.size())
            html += plain + QStringLiteral("<br></span>");
    }
    return html + QStringLiteral("</div>");
}

void QHTaskPaneViewController::loadContext(const QHTaskListItem &item, bool keepingShown)
{
    // Each call makes the earlier ones outdated. If task A is read under token 5 and the user
    // moves to B, which takes 6, then A's answer finds 5 != 6 and is dropped, even if it comes
    // last.
    const int token = ++m_contextToken;
    if (!keepingShown)
        m_contextText->hide();
    qhOffMain(
        this,
        [item]() -> std::optional<QHTaskLists::Context> {
            // Runs off the main thread with its own copy of the item, and so touches neither the
            // pane nor m_items.
            const std::optional<QString> text = noteText(item.noteID);
            return text ? QHTaskLists::context(item, *text, 2, 3) : std::nullopt;
        },
        [this, token](const std::optional<QHTaskLists::Context> &context) {
            if (token != m_contextToken)
                return;
            // Kept even when it is none, so that a later change of theme does not bring back an
            // older context.
            m_lastContext = context;
            if (!context) {
                m_contextText->hide();
                return;
            }
            m_contextText->setText(contextHTML(*context));
            m_contextText->show();
            // The comments of the indexed text show until the note file has been read.
            if (!m_committedComments && !m_draft.comments && !isFirstResponder(m_commentsView))
                m_commentsView->setText(context->comments.join(u'\n'));
        });
}

void QHTaskPaneViewController::loadComments(const QHTaskListItem &item)
{
    const int token = ++m_commentsToken;
    // No committed lines means "not read yet". Until they arrive the field is read-only, the stamp
    // button is off and commentsEdited() ignores changes, as there is nothing to compare an edit
    // with.
    m_committedComments.reset();
    m_commentsView->setReadOnly(true);
    m_stampButton->setEnabled(false);
    m_commentsNote->hide();
    // The item's own comment fills the time until the note has been read; a field with the focus
    // is left as it is.
    if (!isFirstResponder(m_commentsView))
        m_commentsView->setText(item.comment.value_or(QString()));
    QPointer<QHTaskPaneViewController> self(this);
    // Shared by both answers below: each counts only if the pane still exists, no newer read has
    // begun and the same task is shown on its own.
    const auto current = [self, token, id = item.id] {
        return self && token == self->m_commentsToken && self->isSingle() && self->m_items.first().id == id;
    };
    // Merely adds the notice about downloading. The two requests may be answered in either order,
    // so it stays silent once the lines have arrived.
    Surgeon::noteIsHereOrAskForIt(item.noteID, [self, current](bool here) {
        if (!current() || self->m_committedComments || here)
            return;
        self->m_commentsNote->setText(downloadingText);
        self->m_commentsNote->show();
    });
    Surgeon::commentLinesPreservingIndent(
        item.noteID, item.id, item.paragraphIndex, [self, current](const std::optional<QStringList> &lines) {
            if (!current())
                return;
            QHTaskPaneViewController &pane = *self;
            // The lines could not be read: the field stays read-only, and the note below it says
            // why.
            if (!lines) {
                pane.m_commentsNote->setText(
                    Surgeon::lastNotDownloaded() == Surgeon::DownloadWait::offline ? offlineText : notDownloadedText);
                pane.m_commentsNote->show();
                return;
            }
            // Becomes the base that commentsEdited() compares with and discardDraft() returns to.
            // It is set even when the field's text is left alone because the user is in it or has
            // comments pending.
            pane.m_committedComments = *lines;
            if (!isFirstResponder(pane.m_commentsView) && !pane.m_draft.comments)
                pane.m_commentsView->setText(lines->join(u'\n'));
            pane.m_commentsView->setReadOnly(false);
            pane.m_stampButton->setEnabled(true);
            pane.m_commentsNote->hide();
        });
}

void QHTaskPaneViewController::stampNow()
{
    if (m_commentsView->isReadOnly() || !m_committedComments)
        return;
    const QString stamp = QHTaskCommentStamp::text(
        QDateTime::currentDateTime(), true, QHDateTemplate::currentLocaleName(), QTimeZone::systemTimeZone());
    // Whether the field has the focus and where its caret stands are read here, before
    // insertStamp() moves the focus into it.
    insertStamp(stamp, isFirstResponder(m_commentsView), m_commentsView->textCursor().selectionStart());
}

void QHTaskPaneViewController::stampDay(QDate day, bool editing, qsizetype cursor)
{
    // Checked again, as opening the calendar and picking a day take time, and the comments may
    // have been sent to be read anew meanwhile.
    if (m_commentsView->isReadOnly() || !m_committedComments)
        return;
    const QString stamp = QHTaskCommentStamp::text(
        startOfDay(day), false, QHDateTemplate::currentLocaleName(), QTimeZone::systemTimeZone());
    insertStamp(stamp, editing, cursor);
}

void QHTaskPaneViewController::insertStamp(const QString &stamp, bool editing, qsizetype cursor)
{
    // Worked out from the text as it is before the insertion: where the stamp goes, what exactly
    // is inserted and where the caret ends up.
    const QHTaskCommentStamp::Insertion insertion
        = QHTaskCommentStamp::insertion(stamp, m_commentsView->text(), cursor, editing);
    m_commentsView->setFocus(Qt::OtherFocusReason);
    // Inserted as typed text, so that it is undoable and reaches the draft.
    QTextCursor caret(m_commentsView->document());
    caret.setPosition(int(insertion.location));
    caret.insertText(insertion.text);
    // Set after the text has gone in, since the position may lie beyond the end of the old text.
    caret.setPosition(int(insertion.cursor));
    m_commentsView->setTextCursor(caret);
}

// ---- Field commands ----

QStringList QHTaskPaneViewController::commentLines(const QString &text)
{
    // Splitting an empty text would give one empty line, which would differ from a task without
    // comments and count as an edit.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    // Blank lines at the end do not count, blank lines between comments do: "a", "", "b", ""
    // becomes "a", "", "b". Pressing Return after the last comment is therefore no change yet.
    while (!lines.isEmpty() && QHTaskLineText::trimmedSpacesAndTabs(lines.last()).isEmpty())
        lines.removeLast();
    return lines;
}

bool QHTaskPaneViewController::isSameDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // Two missing days are the same and one missing day differs from any other. Otherwise the time
    // is ignored: 9:00 and 17:00 on the 3rd match.
    if (!a || !b)
        return !a && !b;
    return dayOf(*a) == dayOf(*b);
}

QString QHTaskPaneViewController::projectTitle(const std::optional<QString> &project, bool inherited)
{
    if (!project || project->isEmpty())
        return QStringLiteral("No Project");
    return inherited ? *project + QStringLiteral(" (from the note)") : *project;
}

void QHTaskPaneViewController::wordsEdited()
{
    if (!isSingle())
        return;
    const QString words = oneLineWords(m_wordsView->text());
    // Compared with the words as they were shown, not with item.text, from which wordsOnly()
    // derived them. Typing the old words back empties this part of the draft, and the bar goes if
    // nothing else is pending.
    if (words == m_shownWords)
        m_draft.words.reset();
    else
        m_draft.words = words;
    updateDraftBar();
}

void QHTaskPaneViewController::commentsEdited()
{
    // Changes are ignored until the note's lines have been read, as there is no base to compare
    // them with.
    if (!isSingle() || !m_committedComments)
        return;
    const QStringList lines = commentLines(m_commentsView->text());
    if (lines == *m_committedComments)
        m_draft.comments.reset();
    else
        m_draft.comments = lines;
    updateDraftBar();
}

void QHTaskPaneViewController::statusChanged()
{
    if (!isSingle())
        return;
    const int status = m_statusPopup->currentIndex();
    // With status 0 stored, choosing "Done" puts 2 into the draft, and going back to "Not Started"
    // takes it out again. The other field handlers follow the same rule: a value equal to the
    // stored one is no change.
    if (status == m_items.first().statusRaw)
        m_draft.statusRaw.reset();
    else
        m_draft.statusRaw = status;
    updateDraftBar();
}

void QHTaskPaneViewController::priorityChanged()
{
    if (!isSingle())
        return;
    const int priority = m_priorityPopup->currentIndex();
    if (priority == m_items.first().priority)
        m_draft.priority.reset();
    else
        m_draft.priority = priority;
    updateDraftBar();
}

void QHTaskPaneViewController::plannedToggled()
{
    m_plannedPicker->setEnabled(m_plannedCheckbox->isChecked());
    applyPlanned(m_plannedCheckbox->isChecked() ? std::optional(startOfDay(m_plannedPicker->date())) : std::nullopt);
}

void QHTaskPaneViewController::plannedPicked()
{
    // An unticked box means the date is a mere proposal, so changing it records nothing.
    if (m_plannedCheckbox->isChecked())
        applyPlanned(startOfDay(m_plannedPicker->date()));
}

void QHTaskPaneViewController::applyPlanned(const std::optional<QDateTime> &date)
{
    if (!isSingle())
        return;
    // With the 3rd stored, picking the 5th makes a change and picking the 3rd again withdraws it.
    // A none on a task that has a day is recorded as its removal.
    if (isSameDay(date, m_items.first().scheduled))
        m_draft.scheduled.reset();
    else
        m_draft.scheduled = date;
    // Removing the scheduled day drops a pending repeat change.
    if (!date)
        m_draft.repeatRule.reset();
    refreshRepeatControls();
    updateDraftBar();
}

void QHTaskPaneViewController::dueToggled()
{
    m_duePicker->setEnabled(m_dueCheckbox->isChecked());
    // The limit goes first. It may pull the scheduled day back and record that through
    // plannedPicked(), so the draft already holds both days when applyDue() shows the repeat text.
    updatePlannedLimit();
    applyDue(m_dueCheckbox->isChecked() ? std::optional(startOfDay(m_duePicker->date())) : std::nullopt);
}

void QHTaskPaneViewController::duePicked()
{
    if (!m_dueCheckbox->isChecked())
        return;
    updatePlannedLimit();
    applyDue(startOfDay(m_duePicker->date()));
}

void QHTaskPaneViewController::applyDue(const std::optional<QDateTime> &date)
{
    if (!isSingle())
        return;
    if (isSameDay(date, m_items.first().due))
        m_draft.due.reset();
    else
        m_draft.due = date;
    // The text below the scheduled day reads differently with and without a due day, and the
    // rule's anchor may move as well.
    refreshRepeatControls();
    updateDraftBar();
}

void QHTaskPaneViewController::projectClicked()
{
    if (!isSingle() || !isVisible())
        return;
    const QHTaskListItem &task = m_items.first();
    QHProjectPickerPanel &picker = projectPicker();
    // An inherited project cannot be removed here.
    picker.showsNoProjectOption = !task.projectIsInherited;
    // Set before the picker appears, so that its choice comes to this pane and eventFilter()
    // recognises it as its own.
    picker.pickerDelegate = this;
    picker.show(QRect(m_projectButton->mapToGlobal(QPoint(0, 0)), m_projectButton->size()), window());
    // The keys reach the picker through this button's event filter, so the button has to hold the
    // focus while the picker is open.
    m_projectButton->setFocus(Qt::OtherFocusReason);
}

void QHTaskPaneViewController::projectPickerDidChoose(const QHProjectPickerChoice &choice)
{
    if (!isSingle())
        return;
    const QHTaskListItem &task = m_items.first();
    // The project set on the task itself; one inherited from the note counts as none, so picking
    // that same project is still recorded as a change.
    const std::optional<QString> own = task.projectIsInherited ? std::nullopt : task.project;
    switch (choice.kind) {
    case QHProjectPickerChoice::Kind::allProjects:
        return;
    case QHProjectPickerChoice::Kind::noProject:
        if (task.projectIsInherited)
            return;
        // A project of the task's own is removed by an explicit none. A task without one has
        // nothing to remove, so a project chosen earlier and not yet saved is simply dropped.
        if (task.project)
            m_draft.project = std::optional<QString>();
        else
            m_draft.project.reset();
        m_projectButton->setText(projectTitle(std::nullopt, false));
        break;
    case QHProjectPickerChoice::Kind::project:
        // Choosing the inherited project makes it the task's own.
        if (own && *own == choice.path)
            m_draft.project.reset();
        else
            m_draft.project = std::optional<QString>(choice.path);
        m_projectButton->setText(projectTitle(choice.path, false));
        break;
    }
    updateDraftBar();
}

// ---- Several tasks ----

void QHTaskPaneViewController::batchStatusChanged()
{
    // Takes off the extra first entry if there is one. With "Mixed" the count is 5 and the offset
    // 1: index 3 gives 2, "Done", and "Mixed" itself gives -1 and is ignored. Without it the count
    // is 4 and the index is the value.
    const int value = m_batchStatus->currentIndex() - (m_batchStatus->count() - 4);
    if (value < 0 || value > 3)
        return;
    QList<QHTaskListItem> targets;
    for (const QHTaskListItem &item : std::as_const(m_items)) {
        // Tasks that already have the value are not written again; if none is left, runBatch()
        // returns at once.
        if (item.statusRaw != value)
            targets << item;
    }
    runBatch(targets, [value](const QHTaskListItem &item, std::function<void(bool)> done) {
        Surgeon::setStatus(item.noteID, item.id, item.paragraphIndex, value, std::move(done));
    });
}

void QHTaskPaneViewController::batchPriorityChanged()
{
    // The same reckoning as for the status: five entries put the value one below the index, four
    // make them equal.
    const int value = m_batchPriority->currentIndex() - (m_batchPriority->count() - 4);
    if (value < 0 || value > 3)
        return;
    QList<QHTaskListItem> targets;
    for (const QHTaskListItem &item : std::as_const(m_items)) {
        if (item.priority != value)
            targets << item;
    }
    runBatch(targets, [value](const QHTaskListItem &item, std::function<void(bool)> done) {
        Surgeon::setPriority(item.noteID, item.id, item.paragraphIndex, value, std::move(done));
    });
}

namespace {

std::optional<QDateTime> batchDay(QHTaskPaneViewController::BatchDate choice)
{
    using BatchDate = QHTaskPaneViewController::BatchDate;
    switch (choice) {
    case BatchDate::today:
        return startOfDay(today());
    case BatchDate::tomorrow:
        return startOfDay(today().addDays(1));
    case BatchDate::nextWeek:
        // Seven days from today, so the weekday stays the same: a Wednesday leads to the next
        // Wednesday.
        return startOfDay(today().addDays(7));
    case BatchDate::clear:
        break;
    }
    return std::nullopt;
}

} // namespace

void QHTaskPaneViewController::batchPlannedChosen(BatchDate choice)
{
    // Worked out once for the whole run, so that all tasks get the same day even if midnight
    // passes between two writes.
    const std::optional<QDateTime> day = batchDay(choice);
    runBatch(m_items, [day](const QHTaskListItem &item, std::function<void(bool)> done) {
        Surgeon::setScheduledDate(item.noteID, item.id, item.paragraphIndex, day, std::move(done));
    });
}

void QHTaskPaneViewController::batchDueChosen(BatchDate choice)
{
    const std::optional<QDateTime> day = batchDay(choice);
    runBatch(m_items, [day](const QHTaskListItem &item, std::function<void(bool)> done) {
        Surgeon::setDueDate(item.noteID, item.id, item.paragraphIndex, day, std::move(done));
    });
}

namespace {

// A batch run outlives the pane if need be; its pending mark holds the quit until it ends.
struct BatchRun : std::enable_shared_from_this<BatchRun> {
    QList<QHTaskListItem> targets;
    // Has to call its second argument when the write has ended, whether it succeeded or not. The
    // run goes on from there; without the call it would stop and its pending mark would remain.
    std::function<void(const QHTaskListItem &, std::function<void(bool)>)> operation;
    std::function<void(const QHNoteWriteReport &)> finished;
    // Filled by runBatch() before the first step: the notes in it are not here to be written, each
    // with what it waits for.
    QHTaskFileSurgeon::NoteWaits waits;
    qsizetype next = 0;
    QHNoteWriteReport report { QStringLiteral("change") };

    // One task after another, each write awaited; tasks of a note that is not here are skipped.
    void step()
    {
        while (next < targets.size()) {
            // The index moves on before the write begins, so that the next step() takes the
            // following task even if the write reports back at once.
            const QHTaskListItem target = targets[next++];
            const auto wait = waits.constFind(target.noteID);
            if (wait != waits.cend()) {
                report.failOnce(target.noteID, target.noteTitle, QHNoteWriteReport::reason(*wait));
                // Passing over a task starts no write that would call step() again, so the loop
                // itself goes on. With tasks A, B and C and B's note not here, the step after A
                // notes B as failed and starts C.
                continue;
            }
            // The captured pointer is what keeps the run alive between writes, since runBatch()
            // lets go of its own. It needs the object to be held by a shared pointer, as
            // make_shared does there.
            operation(target, [self = shared_from_this(), target](bool written) {
                if (written)
                    self->report.succeedOnce(target.noteID);
                else if (const std::optional<QString> reason = QHTaskFileSurgeon::lastFailureReason())
                    self->report.failOnce(target.noteID, target.noteTitle, *reason);
                self->step();
            });
            return;
        }
        // Reached once, when no task is left. The pending mark is given up after the report has
        // been handed over.
        finished(report);
        QHPendingNoteChanges::end();
    }
};

} // namespace

void QHTaskPaneViewController::runBatch(const QList<QHTaskListItem> &targets, BatchOperation operation)
{
    if (targets.isEmpty())
        return;
    // Paired with the end() in the last step of the run. An empty list has returned before this,
    // as it would have no step to give the mark back.
    QHPendingNoteChanges::begin();
    auto run = std::make_shared<BatchRun>();
    run->targets = targets;
    run->operation = std::move(operation);
    // The run may end after the pane has gone; the report is then dropped, while the writes
    // themselves are complete.
    run->finished = [pane = QPointer<QHTaskPaneViewController>(this)](const QHNoteWriteReport &report) {
        if (!pane)
            return;
        pane->showReport(report);
        // After a failure the pane is filled again from its items, so that the popups stop showing
        // a choice that not all tasks have received.
        if (!report.isClean())
            pane->show(pane->m_items);
    };
    QList<QUuid> notes;
    for (const QHTaskListItem &target : targets)
        notes << target.noteID;
    // The first write waits until it is known which notes are here, as step() relies on that list
    // to pass over the others.
    Surgeon::waitForNotes(notes, [run](const Surgeon::NoteWaits &waits) {
        run->waits = waits;
        run->step();
    });
}
