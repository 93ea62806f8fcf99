/*
 * Turns editable rule rows into a saved query and back. Nothing is built until the first show
 * event, which creates the controls and fills them from editingQuery or with one blank rule. From
 * then on user edits set the unsaved flag and refresh the name placeholder and the match count,
 * which is computed on a pool thread and delivered back on the main one. Loading, New and Cancel
 * ask before dropping unsaved edits. Code that fills rows goes through the same path as edits, so
 * it has to clear the unsaved flag afterwards.
 */
#include "QHQueryBuilderPopover.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHDecimalInteger.h"
#include "QHCore/Queries/QHQueryExecutor.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHPlatform/QHByteCountFormatter.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Sidebar/RuleRowView.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Field = QHQueryRule::Field;
using Operator = QHQueryRule::Operator;

// Serves both as the name saved when no rule yields a phrase and as the marker by which refresh()
// recognises that there is no real suggestion.
const QString kUntitled = QStringLiteral("Untitled Query");

// The opening space is part of the result, so callers append it straight to a word: "Contains"
// with tea gives "Contains ‘tea’".
QString quoted(const QString &value)
{
    return QStringLiteral(" \u2018") + value + QStringLiteral("\u2019");
}

// Priorities are stored as digits, with 3 the highest. A value other than 1, 2 or 3 comes back
// unchanged.
QString priorityWord(const QString &value)
{
    if (value == u"3")
        return QStringLiteral("High");
    if (value == u"2")
        return QStringLiteral("Medium");
    if (value == u"1")
        return QStringLiteral("Low");
    return value;
}

// Decides whether a rule counts towards saving. A value of spaces alone counts as missing, while
// an operator that takes no value passes whatever the value holds.
bool hasValue(const QHQueryRule &rule)
{
    return QHQueryRule::takesNoValue(rule.op) || !QHUnicode::trimmedWhitespace(rule.value).isEmpty();
}

// Discard or keep: the first button confirms, any other answer cancels.
void askToDiscard(QWidget *view, const QString &informative, const QString &keep, QMessageBox::Icon icon,
    std::function<void()> discard)
{
    auto *box = new QMessageBox(icon, QString(), QObject::tr("Discard Unsaved Changes?"), QMessageBox::NoButton, view);
    box->setInformativeText(informative);
    QAbstractButton *confirm = box->addButton(QObject::tr("Discard"), QMessageBox::AcceptRole);
    box->addButton(keep, QMessageBox::RejectRole);
    // The answer arrives through a callback, so discard is moved into it rather than referenced.
    // The confirm pointer is only compared with the chosen button, never dereferenced.
    QHAlert::present(box, view, [confirm, discard = std::move(discard)](QAbstractButton *chosen) {
        if (chosen == confirm)
            discard();
    });
}

} // namespace

// Sets only a starting size. The control pointers stay null until the first show, which is why
// several methods test them before use.
QHQueryBuilderViewController::QHQueryBuilderViewController(QWidget *parent)
    : QWidget(parent)
{
    resize(460, 300);
}

// The loaded flag limits the setup to the first show, so hiding and showing the view again keeps
// the rows and edits as they were.
void QHQueryBuilderViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    buildView();
    if (editingQuery)
        showQuery(*editingQuery);
    else
        addRule();
    // addRule() and addTaskRule() mark the query as changed, so the flag is cleared only after the
    // rows are in place.
    m_hasUnsavedChanges = false;
    // A query with note rules only is filled in without any refresh, so this call is what starts
    // its first count.
    refresh();
}

// Creates the controls without any query data apart from the load menu, and must run once only,
// since each call would add a second set. The rows come afterwards from showQuery() or addRule().
void QHQueryBuilderViewController::buildView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(0);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    m_nameField = new QLineEdit(this);
    m_nameField->setPlaceholderText(tr("Query name…"));
    m_nameField->setFont(QHControlStyle::systemFont(this, 13, QFont::Medium));
    m_loadQueryPopup = new QToolButton(this);
    m_loadQueryPopup->setText(tr("Load Saved Query…"));
    m_loadQueryPopup->setFont(QHControlStyle::systemFont(this, 12));
    m_loadQueryPopup->setPopupMode(QToolButton::InstantPopup);
    m_loadQueryMenu = new QMenu(m_loadQueryPopup);
    m_loadQueryPopup->setMenu(m_loadQueryMenu);
    nameRow->addWidget(m_nameField, 1);
    nameRow->addWidget(m_loadQueryPopup, 0);
    // Needs m_loadQueryMenu, so it comes after the menu is created.
    reloadLoadQueryMenu();
    layout->addLayout(nameRow);
    layout->addSpacing(8);

    auto *combinerRow = new QHBoxLayout;
    combinerRow->setSpacing(6);
    auto *match = new QLabel(tr("Match"), this);
    match->setFont(QHControlStyle::systemFont(this, 13, QFont::Medium));
    m_combinerPopup = new QComboBox(this);
    m_combinerPopup->addItems({ tr("all"), tr("any") });
    m_combinerPopup->setFont(QHControlStyle::systemFont(this, 13));
    // The activated signal fires only for a choice made by the user, so setting the index from
    // code while a query loads does not mark it as changed.
    connect(m_combinerPopup, &QComboBox::activated, this, &QHQueryBuilderViewController::combinerChanged);
    auto *following = new QLabel(tr("of the following rules:"), this);
    following->setFont(QHControlStyle::systemFont(this, 13));
    combinerRow->addWidget(match);
    combinerRow->addWidget(m_combinerPopup);
    combinerRow->addWidget(following);
    combinerRow->addStretch(1);
    layout->addLayout(combinerRow);
    layout->addSpacing(12);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidgetResizable(true);
    m_rulesStackView = new QWidget;
    m_rulesStack = new QVBoxLayout(m_rulesStackView);
    m_rulesStack->setContentsMargins(0, 0, 0, 0);
    m_rulesStack->setSpacing(6);
    // Keeps a short list of rows packed at the top instead of spread over the height of the scroll
    // area.
    m_rulesStack->setAlignment(Qt::AlignTop);
    // The scroll area takes ownership of the rules widget here, which is why it was created
    // without a parent.
    scroll->setWidget(m_rulesStackView);
    layout->addWidget(scroll, 1);
    layout->addSpacing(8);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    m_addRuleButton = new QPushButton(tr("+ Add Rule"), this);
    m_addTaskRuleButton = new QPushButton(tr("+ Add Task Rule"), this);
    m_addTaskRuleButton->setToolTip(
        tr("Add a rule that must hold for a single task, rather than anywhere in the note."));
    for (QPushButton *button : { m_addRuleButton, m_addTaskRuleButton }) {
        button->setFlat(true);
        button->setFont(QHControlStyle::systemFont(this, 12));
        // An auto-default button in a dialog can be pressed by Return, so this is switched off
        // here and for the bottom buttons.
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch(1);
    connect(m_addRuleButton, &QPushButton::clicked, this, &QHQueryBuilderViewController::addRuleClicked);
    connect(m_addTaskRuleButton, &QPushButton::clicked, this, &QHQueryBuilderViewController::addTaskRuleClicked);
    layout->addLayout(buttonRow);
    layout->addSpacing(12);

    m_previewLabel = new QLabel(tr("0 notes match"), this);
    QHControlStyle::makeSecondaryLabel(m_previewLabel, 12, QFont::Medium);
    layout->addWidget(m_previewLabel);
    layout->addSpacing(12);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->setSpacing(8);
    m_newButton = new QPushButton(tr("New"), this);
    m_saveButton = new QPushButton(tr("Save Query"), this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    for (QPushButton *button : { m_newButton, m_saveButton, m_cancelButton })
        button->setAutoDefault(false);
    bottomRow->addWidget(m_newButton);
    bottomRow->addWidget(m_saveButton);
    bottomRow->addStretch(1);
    bottomRow->addWidget(m_cancelButton);
    connect(m_newButton, &QPushButton::clicked, this, &QHQueryBuilderViewController::newClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &QHQueryBuilderViewController::saveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QHQueryBuilderViewController::cancelClicked);
    layout->addLayout(bottomRow);
}

// Both keys go through click(), so they follow the same path as the mouse, including the question
// about unsaved changes. The button checks cover a key that arrives before the view is built.
void QHQueryBuilderViewController::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel's key; Return is New's after New.
    if (event->key() == Qt::Key_Escape && m_cancelButton) {
        m_cancelButton->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_newHasReturnKey && m_newButton) {
        m_newButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Reads the layout rather than the row lists, so the order is the one on screen. Task rows do not
// appear one by one, because they sit inside the group box. Before the first show the result is
// empty.
QList<QWidget *> QHQueryBuilderViewController::arrangedRuleViews() const
{
    QList<QWidget *> views;
    if (!m_rulesStack)
        return views;
    for (int i = 0; i < m_rulesStack->count(); ++i) {
        if (QWidget *widget = m_rulesStack->itemAt(i)->widget())
            views.append(widget);
    }
    return views;
}

// Creates a row wired to this editor but neither listed nor placed. The caller must add it to the
// matching row list and to a layout, which gives it a parent.
RuleRowView *QHQueryBuilderViewController::makeRow(bool taskRow)
{
    auto *row = new RuleRowView(taskRow);
    // The callbacks live in the row and may be called after the editor has gone, so they hold a
    // guarded pointer and check it first.
    QPointer<QHQueryBuilderViewController> self(this);
    row->onRemove = [self, row, taskRow] {
        if (!self)
            return;
        // The kind of row is fixed at creation and must agree with the list the caller puts it in,
        // because it alone decides which removal runs.
        if (taskRow)
            self->removeTaskRule(row);
        else
            self->removeRule(row);
    };
    row->onChanged = [self] {
        if (!self)
            return;
        self->m_hasUnsavedChanges = true;
        self->refresh();
    };
    return row;
}

// Only adds rows, so any old ones must be cleared first. It can leave the unsaved flag set through
// addTaskRule(), and the callers reset it when it returns.
void QHQueryBuilderViewController::showQuery(const QHSavedQuery &query)
{
    m_combinerPopup->setCurrentIndex(query.combiner == QHSavedQuery::Combiner::any ? 1 : 0);
    for (const QHQueryRule &rule : query.rules) {
        RuleRowView *row = makeRow(false);
        row->configure(rule);
        m_ruleRows.append(row);
        m_rulesStack->addWidget(row);
    }
    // Task rules follow the note rules so that the group box lands below them.
    if (query.taskGroup) {
        for (const QHQueryRule &rule : query.taskGroup->rules)
            addTaskRule(rule);
    }
    m_nameField->setText(query.name);
    m_saveButton->setText(tr("Save"));
}

// The common end of every change to the rules or the combiner. It is also reached while rows are
// filled in from a query.
void QHQueryBuilderViewController::markChanged()
{
    m_hasUnsavedChanges = true;
    refresh();
}

void QHQueryBuilderViewController::combinerChanged()
{
    markChanged();
}

void QHQueryBuilderViewController::addRule()
{
    RuleRowView *row = makeRow(false);
    m_ruleRows.append(row);
    m_rulesStack->addWidget(row);
    markChanged();
}

// The row is still running its own onRemove callback at this point, so it is hidden at once and
// deleted only when control is back in the event loop.
void QHQueryBuilderViewController::removeRule(RuleRowView *row)
{
    // The last note rule of a query without task rules stays.
    if (m_ruleRows.size() <= 1 && m_taskGroupRows.isEmpty())
        return;
    m_ruleRows.removeAll(row);
    m_rulesStack->removeWidget(row);
    row->deleteLater();
    row->hide();
    markChanged();
}

void QHQueryBuilderViewController::addTaskRuleClicked()
{
    // The first task rule takes the place of a blank only note rule.
    if (m_taskGroupRows.isEmpty() && m_ruleRows.size() == 1) {
        RuleRowView *only = m_ruleRows.first();
        const std::optional<QHQueryRule> rule = only->currentRule();
        // A row that gives no rule counts as blank, and so does one whose operator needs a value
        // and has an empty one. Spaces are not trimmed here, so a value of one space keeps the
        // row.
        if (!rule || (!QHQueryRule::takesNoValue(rule->op) && rule->value.isEmpty())) {
            // The row is dropped directly because removeRule() would refuse to take the last note
            // rule while there are no task rules yet.
            m_ruleRows.clear();
            m_rulesStack->removeWidget(only);
            only->hide();
            only->deleteLater();
        }
    }
    addTaskRule(std::nullopt);
}

// With no rule given the row is left as created, for the user to fill in. The box must exist
// first, since the row goes into its inner layout.
void QHQueryBuilderViewController::addTaskRule(const std::optional<QHQueryRule> &rule)
{
    ensureTaskGroupBox();
    RuleRowView *row = makeRow(true);
    if (rule)
        row->configure(*rule);
    m_taskGroupRows.append(row);
    m_taskGroupRowsStack->layout()->addWidget(row);
    markChanged();
}

// Creates the box on demand. m_taskGroupBox and m_taskGroupRowsStack are set together here and
// cleared together in removeTaskGroupBox(), so testing one answers for both.
void QHQueryBuilderViewController::ensureTaskGroupBox()
{
    if (m_taskGroupBox)
        return;
    m_taskGroupRowsStack = new QWidget;
    auto *rows = new QVBoxLayout(m_taskGroupRowsStack);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    auto *heading = new QLabel(tr("Has a task where ALL of:"));
    QHControlStyle::makeSecondaryLabel(heading, 11, QFont::Medium);
    m_taskGroupBox = new TaskGroupBoxView(heading, m_taskGroupRowsStack);
    // Note rules added later come below the box.
    m_rulesStack->addWidget(m_taskGroupBox);
}

// Leaves at least one row in the editor. If a task rule had replaced the blank note rule, the
// counts are 0 note rows and 1 task row; removing that task row also removes the box and brings
// back one blank note rule.
void QHQueryBuilderViewController::removeTaskRule(RuleRowView *row)
{
    m_taskGroupRows.removeAll(row);
    if (m_taskGroupRowsStack)
        m_taskGroupRowsStack->layout()->removeWidget(row);
    row->hide();
    row->deleteLater();
    if (m_taskGroupRows.isEmpty())
        removeTaskGroupBox();
    if (m_ruleRows.isEmpty() && m_taskGroupRows.isEmpty())
        addRule();
    markChanged();
}

// Does nothing without a box. The task rows have to be out of m_taskGroupRows before this runs,
// because the list would otherwise keep pointers to rows whose box is going away.
void QHQueryBuilderViewController::removeTaskGroupBox()
{
    if (!m_taskGroupBox)
        return;
    m_rulesStack->removeWidget(m_taskGroupBox);
    m_taskGroupBox->hide();
    m_taskGroupBox->deleteLater();
    // Deletion is deferred, so the pointers are cleared now; otherwise ensureTaskGroupBox() would
    // take the dying box for a live one.
    m_taskGroupBox = nullptr;
    m_taskGroupRowsStack = nullptr;
}

// Leaves the editor with no rows at all and does not mark a change. The callers fill it again
// straight away.
void QHQueryBuilderViewController::clearRows()
{
    for (RuleRowView *row : std::as_const(m_ruleRows)) {
        m_rulesStack->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_ruleRows.clear();
    // These rows are not taken out of their layout one by one, since the box that holds them is
    // removed just below.
    for (RuleRowView *row : std::as_const(m_taskGroupRows)) {
        row->hide();
        row->deleteLater();
    }
    m_taskGroupRows.clear();
    removeTaskGroupBox();
}

// The placeholder previews the name that saving would use for an empty field: the query's own name
// if it has one, otherwise the suggestion. The one difference is a query without phrases, which
// shows a prompt here but is saved as "Untitled Query".
void QHQueryBuilderViewController::refresh()
{
    schedulePreviewCount();
    if (editingQuery && !editingQuery->name.isEmpty()) {
        m_nameField->setPlaceholderText(editingQuery->name);
        return;
    }
    const QString suggestion = suggestedName();
    m_nameField->setPlaceholderText(suggestion == kUntitled ? tr("Query name…") : suggestion);
}

// Lets one count run at a time. Changes made meanwhile only set the pending flag, so three edits
// during a count lead to one further count, taken from the rules as they stand when the first one
// ends.
void QHQueryBuilderViewController::schedulePreviewCount()
{
    if (m_previewCountRunning) {
        m_previewCountPending = true;
        return;
    }
    m_previewCountRunning = true;
    // Shown only until the first number arrives. Later counts leave the previous number in place
    // while they run.
    if (!m_previewCountShown)
        m_previewLabel->setText(tr("Counting…"));
    // The query is built here because that reads widgets, which only the main thread may do. The
    // worker gets its own copy, together with a shared hold on the container.
    const QHSavedQuery snapshot = buildQuery(QString());
    std::shared_ptr<QHModelStore> container = QHModelContainer::shared().container();
    QPointer<QHQueryBuilderViewController> self(this);
    QThreadPool::globalInstance()->start([snapshot, container, self = std::move(self)]() mutable {
        const auto report = [&self](qint64 count) {
            // The worker never looks inside the guarded pointer; it passes it on, and the check
            // happens on the main thread, where the editor lives. The application object is the
            // target because it does not depend on the editor still being there. As the pointer is
            // moved out, only one report per count can reach the editor.
            QMetaObject::invokeMethod(
                qApp,
                [self = std::move(self), count] {
                    if (self)
                        self->finishPreviewCount(count);
                },
                Qt::QueuedConnection);
        };
        try {
            QHModelContext context(container);
            // Reported before the context lets its rows go, which takes a while of its own.
            report(QHQueryExecutor::countMatchingNotes(snapshot, context));
        } catch (const QHModelError &) {
            // The count is evaluated before report() is entered, so a throw means nothing has been
            // reported yet. An answer is needed even then: without one the running flag would stay
            // set and later changes would only be marked pending.
            report(0);
        }
    });
}

void QHQueryBuilderViewController::finishPreviewCount(qint64 count)
{
    // Cleared before the pending check, because schedulePreviewCount() would otherwise see a count
    // in progress and start nothing.
    m_previewCountRunning = false;
    if (m_previewCountPending) {
        // The rules changed while counting: the stale count is never shown.
        m_previewCountPending = false;
        schedulePreviewCount();
        return;
    }
    m_previewCountShown = true;
    m_previewLabel->setText(QString::number(count) + (count == 1 ? tr(" note") : tr(" notes")) + tr(" match"));
}

// Keeps the order of the rows and skips those that currently give no rule, so the result can be
// shorter than the list of rows.
QList<QHQueryRule> QHQueryBuilderViewController::rulesOf(const QList<RuleRowView *> &rows) const
{
    QList<QHQueryRule> rules;
    for (const RuleRowView *row : rows) {
        if (std::optional<QHQueryRule> rule = row->currentRule())
            rules.append(*rule);
    }
    return rules;
}

// Reads the controls without changing anything, so it serves both the preview, which passes an
// empty name, and saving. Before the view is built the combiner falls back to all.
QHSavedQuery QHQueryBuilderViewController::buildQuery(const QString &name) const
{
    const QHSavedQuery::Combiner combiner = m_combinerPopup && m_combinerPopup->currentIndex() != 0
        ? QHSavedQuery::Combiner::any
        : QHSavedQuery::Combiner::all;
    // An edited query keeps its id and creation date. A new one gets a fresh id on each call,
    // which is why saveClicked() stores the query it built as editingQuery: the next save then
    // reuses that id.
    QHSavedQuery query(editingQuery ? editingQuery->id : QUuid::createUuid(), name, combiner, rulesOf(m_ruleRows),
        editingQuery ? editingQuery->createdDate : QDateTime::currentDateTimeUtc());
    if (editingQuery) {
        query.symbolName = editingQuery->symbolName;
        query.tintColorName = editingQuery->tintColorName;
        query.isBuiltIn = editingQuery->isBuiltIn;
    }
    const QList<QHQueryRule> taskRules = rulesOf(m_taskGroupRows);
    // The group is left unset rather than empty when no task row gives a rule.
    if (!taskRules.isEmpty())
        query.taskGroup = QHTaskRuleGroup { taskRules };
    return query;
}

// Lists the stored queries except the built-in ones and those named "Ad Hoc Query". Each entry
// carries only the id, and the query itself is read from the store when chosen.
void QHQueryBuilderViewController::reloadLoadQueryMenu()
{
    m_loadQueryMenu->clear();
    bool any = false;
    for (const QHSavedQuery &query : QHQueryStore::shared().loadAll()) {
        if (QHQueryStore::isBuiltIn(query.id) || query.name == QStringLiteral("Ad Hoc Query"))
            continue;
        QAction *item = m_loadQueryMenu->addAction(QHMenuText::escaped(query.name));
        item->setData(query.id);
        connect(item, &QAction::triggered, this, [this, item] { loadQuerySelected(item); });
        any = true;
    }
    // This entry carries no id, so loadQuerySelected() would ignore it even if it were passed in.
    if (!any)
        m_loadQueryMenu->addAction(tr("No saved queries"))->setEnabled(false);
}

// Ignores a null item, an item without an id, and an id for which the store returns no query, for
// instance one deleted since the menu was filled.
void QHQueryBuilderViewController::loadQuerySelected(QAction *item)
{
    const QVariant represented = item ? item->data() : QVariant();
    if (represented.typeId() != QMetaType::QUuid)
        return;
    const std::optional<QHSavedQuery> query = QHQueryStore::shared().load(represented.toUuid());
    if (!query)
        return;
    if (!m_hasUnsavedChanges) {
        applyLoadedQuery(*query);
        return;
    }
    QPointer<QHQueryBuilderViewController> self(this);
    // The loaded query is copied into the callback because the local one is gone once this method
    // returns.
    askToDiscard(this, tr("You have unsaved changes that will be lost if you load a different query."), tr("Cancel"),
        QMessageBox::Information, [self, loaded = *query] {
            if (self)
                self->applyLoadedQuery(loaded);
        });
}

// The order matters: old rows go first, and editingQuery is set before showQuery(), whose task
// rules trigger refreshes that read it. The unsaved flag is cleared once the filling is done.
void QHQueryBuilderViewController::applyLoadedQuery(const QHSavedQuery &query)
{
    clearRows();
    editingQuery = query;
    m_newHasReturnKey = false;
    showQuery(query);
    m_hasUnsavedChanges = false;
    refresh();
}

void QHQueryBuilderViewController::newClicked()
{
    if (!m_hasUnsavedChanges) {
        resetToNewQuery();
        return;
    }
    QPointer<QHQueryBuilderViewController> self(this);
    askToDiscard(
        this, tr("You have unsaved changes that will be lost."), tr("Cancel"), QMessageBox::Information, [self] {
            if (self)
                self->resetToNewQuery();
        });
}

// editingQuery is dropped before addRule(), whose refresh would otherwise show the old name and
// build the preview with the old id. The unsaved flag is cleared after addRule(), which sets it.
void QHQueryBuilderViewController::resetToNewQuery()
{
    clearRows();
    editingQuery.reset();
    m_nameField->clear();
    m_saveButton->setText(tr("Save Query"));
    m_newHasReturnKey = true;
    m_combinerPopup->setCurrentIndex(0);
    addRule();
    m_hasUnsavedChanges = false;
    reloadLoadQueryMenu();
    refresh();
}

// Closes without asking when nothing has changed or when the window is not visible, as there is
// then nothing on screen for a question to belong to.
void QHQueryBuilderViewController::cancelClicked()
{
    if (!m_hasUnsavedChanges || !window()->isVisible()) {
        closePopover();
        return;
    }
    QPointer<QHQueryBuilderViewController> self(this);
    askToDiscard(this, tr("You have unsaved query changes that will be lost."), tr("Keep Editing"),
        QMessageBox::Warning, [self] {
            if (self)
                self->closePopover();
        });
}

// Does nothing when the editor is used without a popover, since the back pointer is set by the
// popover's constructor.
void QHQueryBuilderViewController::closePopover()
{
    if (popover)
        popover->close();
}

// One rule with a value, in either list, is enough to save; the others are stored as their rows
// give them. For the name, trimmed text in the field wins, then the name of the query being
// edited, then the suggestion.
void QHQueryBuilderViewController::saveClicked()
{
    const QList<QHQueryRule> noteRules = rulesOf(m_ruleRows);
    const QList<QHQueryRule> taskRules = rulesOf(m_taskGroupRows);
    if (std::none_of(noteRules.begin(), noteRules.end(), hasValue)
        && std::none_of(taskRules.begin(), taskRules.end(), hasValue)) {
        auto *box
            = new QMessageBox(QMessageBox::Warning, QString(), tr("Cannot Save Query"), QMessageBox::NoButton, this);
        box->setInformativeText(tr("Add at least one rule with a value before saving."));
        box->addButton(tr("OK"), QMessageBox::AcceptRole);
        QHAlert::present(box, this);
        return;
    }
    QString name = QHUnicode::trimmedWhitespace(m_nameField->text());
    if (name.isEmpty())
        name = editingQuery && !editingQuery->name.isEmpty() ? editingQuery->name : suggestedName();
    const QHSavedQuery query = buildQuery(name);
    try {
        QHQueryStore::shared().save(query);
    } catch (const QHError &error) {
        auto *box = new QMessageBox(QMessageBox::Warning, QString(), error.errorDescription(), QMessageBox::Ok, this);
        box->setInformativeText(error.recoverySuggestion());
        QHAlert::present(box, this);
        // Leaves before any state changes, so after a failed save the edits still count as unsaved
        // and the popover stays open.
        return;
    }
    // The editor's state is brought up to date before the announcement and the callback, because
    // listeners may read it and the popover's callback closes the editor.
    editingQuery = query;
    m_nameField->setText(name);
    m_hasUnsavedChanges = false;
    m_saveButton->setText(tr("Save"));
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
    if (onSave)
        onSave(query);
}

// Gives no phrase when a field that needs a value for its wording has none, and suggestedName()
// then skips the rule. Operators without wording of their own fall to the default of their field.
std::optional<QString> QHQueryBuilderViewController::ruleSummary(const QHQueryRule &rule)
{
    const QString &value = rule.value;
    // Day counts read as 7 when the value is empty, so a blank date rule gives "Modified within 7
    // days".
    const QString days = value.isEmpty() ? QStringLiteral("7") : value;
    switch (rule.field) {
    case Field::content:
        if (value.isEmpty())
            return std::nullopt;
        return (rule.op == Operator::doesNotContain ? QStringLiteral("Excludes") : QStringLiteral("Contains"))
            + quoted(value);
    case Field::title:
        if (value.isEmpty())
            return std::nullopt;
        return (rule.op == Operator::doesNotContain ? QStringLiteral("Title excludes")
                                                    : QStringLiteral("Title contains"))
            + quoted(value);
    case Field::dateModified:
    case Field::dateCreated: {
        const QString what = rule.field == Field::dateModified ? QStringLiteral("Modified") : QStringLiteral("Created");
        if (rule.op == Operator::after)
            return what + QStringLiteral(" after ") + value;
        if (rule.op == Operator::before)
            return what + QStringLiteral(" before ") + value;
        return what + QStringLiteral(" within ") + days + QStringLiteral(" days");
    }
    case Field::isFavourite:
        // In this and the next four yes-or-no fields, every operator except isFalse reads as the
        // positive phrase.
        return rule.op == Operator::isFalse ? QStringLiteral("Not Favourite") : QStringLiteral("Favourites");
    case Field::hasTasks:
        return rule.op == Operator::isFalse ? QStringLiteral("No Tasks") : QStringLiteral("Has Tasks");
    case Field::isDailyNote:
        return rule.op == Operator::isFalse ? QStringLiteral("Not Daily") : QStringLiteral("Daily Notes");
    case Field::isTrashed:
        return rule.op == Operator::isFalse ? QStringLiteral("Not Trashed") : QStringLiteral("Trashed");
    case Field::isArchived:
        return rule.op == Operator::isFalse ? QStringLiteral("Not Archived") : QStringLiteral("Archived");
    case Field::size: {
        if (value.isEmpty())
            return std::nullopt;
        // Text that does not parse as a number is worded as a size of 0.
        const QString size = QHByteCountFormatter::fileString(QHDecimalInteger::parse(value).value_or(0));
        return (rule.op == Operator::lessThan ? QStringLiteral("Smaller than ") : QStringLiteral("Larger than "))
            + size;
    }
    case Field::taskDueDate:
        switch (rule.op) {
        case Operator::withinLastDays:
            return QStringLiteral("Due in last ") + days + QStringLiteral(" days");
        case Operator::before:
            return QStringLiteral("Due before ") + value;
        case Operator::after:
            return QStringLiteral("Due after ") + value;
        case Operator::isOverdue:
            return QStringLiteral("Overdue Tasks");
        case Operator::isToday:
            return QStringLiteral("Due Today");
        case Operator::isThisWeek:
            return QStringLiteral("Due This Week");
        case Operator::isNextWeek:
            return QStringLiteral("Due Next Week");
        case Operator::beforeDaysFromToday:
            return QStringLiteral("Due before ") + days + QStringLiteral(" days from today");
        default:
            return QStringLiteral("Task Due Date");
        }
    case Field::taskScheduledDate:
        switch (rule.op) {
        case Operator::is:
            return QStringLiteral("Scheduled on ") + value;
        case Operator::before:
            return QStringLiteral("Scheduled before ") + value;
        case Operator::after:
            return QStringLiteral("Scheduled after ") + value;
        case Operator::isToday:
            return QStringLiteral("Scheduled Today");
        case Operator::isThisWeek:
            return QStringLiteral("Scheduled This Week");
        case Operator::isNextWeek:
            return QStringLiteral("Scheduled Next Week");
        case Operator::isNone:
            return QStringLiteral("Not Scheduled");
        default:
            return QStringLiteral("Task Scheduled Date");
        }
    case Field::taskPriority:
        // A value of 3 gives "High Priority", or "Not High Priority" with isNot.
        if (rule.op == Operator::isNot)
            return QStringLiteral("Not ") + priorityWord(value) + QStringLiteral(" Priority");
        return priorityWord(value) + QStringLiteral(" Priority");
    case Field::taskCompletion:
        // Here the default is the negative side: only isTrue reads as complete.
        return rule.op == Operator::isTrue ? QStringLiteral("Complete Tasks") : QStringLiteral("Incomplete Tasks");
    case Field::taskProject:
        // Tested before the empty value, because isNone needs no value and would otherwise lose
        // its phrase. The context field below does the same.
        if (rule.op == Operator::isNone)
            return QStringLiteral("No project");
        if (value.isEmpty())
            return std::nullopt;
        switch (rule.op) {
        case Operator::notUnder:
            // The closing slash marks a whole branch: Work with isUnder gives "Under Work/".
            return QStringLiteral("Not under ") + value + u'/';
        case Operator::isUnder:
            return QStringLiteral("Under ") + value + u'/';
        case Operator::isNot:
            return QStringLiteral("Not ") + value;
        default:
            return QStringLiteral("Project: ") + value;
        }
    case Field::taskContext:
        if (rule.op == Operator::isNone)
            return QStringLiteral("No context");
        if (value.isEmpty())
            return std::nullopt;
        switch (rule.op) {
        case Operator::doesNotContain:
            return QStringLiteral("Context lacks ") + value;
        case Operator::contains:
            return QStringLiteral("Context contains ") + value;
        case Operator::isNot:
            return QStringLiteral("Not context: ") + value;
        default:
            return QStringLiteral("Context: ") + value;
        }
    case Field::tag: {
        QString label = value;
        // Nested tags are spelled out with dashes, so work/clients becomes "work - clients".
        label.replace(u'/', QStringLiteral(" - "));
        if (label.isEmpty())
            return std::nullopt;
        switch (rule.op) {
        case Operator::notUnder:
            return QStringLiteral("Not under ") + label;
        case Operator::isUnder:
            return QStringLiteral("Under ") + label;
        case Operator::isNot:
            return QStringLiteral("Not ") + label;
        default:
            return label;
        }
    }
    }
    // Reached only by a field value outside the cases above, since each case returns.
    return std::nullopt;
}

// Note phrases come before task phrases, and one separator joins them all. With all, a content
// rule for tea and a favourite rule give "Contains ‘tea’ + Favourites"; with any, " or " stands
// between them.
QString QHQueryBuilderViewController::suggestedName() const
{
    const QString separator
        = m_combinerPopup && m_combinerPopup->currentIndex() != 0 ? QStringLiteral(" or ") : QStringLiteral(" + ");
    QStringList phrases;
    for (const QHQueryRule &rule : rulesOf(m_ruleRows) + rulesOf(m_taskGroupRows)) {
        if (std::optional<QString> phrase = ruleSummary(rule))
            phrases.append(*phrase);
    }
    return phrases.isEmpty() ? kUntitled : phrases.join(separator);
}

// Connects the two halves: the editor gets a pointer back so that Cancel can close the popover,
// and the popover listens for a save. The editor's controls do not exist yet, so editingQuery can
// still be set before showing.
QHQueryBuilderPopover::QHQueryBuilderPopover(QWidget *parent)
    : QHPopover(parent)
    , m_contentVC(new QHQueryBuilderViewController)
{
    setContentWidget(m_contentVC);
    setBehavior(Behavior::semitransient);
    m_contentVC->popover = this;
    QPointer<QHQueryBuilderPopover> self(this);
    m_contentVC->onSave = [self](const QHSavedQuery &query) {
        if (!self)
            return;
        // The caller's callback runs first, while the popover is still open. It is optional, and
        // the popover closes either way.
        if (self->onSave)
            self->onSave(query);
        self->close();
    };
}
