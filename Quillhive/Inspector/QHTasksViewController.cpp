/*
 * Fills a two-level tree with groups and their tasks, and leads a click back to the editor. A text
 * notification starts a one-shot timer, whose timeout runs reloadTasks(); that collects the tasks
 * from the document core, groups them by m_grouping and builds every row anew. refresh(),
 * setGrouping() and a theme change end in the same reload. Each task row stores the text range it
 * had at that moment, so rowClicked() fits it to the present text before using it.
 */
#include "QHTasksViewController.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds a task's location and length. Group rows never get it, which is how rowClicked() tells the
// two kinds apart.
constexpr int taskRole = Qt::UserRole + 1;

QString statusGlyph(TaskStatus status)
{
    switch (status) {
    case TaskStatus::notStarted:
        return QStringLiteral("\u2610");
    case TaskStatus::inProgress:
        return QStringLiteral("\u25D0");
    case TaskStatus::done:
        return QStringLiteral("\u2611");
    case TaskStatus::cancelled:
        return QStringLiteral("\u2298");
    }
    return {};
}

QFont sizedFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// A missing editor, model or document counts as not outside.
bool showsOutsideFile(const QHEditorViewController *editor)
{
    const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    return document && (document->isExternalBike || document->isExternalPlain);
}

} // namespace

QHTasksViewController::QHTasksViewController(QWidget *parent)
    : QHInspectorTabController(parent)
{
    setObjectName(QStringLiteral("QHTasksViewController"));
    setAutoFillBackground(true);
    m_header = new QLabel(QStringLiteral("Tasks"), this);
    m_header->setFont(sizedFont(13, QFont::DemiBold));
    m_groupingPopUp = new QComboBox(this);
    m_groupingPopUp->setFont(sizedFont(11));
    // The order must follow the values of QHTaskGrouping, since the index is cast to it and back.
    m_groupingPopUp->addItems(
        { QStringLiteral("By Status"), QStringLiteral("By Priority"), QStringLiteral("By Due Date") });
    // activated comes from the user's choice and not from setCurrentIndex(), so setGrouping() and
    // refresh() can set the index without being called back.
    connect(m_groupingPopUp, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index <= 2)
            setGrouping(QHTaskGrouping(index));
    });
    m_outline = new QTreeWidget(this);
    m_outline->setHeaderHidden(true);
    m_outline->setIndentation(0);
    m_outline->setRootIsDecorated(false);
    m_outline->setFrameShape(QFrame::NoFrame);
    m_outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_outline->setSelectionMode(QAbstractItemView::SingleSelection);
    m_outline->viewport()->setAutoFillBackground(false);
    connect(m_outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { rowClicked(item); });

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(m_header);
    top->addWidget(m_groupingPopUp);
    top->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    top->setContentsMargins(5, 0, 5, 0);
    layout->addLayout(top);
    layout->addWidget(m_outline, 1);

    // Starting a running timer begins its wait again, so a burst of edits ends in one reload:
    // edits at 0, 200 and 400 ms reload at 700 ms.
    m_reloadTimer = new QTimer(this);
    m_reloadTimer->setSingleShot(true);
    m_reloadTimer->setInterval(reloadDelayMilliseconds);
    connect(m_reloadTimer, &QTimer::timeout, this, [this] { reloadTasks(); });
    // A function rather than a stored day, asked at each reload, so a tab left open past midnight
    // counts from the new day at its next rebuild.
    m_today = [] { return QDate::currentDate(); };

    // Needs the header and the tree made above. The tree is still empty, so this sets colours
    // without reloading.
    applyTheme();
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { applyTheme(); });
}

QHTasksViewController::~QHTasksViewController()
{
    stopObserving();
}

void QHTasksViewController::startObserving()
{
    QHEditorViewController *editorVC = editor();
    // A live connection means the handler is already in place; a second call must not add another,
    // and without a text view there is nothing to follow yet.
    if (!editorVC || !editorVC->textView() || m_textObserver)
        return;
    // Becomes null when the editor is destroyed. The handler also compares it with the present
    // editor, so a notification that arrives after a switch to another editor is dropped until
    // refresh() observes the new one.
    const QPointer<QHEditorViewController> watched(editorVC);
    m_textObserver = QHNotificationCenter::defaultCenter().addObserver(QStringLiteral("qhNoteTextDidChange"), this,
        QHNotificationCenter::Delivery::mainThread, [this, watched](const QHNotification &notification) {
            if (!watched || watched != editor())
                return;
            const std::shared_ptr<macOSDocumentModel> model = watched->documentModel();
            // Edits of another note's text are not this list's.
            if (!model || !notification.object || notification.object != model->currentDocument())
                return;
            m_reloadTimer->start();
        });
}

void QHTasksViewController::stopObserving()
{
    // The handle is cleared because startObserving() takes a set one to mean that it is already
    // observing. Stopping the timer drops a reload that was still waiting.
    QHNotificationCenter::defaultCenter().removeObserver(m_textObserver);
    m_textObserver = {};
    m_reloadTimer->stop();
}

bool QHTasksViewController::reloadPending() const
{
    return m_reloadTimer->isActive();
}

void QHTasksViewController::refresh()
{
    // The handler is tied to the editor it was made for, so it has to be removed and made again to
    // follow a new one.
    stopObserving();
    startObserving();
    const bool outside = showsOutsideFile(editor());
    m_groupingPopUp->setVisible(!outside);
    if (outside) {
        // Set directly, because setGrouping() would reload and the list is reloaded below anyway.
        // The earlier choice is not kept: a later note of another kind also starts by status.
        m_grouping = QHTaskGrouping::byStatus;
        m_groupingPopUp->setCurrentIndex(0);
    }
    reloadTasks();
}

void QHTasksViewController::setGrouping(QHTaskGrouping grouping)
{
    m_grouping = grouping;
    m_groupingPopUp->setCurrentIndex(int(grouping));
    reloadTasks();
}

void QHTasksViewController::reloadTasks()
{
    // This reload already covers the edits the timer was waiting for.
    m_reloadTimer->stop();
    QHEditorViewController *editorVC = editor();
    const std::shared_ptr<macOSDocumentModel> model = editorVC ? editorVC->documentModel() : nullptr;
    const QHDocumentCore *core = model ? model->core() : nullptr;
    // Without an editor, model or core the list is empty, which leaves a plain "Tasks" header and
    // an empty tree.
    const QList<TaskDisplayInfo> tasks = core ? core->collectTaskInfo() : QList<TaskDisplayInfo>();
    m_header->setText(QHTaskGroups::header(tasks));
    m_groups = QHTaskGroups::grouped(tasks, m_grouping, m_today());

    // Deletes the rows with their widgets, so no item pointer may be kept across a reload.
    m_outline->clear();
    const QHTheme &theme = QHTheme::shared();
    for (const QHTaskGroup &group : std::as_const(m_groups)) {
        auto *groupItem = new QTreeWidgetItem(m_outline);
        // Leaving out the selectable flag keeps the selection on task rows.
        groupItem->setFlags(Qt::ItemIsEnabled);
        groupItem->setSizeHint(0, QSize(0, 24));
        auto *title = new QLabel(group.title);
        title->setFont(sizedFont(11, QFont::Bold));
        title->setContentsMargins(18, 0, 0, 0);
        setTextColor(title, theme.accentText());
        // The tree takes ownership of the label. The item must already be in the tree, which its
        // constructor saw to.
        m_outline->setItemWidget(groupItem, 0, title);
        for (const TaskDisplayInfo &task : group.tasks) {
            auto *taskItem = new QTreeWidgetItem(groupItem);
            taskItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            const bool detailed = task.dueDate || task.priority;
            taskItem->setSizeHint(0, QSize(0, detailed ? 36 : 22));
            // The range is that of the text as it is now; later edits make it stale until the next
            // reload.
            taskItem->setData(
                0, taskRole, QVariant::fromValue(QPair<qsizetype, qsizetype>(task.range.location, task.range.length)));
            m_outline->setItemWidget(taskItem, 0, makeTaskCell(task));
        }
    }
    // Rows start collapsed and the top level draws no arrows, so the tasks would stay hidden
    // without this.
    m_outline->expandAll();
}

// Builds one row: the status glyph on the left, the first line of the text beside it and, when
// there is any detail, a smaller line under the text. The widget has no parent at first; the
// caller gives it to the tree.
QWidget *QHTasksViewController::makeTaskCell(const TaskDisplayInfo &task) const
{
    const QHTheme &theme = QHTheme::shared();
    const QDate today = m_today();
    auto *cell = new QWidget;
    auto *grid = new QGridLayout(cell);
    grid->setContentsMargins(2, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    auto *glyph = new QLabel(statusGlyph(task.status), cell);
    glyph->setFont(sizedFont(12));
    // A fixed width lines up the texts of different rows whatever the glyph.
    glyph->setFixedWidth(18);
    grid->addWidget(glyph, 0, 0, Qt::AlignTop);
    auto *text = new QLabel(QHTaskGroups::firstLine(task), cell);
    text->setObjectName(QStringLiteral("QHTaskText"));
    text->setFont(sizedFont(12));
    text->setWordWrap(true);
    setTextColor(text, QHTaskGroups::isFinished(task) ? theme.lightText() : theme.bodyText());
    grid->addWidget(text, 0, 1);
    const QString detailText = QHTaskGroups::detailLine(task, today);
    if (!detailText.isEmpty()) {
        auto *detail = new QLabel(detailText, cell);
        detail->setObjectName(QStringLiteral("QHTaskDetail"));
        detail->setFont(sizedFont(10));
        setTextColor(detail, QHTaskGroups::isOverdue(task, today) ? QColor(Qt::red) : theme.lightText());
        grid->addWidget(detail, 1, 1);
    }
    grid->setColumnStretch(1, 1);
    return cell;
}

// Ignores a null item, a group row and a missing editor or text view.
void QHTasksViewController::rowClicked(QTreeWidgetItem *item)
{
    QHEditorViewController *editorVC = editor();
    if (!item || !item->data(0, taskRole).isValid() || !editorVC || !editorVC->textView())
        return;
    QHEditorTextView *textView = editorVC->textView();
    const auto [location, length] = item->data(0, taskRole).value<QPair<qsizetype, qsizetype>>();
    const qsizetype textLength = textView->string().size();
    // Keeps the range inside a text that has shrunk since the reload. With 100 characters left,
    // location 90 and length 20 give 90 and 10, and location 120 gives 100 and 0.
    const qsizetype start = std::min(location, textLength);
    textView->scrollRangeToVisible({ start, std::min(length, textLength - start) });
    // An empty selection places the caret; the whole task was used above only to scroll it into
    // view.
    textView->setSelectedRange({ start, 0 });
    // Takes the focus from the tree, so typing goes on at the caret.
    textView->setFocus(Qt::OtherFocusReason);
}

// The cells get their colours when they are built, so rows already shown have to be built again.
void QHTasksViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setBackgroundColor(this);
    setTextColor(m_header, theme.bodyText());
    // The cells take the new colours.
    if (!m_groups.isEmpty() || m_outline->topLevelItemCount() > 0)
        reloadTasks();
}
