/*
 * Runs one shared window that displays a database view, with a toolbar for choosing, creating,
 * renaming and deleting views. The window is held in a static guarded pointer; a closed window
 * stays alive but hidden, so a set pointer does not mean that a window is on screen. The content
 * controller holds the view being shown, while m_savedViews copies what the store last returned
 * and fills the chooser. Leaving a view by the chooser, by show or by New asks about unsaved
 * changes, stores the old view, then displays the next one. That order matters because displaying
 * replaces the view that would be stored.
 */
#include "Quillhive/DatabaseViews/QHNativeDatabaseWindowController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DatabaseViews/QHDatabaseViewStore.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/DatabaseViews/QHNativeDatabaseViewController.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHAlertSheet.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"
#include "Quillhive/Widgets/QHSymbolImage.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The QPointer turns null by itself when the window is destroyed, so callers test it rather than
// track the window's lifetime.
QPointer<QHNativeDatabaseWindowController> &slot()
{
    static QPointer<QHNativeDatabaseWindowController> controller;
    return controller;
}

QHNativeDatabaseWindowController::NewViewPresenter &newViewPresenter()
{
    static QHNativeDatabaseWindowController::NewViewPresenter presenter;
    return presenter;
}

// Builds a view in memory with a fresh id and stores nothing. Without outlineRows the source keeps
// the default of QHDatabaseView.
QHDatabaseView defaultView(const QString &name, bool outlineRows)
{
    QHDatabaseView view;
    view.id = QUuid::createUuid();
    view.name = name;
    view.createdDate = QDateTime::currentDateTimeUtc();
    view.filterCombiner = QHSavedQuery::Combiner::all;
    if (outlineRows)
        view.source = QHItemSource::bikeRows;
    view.columns = outlineRows ? QHDatabaseView::defaultBikeColumns() : QHDatabaseView::defaultColumns();
    // Sorting by modification date in descending order puts the latest changes on top.
    view.sortColumn = QStringLiteral("built:dateModified");
    view.sortAscending = false;
    return view;
}

// The sheet's name and pop-up; none for Cancel.
std::optional<std::pair<QString, int>> askNewView(QWidget *window, bool offersSource)
{
    // A presenter that has been set answers in place of the dialog, and the window argument is
    // then unused.
    if (newViewPresenter())
        return newViewPresenter()(offersSource);
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("New Database View"));
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&dialog);
    auto *message = new QLabel(QStringLiteral("<b>New Database View</b>"), &dialog);
    auto *informative = new QLabel(QStringLiteral("Name it, and choose what it lists. A view lists one or the other "
                                                  "for good — its filters and columns mean different things for a "
                                                  "note than for a row in an outline."),
        &dialog);
    informative->setWordWrap(true);
    informative->setTextFormat(Qt::PlainText);
    layout->addWidget(message);
    layout->addWidget(informative);
    auto *name = new QLineEdit(&dialog);
    name->setPlaceholderText(QStringLiteral("New View"));
    name->setFixedSize(280, 24);
    layout->addWidget(name);
    QComboBox *source = nullptr;
    if (offersSource) {
        auto *label = new QLabel(QStringLiteral("This view lists"), &dialog);
        QFont font = label->font();
        font.setPointSize(11);
        label->setFont(font);
        layout->addWidget(label);
        source = new QComboBox(&dialog);
        // The order is a contract with promptNewView, which reads the returned index: 0 for notes,
        // 1 for outline rows, 2 for tasks. Inserting or moving an entry means changing the tests
        // there too.
        source->addItems({ QStringLiteral("Notes in this collection"), QStringLiteral("Rows in your Bike outlines"),
            QStringLiteral("Tasks in this collection") });
        source->setFixedSize(280, 25);
        layout->addWidget(source);
    }
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    name->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Without the pop-up the index is 0, so the caller gets a notes view. The name is returned as
    // typed; trimming and the fallback for an empty one are left to promptNewView.
    return std::pair(name->text(), source ? source->currentIndex() : 0);
}

// A QHError supplies its own description; for any other exception the what() text is read as
// UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *known = dynamic_cast<const QHError *>(&error))
        return known->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace

void QHNativeDatabaseWindowController::setNewViewPresenter(NewViewPresenter presenter)
{
    newViewPresenter() = std::move(presenter);
}

// Strips tabs and Unicode space separators, the no-break space included, from both ends. Line
// breaks are control characters and stay. A text of blanks alone moves start up to end and gives
// an empty string, which callers test for.
QString QHNativeDatabaseWindowController::trimmedName(const QString &text)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Returns the name itself when it is free, otherwise appends the first free number from 2 up. With
// "Tasks" and "Tasks 2" taken, "Tasks" becomes "Tasks 3". The comparison is case-sensitive, so
// "tasks" would count as free.
QString QHNativeDatabaseWindowController::uniqueName(const QString &name, const QSet<QString> &names)
{
    if (!names.contains(name))
        return name;
    for (int n = 2;; ++n) {
        const QString candidate = name + u' ' + QString::number(n);
        if (!names.contains(candidate))
            return candidate;
    }
}

QHNativeDatabaseWindowController::QHNativeDatabaseWindowController()
    : m_contentVC(new QHNativeDatabaseViewController(this))
{
    setObjectName(QStringLiteral("notesDatabaseWindow"));
    // The object outlives a close, so code that runs after closing can still reach its members;
    // show replaces the hidden window later.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const auto active = QHCollectionStore::shared().activeCollection();
    setWindowTitle(active ? active->name + QStringLiteral(" — Notes Database") : QStringLiteral("Notes Database"));
    setMinimumSize(600, 400);
    setCentralWidget(m_contentVC);
    // The callbacks hold a guarded pointer because they are stored in the content controller and
    // could be called while this window is going away.
    QPointer<QHNativeDatabaseWindowController> self(this);
    m_contentVC->onViewChanged = [self](const QHDatabaseView &) {
        if (!self)
            return;
        self->rebuildViewSelector();
        self->updateTitle();
    };
    m_contentVC->onPendingChangesChanged = [self](int count) {
        if (self)
            self->updateRefreshButton(count);
    };
    buildToolbar();
    // A missing or unreadable saved frame falls back to 900 by 700, centred on the primary screen.
    // With an available area of 1440 by 900 at the origin, the centre is 719, 449 and the window
    // moves to 270, 100.
    const std::optional<QByteArray> frame = QHUserDefaults::standard().dataForKey(frameAutosaveName);
    if (!frame || !restoreGeometry(*frame)) {
        resize(900, 700);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect rect = geometry();
            rect.moveCenter(screen->availableGeometry().center());
            move(rect.topLeft());
        }
    }
    // Delivery on the main thread is needed because the handler changes widgets.
    QHNotificationCenter::defaultCenter().addObserver(qhDatabaseViewsChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
            reloadSavedViews();
            rebuildViewSelector();
        });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState) { activeChanged(); });
    // The closer ignores the widget it is given, since closeShared finds the single window through
    // the slot. The destructor takes the registration back.
    QHCollectionWindows::add(this, QHCollectionWindows::Kind::database, [](QWidget *) { closeShared(); });
}

QHNativeDatabaseWindowController::~QHNativeDatabaseWindowController()
{
    QHCollectionWindows::remove(this);
}

// Items appear from left to right in the order they are added. The chooser and the refresh button
// must exist before the two calls at the end, which fill in their first state.
void QHNativeDatabaseWindowController::buildToolbar()
{
    auto *toolbar = new QToolBar(QStringLiteral("QHNativeDatabaseViewToolbar"), this);
    toolbar->setObjectName(QStringLiteral("QHNativeDatabaseViewToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // Without this a right-click would reach the main window's own menu, which can hide the
    // toolbar.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(toolbar);

    m_viewSelector = new QComboBox(toolbar);
    m_viewSelector->setObjectName(QStringLiteral("ndbViewSelector"));
    m_viewSelector->setFixedSize(280, 24);
    QFont font = m_viewSelector->font();
    font.setPointSize(12);
    m_viewSelector->setFont(font);
    // The activated signal comes from a user's choice and not from setCurrentIndex, so refilling
    // the chooser does not look like a pick.
    connect(m_viewSelector, &QComboBox::activated, this, &QHNativeDatabaseWindowController::viewSelectorChanged);
    toolbar->addWidget(m_viewSelector);
    // The expanding blank widget takes up the free width and pushes the buttons to the right edge.
    auto *flexible = new QWidget(toolbar);
    flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(flexible);

    const auto button = [&](const QString &id, const QString &symbol, const QString &label, const QString &tip) {
        QAction *action = toolbar->addAction(QHSymbolImage::icon(symbol), label);
        action->setObjectName(id);
        action->setToolTip(tip);
        return action;
    };
    // The editors of the shown view live in QHNativeDatabaseWindowEditors.cpp.
    m_filterAction = button(QStringLiteral("ndbViewFilter"), QStringLiteral("line.3.horizontal.decrease.circle"),
        QStringLiteral("Filter"), QStringLiteral("Filter notes"));
    connect(m_filterAction, &QAction::triggered, this, &QHNativeDatabaseWindowController::filterClicked);
    m_columnsAction = button(QStringLiteral("ndbViewColumns"), QStringLiteral("tablecells"), QStringLiteral("Columns"),
        QStringLiteral("Choose columns"));
    connect(m_columnsAction, &QAction::triggered, this, &QHNativeDatabaseWindowController::columnsClicked);
    m_groupAction = button(QStringLiteral("ndbViewGroupBy"), QStringLiteral("rectangle.3.group"),
        QStringLiteral("Group"), QStringLiteral("Group notes by column"));
    connect(m_groupAction, &QAction::triggered, this, &QHNativeDatabaseWindowController::groupByClicked);
    m_toolbar = toolbar;
    auto *space = new QWidget(toolbar);
    space->setFixedWidth(16);
    toolbar->addWidget(space);
    QAction *refresh = button(QStringLiteral("ndbViewRefresh"), QStringLiteral("arrow.clockwise"),
        QStringLiteral("Refresh"), QStringLiteral("Refresh — no pending changes"));
    connect(refresh, &QAction::triggered, this, &QHNativeDatabaseWindowController::refreshNow);
    // QToolBar creates the button for an action itself. It is kept here because
    // updateRefreshButton styles the widget, which the action alone does not allow.
    m_refreshButton = qobject_cast<QToolButton *>(toolbar->widgetForAction(refresh));
    connect(button(QStringLiteral("ndbViewExport"), QStringLiteral("arrow.up.doc"), QStringLiteral("Export"),
                QStringLiteral("Export as CSV")),
        &QAction::triggered, this, &QHNativeDatabaseWindowController::exportCSV);
    connect(button(QStringLiteral("ndbViewNew"), QStringLiteral("plus"), QStringLiteral("New"),
                QStringLiteral("Create a new database view")),
        &QAction::triggered, this, &QHNativeDatabaseWindowController::newView);
    auto *manage = new QToolButton(toolbar);
    manage->setObjectName(QStringLiteral("ndbViewManage"));
    manage->setIcon(QHSymbolImage::icon(QStringLiteral("ellipsis.circle")));
    manage->setText(QStringLiteral("Manage"));
    manage->setToolTip(QStringLiteral("Rename or delete this view"));
    manage->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    manage->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(manage);
    menu->addAction(QStringLiteral("Rename View…"), this, &QHNativeDatabaseWindowController::renameCurrentView);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete View…"), this, &QHNativeDatabaseWindowController::deleteCurrentView);
    manage->setMenu(menu);
    toolbar->addWidget(manage);
    rebuildViewSelector();
    updateRefreshButton(m_contentVC->pendingChangeCount);
}

QHNativeDatabaseWindowController *QHNativeDatabaseWindowController::shared()
{
    return slot();
}

// Outline rows get their own label, while notes and tasks share the other. A collection named
// "Work" showing outline rows gives "Work — Bike Rows"; with no active collection the label stands
// alone.
void QHNativeDatabaseWindowController::updateTitle()
{
    const bool rows = m_contentVC->currentView && m_contentVC->currentView->source == QHItemSource::bikeRows;
    const QString label = rows ? QStringLiteral("Bike Rows") : QStringLiteral("Notes Database");
    const auto active = QHCollectionStore::shared().activeCollection();
    setWindowTitle(active ? active->name + QStringLiteral(" — ") + label : label);
}

// Reuses the window when it is visible and builds a new one otherwise. Without a view, a visible
// window just comes forward with what it shows, while a new one opens on the first saved view.
void QHNativeDatabaseWindowController::show(const std::optional<QHDatabaseView> &view, bool isNew)
{
    // Read before anything is raised, because the active window is the one that gets the focus
    // back in closeEvent.
    QWidget *key = QApplication::activeWindow();
    QPointer<QHNativeDatabaseWindowController> &controller = slot();
    if (controller && controller->isVisible()) {
        // When this window is already active the earlier value is kept; otherwise the window would
        // be recorded as its own predecessor and the real one lost.
        if (key != controller)
            controller->m_previousKeyWindow = key;
        if (view) {
            // Copied because the question may be answered after this call has returned, when the
            // caller's optional may be gone.
            const QHDatabaseView shown = *view;
            QPointer<QHNativeDatabaseWindowController> self = controller;
            controller->confirmUnsavedChanges([self, shown, isNew] {
                if (self)
                    self->switchTo(shown, isNew);
            });
        }
        QPointer<QHNativeDatabaseWindowController> self = controller;
        // Raising waits until the event loop runs again, so that handling of the event that led
        // here can finish first.
        QTimer::singleShot(0, controller, [self] {
            if (!self)
                return;
            self->raise();
            self->activateWindow();
        });
        return;
    }
    // A window still in the slot at this point is hidden, left over from an earlier close. It must
    // not write its frame over the stored one while it waits for deletion.
    if (controller) {
        controller->m_savesFrame = false;
        controller->deleteLater();
    }
    controller = new QHNativeDatabaseWindowController;
    controller->m_previousKeyWindow = key;
    // The base class must be named, because the static show of this class hides the inherited one.
    controller->QMainWindow::show();
    controller->raise();
    controller->activateWindow();
    if (view)
        controller->switchTo(*view, isNew);
    else
        controller->showFirstSavedView();
}

// Visibility is tested as well as the id, because a closed window keeps its current view.
bool QHNativeDatabaseWindowController::isShowing(const QUuid &viewID)
{
    const QHNativeDatabaseWindowController *controller = slot();
    return controller && controller->isVisible() && controller->m_contentVC->currentView
        && controller->m_contentVC->currentView->id == viewID;
}

// Puts a newer copy of the shown view on screen, matched by id. With edits pending it does
// nothing, as displaying the incoming copy would discard them.
void QHNativeDatabaseWindowController::applyUpdatedViews(const QList<QHDatabaseView> &views)
{
    QHNativeDatabaseWindowController *controller = slot();
    if (!controller || !controller->isVisible() || !controller->m_contentVC->currentView
        || controller->m_hasUnsavedChanges)
        return;
    for (const QHDatabaseView &view : views) {
        if (view.id == controller->m_contentVC->currentView->id) {
            controller->m_contentVC->display(view);
            return;
        }
    }
}

// Works from the view on screen rather than a stored copy, so unlike applyUpdatedViews it also
// runs while edits are pending. An empty result leaves the view as it is. Neither the store nor
// the change flags are touched here.
void QHNativeDatabaseWindowController::renameProperty(const QString &from, const QString &to)
{
    QHNativeDatabaseWindowController *controller = slot();
    if (!controller || !controller->isVisible() || !controller->m_contentVC->currentView)
        return;
    if (const auto renamed = controller->m_contentVC->currentView->renamingProperty(from, to))
        controller->m_contentVC->display(*renamed);
}

// Closes without asking: a new view that was not saved yet is saved, and an existing one is stored
// if the store still has it.
void QHNativeDatabaseWindowController::closeShared()
{
    QPointer<QHNativeDatabaseWindowController> controller = slot();
    if (!controller)
        return;
    // Cleared first, so that code reached during the save or the close finds no shared window. The
    // local pointer keeps the window reachable until the end.
    slot() = nullptr;
    if (controller->m_isNewUnsavedView)
        controller->saveCurrentView();
    else
        controller->persistCurrentViewIfStored();
    controller->m_isNewUnsavedView = false;
    controller->m_hasUnsavedChanges = false;
    controller->m_savesFrame = false;
    // Makes closeEvent skip both the question and its own storing, which was done above.
    controller->m_closeConfirmed = true;
    controller->close();
    controller->deleteLater();
}

void QHNativeDatabaseWindowController::reloadSavedViews()
{
    m_savedViews = QHDatabaseViewStore::shared().loadAll();
}

// Shows the first saved view without storing the one on screen, so deleteCurrentView can use it
// after a removal. With an empty store it shows a fresh "All Notes" view that exists in memory
// alone, with both flags clear, so nothing here marks it as needing a save.
void QHNativeDatabaseWindowController::showFirstSavedView()
{
    reloadSavedViews();
    m_isNewUnsavedView = false;
    m_hasUnsavedChanges = false;
    m_contentVC->display(m_savedViews.isEmpty() ? defaultView(QStringLiteral("All Notes"), false) : m_savedViews.first());
    rebuildViewSelector();
}

QStringList QHNativeDatabaseWindowController::selectorTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_viewSelector->count(); ++i)
        titles.append(m_viewSelector->itemText(i));
    return titles;
}

// Reloads the saved views and refills the chooser in the same order, so that a row index is also
// an index into m_savedViews. viewSelectorChanged depends on this.
void QHNativeDatabaseWindowController::rebuildViewSelector()
{
    if (!m_viewSelector)
        return;
    reloadSavedViews();
    m_rebuildingSelector = true;
    m_viewSelector->clear();
    int selected = -1;
    const auto &current = m_contentVC->currentView;
    for (int i = 0; i < m_savedViews.size(); ++i) {
        m_viewSelector->addItem(m_savedViews.at(i).name);
        if (current && m_savedViews.at(i).id == current->id)
            selected = i;
    }
    // A shown view that is not in the store gets an extra row at the end. With three saved views
    // it sits at index 3, just past the saved list.
    if (current && selected < 0) {
        m_viewSelector->addItem(current->name);
        selected = m_viewSelector->count() - 1;
    }
    // With nothing shown and nothing saved, a placeholder keeps the chooser from being blank.
    if (!current && m_savedViews.isEmpty())
        m_viewSelector->addItem(QStringLiteral("All Notes"));
    if (selected >= 0)
        m_viewSelector->setCurrentIndex(selected);
    m_rebuildingSelector = false;
}

// An index past the saved list belongs to the extra row for the unsaved view or to the
// placeholder, so picking it changes nothing.
void QHNativeDatabaseWindowController::viewSelectorChanged(int index)
{
    if (m_rebuildingSelector || index < 0 || index >= m_savedViews.size())
        return;
    // Copied, because saving the old view reloads m_savedViews and would leave a reference
    // dangling.
    const QHDatabaseView picked = m_savedViews.at(index);
    QPointer<QHNativeDatabaseWindowController> self(this);
    confirmUnsavedChanges(
        [self, picked] {
            if (!self)
                return;
            self->persistCurrentViewIfStored();
            self->m_isNewUnsavedView = false;
            self->m_hasUnsavedChanges = false;
            self->m_contentVC->display(picked);
            self->rebuildViewSelector();
        },
        [self] {
            if (self)
                self->rebuildViewSelector();
        });
}

// Writes nothing. While the flag is set, applyUpdatedViews leaves the shown view alone.
void QHNativeDatabaseWindowController::markChanged()
{
    m_hasUnsavedChanges = true;
}

// Runs proceed before returning when there is nothing unsaved, and otherwise from the sheet's
// answer, so callers put what must follow inside the callback. The answer is the button's
// position: 0 saves, 1 drops the changes, and anything else counts as Cancel, which may have no
// callback.
void QHNativeDatabaseWindowController::confirmUnsavedChanges(std::function<void()> proceed, std::function<void()> cancel)
{
    if (!isUnsaved()) {
        proceed();
        return;
    }
    QHAlert alert;
    alert.messageText = QStringLiteral("Save Changes?");
    alert.informativeText = m_isNewUnsavedView ? QStringLiteral("This new database view hasn’t been saved yet.")
                                               : QStringLiteral("This database view has unsaved changes.");
    alert.buttons = { QStringLiteral("Save"), QStringLiteral("Don’t Save"), QStringLiteral("Cancel") };
    QPointer<QHNativeDatabaseWindowController> self(this);
    qhBeginAlertSheet(alert, this, [self, proceed, cancel](int answer) {
        if (!self)
            return;
        if (answer == 0) {
            // A view the store refused stays shown, still changed: what would follow is not done.
            if (self->saveCurrentView())
                proceed();
        } else if (answer == 1) {
            self->m_isNewUnsavedView = false;
            self->m_hasUnsavedChanges = false;
            // Leaving a view normally stores it, which would write the very edits just declined.
            // The flag suppresses one such store during proceed and is cleared afterwards, in case
            // proceed never used it up.
            self->m_skipNextPersist = true;
            proceed();
            self->m_skipNextPersist = false;
        } else if (cancel) {
            cancel();
        }
    });
}

// Stores the view being left if it is in the saved list and its file or placeholder still exists.
// The second test matters because the list may be older than the store, and a view removed
// meanwhile should not be written again.
void QHNativeDatabaseWindowController::persistCurrentViewIfStored()
{
    // The skip is used up by the first call, whether or not the view would have been stored.
    if (m_skipNextPersist) {
        m_skipNextPersist = false;
        return;
    }
    const auto &current = m_contentVC->currentView;
    if (!current)
        return;
    const bool stored = std::any_of(
        m_savedViews.cbegin(), m_savedViews.cend(), [&](const QHDatabaseView &view) { return view.id == current->id; });
    if (!stored || !QHDatabaseViewStore::shared().fileOrPlaceholderExists(current->id))
        return;
    try {
        QHDatabaseViewStore::shared().save(*current, true);
    } catch (const std::exception &error) {
        // A failure is logged rather than shown, so that leaving the view can go on.
        qWarning("database view not stored on leaving: %s", error.what());
    }
}

// The old view is stored before display replaces it. A new view is saved at once; if the store
// refuses, m_isNewUnsavedView stays set and the next leaving asks about it.
void QHNativeDatabaseWindowController::switchTo(const QHDatabaseView &view, bool isNew)
{
    persistCurrentViewIfStored();
    m_isNewUnsavedView = isNew;
    m_hasUnsavedChanges = false;
    m_contentVC->display(view);
    if (isNew)
        saveCurrentView();
    rebuildViewSelector();
}

// Returns false after showing the error, which keeps confirmUnsavedChanges from going on. Having
// no view counts as success, since there is nothing to lose. The flags are cleared after the store
// has accepted the view, so a failed save leaves it marked as unsaved.
bool QHNativeDatabaseWindowController::saveCurrentView()
{
    if (!m_contentVC->currentView)
        return true;
    try {
        QHDatabaseViewStore::shared().save(*m_contentVC->currentView, true);
    } catch (const std::exception &error) {
        showError(error);
        return false;
    }
    m_isNewUnsavedView = false;
    m_hasUnsavedChanges = false;
    reloadSavedViews();
    rebuildViewSelector();
    return true;
}

void QHNativeDatabaseWindowController::showError(const std::exception &error)
{
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = errorText(error);
    if (const auto *known = dynamic_cast<const QHError *>(&error))
        alert.informativeText = known->recoverySuggestion();
    qhBeginAlertSheet(alert, this);
}

// Asks for a name and a source and hands over a view that is not stored yet; Cancel ends without
// calling completion. The completion runs before this method returns.
void QHNativeDatabaseWindowController::promptNewView(QWidget *window, std::function<void(const QHDatabaseView &)> completion)
{
    const bool offersSource = QHNativeDatabaseViewController::foldersAttached();
    QSet<QString> names;
    for (const QHDatabaseView &view : QHDatabaseViewStore::shared().loadAll())
        names.insert(view.name);
    const std::optional<std::pair<QString, int>> answer = askNewView(window, offersSource);
    if (!answer)
        return;
    QString name = trimmedName(answer->first);
    if (name.isEmpty())
        name = QStringLiteral("New View");
    // A blank answer goes through the same numbering: if "New View" is taken, the result is "New
    // View 2".
    name = uniqueName(name, names);
    const int source = answer->second;
    QHDatabaseView view = defaultView(name, offersSource && source == 1);
    // Tasks start from the notes default, which is then given its own source and the same columns
    // as outline rows.
    if (source == 2) {
        view.source = QHItemSource::noteTasks;
        view.columns = QHDatabaseView::defaultBikeColumns();
    }
    if (completion)
        completion(view);
}

void QHNativeDatabaseWindowController::newView()
{
    QPointer<QHNativeDatabaseWindowController> self(this);
    confirmUnsavedChanges([self] {
        if (!self)
            return;
        // Don't Save applies to the leaving that follows the sheet, not to the sheet.
        const bool skip = self->m_skipNextPersist;
        self->m_skipNextPersist = false;
        promptNewView(self, [self, skip](const QHDatabaseView &view) {
            if (!self)
                return;
            // Put back just before the old view is left. The prompt is modal and returns before
            // proceed does, so this still happens ahead of the final clearing in
            // confirmUnsavedChanges.
            self->m_skipNextPersist = skip;
            self->persistCurrentViewIfStored();
            self->m_isNewUnsavedView = true;
            self->m_hasUnsavedChanges = false;
            self->m_contentVC->display(view);
            // Saved at once so that the new view appears in the store's list; on failure it stays
            // shown and marked as new.
            self->saveCurrentView();
            self->rebuildViewSelector();
        });
    });
}

void QHNativeDatabaseWindowController::renameCurrentView()
{
    auto &current = m_contentVC->currentView;
    if (!current)
        return;
    QHTextPrompt prompt;
    prompt.alert.messageText = QStringLiteral("Rename View");
    prompt.alert.informativeText = QStringLiteral("Enter a new name for this database view.");
    prompt.alert.buttons = { QStringLiteral("Rename"), QStringLiteral("Cancel") };
    prompt.text = current->name;
    prompt.fieldSize = { 260, 24 };
    if (prompt.run() != 0)
        return;
    const QString trimmed = trimmedName(prompt.text);
    // The view is tested again because events can be handled while the prompt is open, and current
    // refers to the controller's field rather than to a copy.
    if (trimmed.isEmpty() || !m_contentVC->currentView)
        return;
    QSet<QString> names;
    bool stored = false;
    // The view's own name is left out of the taken names, so confirming the prompt unchanged does
    // not turn "Tasks" into "Tasks 2".
    for (const QHDatabaseView &view : std::as_const(m_savedViews)) {
        if (view.id == current->id)
            stored = true;
        else
            names.insert(view.name);
    }
    const QString oldName = current->name;
    current->name = uniqueName(trimmed, names);
    // A view that is not stored is renamed in memory alone and takes the new name along when it is
    // saved.
    if (stored) {
        try {
            QHDatabaseViewStore::shared().save(*current, true);
        } catch (const std::exception &error) {
            // The file keeps the old name, and so does the window.
            current->name = oldName;
            showError(error);
        }
        reloadSavedViews();
    }
    rebuildViewSelector();
}

void QHNativeDatabaseWindowController::deleteCurrentView()
{
    if (!m_contentVC->currentView)
        return;
    // The sheet is answered later, so the id and name are fixed now; the answer then concerns the
    // view named in the question even if another one is shown by then.
    const QHDatabaseView copy = *m_contentVC->currentView;
    const bool stored = std::any_of(
        m_savedViews.cbegin(), m_savedViews.cend(), [&](const QHDatabaseView &view) { return view.id == copy.id; });
    QHAlert alert;
    alert.style = QHAlert::Style::warning;
    alert.messageText = QStringLiteral("Delete “") + copy.name + QStringLiteral("”?");
    alert.informativeText = QStringLiteral("This database view will be permanently deleted.");
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    QPointer<QHNativeDatabaseWindowController> self(this);
    qhBeginAlertSheet(alert, this, [self, copy, stored](int answer) {
        if (!self || answer != 0)
            return;
        if (stored) {
            try {
                QHDatabaseViewStore::shared().remove(copy.id);
            } catch (const std::exception &error) {
                // A file still there keeps the view shown; one already gone is what was asked.
                if (QHDatabaseViewStore::shared().fileOrPlaceholderExists(copy.id)) {
                    self->showError(error);
                    return;
                }
            }
        }
        self->m_isNewUnsavedView = false;
        self->m_hasUnsavedChanges = false;
        // Goes to the first saved view directly rather than through switchTo, which would try to
        // store the deleted view on leaving it.
        self->showFirstSavedView();
    });
}

void QHNativeDatabaseWindowController::updateRefreshButton(int pendingChanges)
{
    // The pointer comes from a qobject_cast, which gives null when the toolbar's widget is not a
    // QToolButton.
    if (!m_refreshButton)
        return;
    // Zero and negative counts restore the plain look. Above that the button turns yellow and the
    // tip counts: 1 gives "1 pending change", 4 gives "4 pending changes".
    if (pendingChanges < 1) {
        m_refreshButton->setStyleSheet(QString());
        m_refreshButton->setToolTip(QStringLiteral("Refresh — no pending changes"));
        m_refreshButton->setIcon(QHSymbolImage::icon(QStringLiteral("arrow.clockwise")));
        return;
    }
    const QColor yellow = QHEditorColors::systemYellow();
    m_refreshButton->setIcon(QHSymbolImage::icon(QStringLiteral("arrow.clockwise"), yellow));
    m_refreshButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(yellow.name()));
    m_refreshButton->setToolTip(pendingChanges == 1
            ? QStringLiteral("Refresh — 1 pending change")
            : QStringLiteral("Refresh — ") + QString::number(pendingChanges) + QStringLiteral(" pending changes"));
}

// Clears the pending count, then reloads the rows. The count is reset first so that changes
// counted during the reload are not wiped out afterwards.
void QHNativeDatabaseWindowController::restartRows(bool explicitReload)
{
    if (!m_contentVC->currentView)
        return;
    m_contentVC->pendingChangeCount = 0;
    // Setting the field notifies nobody, so the callback is called by hand; it leads to
    // updateRefreshButton.
    if (m_contentVC->onPendingChangesChanged)
        m_contentVC->onPendingChangesChanged(0);
    // The outlines are scanned again.
    m_contentVC->bikeItems.reset();
    m_contentVC->reloadRows(explicitReload);
}

void QHNativeDatabaseWindowController::refreshNow()
{
    restartRows(true);
}

void QHNativeDatabaseWindowController::windowLostFocus()
{
    // Cleared before the reload, so that the reload already sees the window as inactive.
    m_contentVC->windowIsActive = false;
    restartRows(false);
}

// Both a window activation change and an application state change lead here, and switching
// applications can cause both. Comparing with m_wasActive lets the first one act and drops the
// repeat, so losing focus reloads the rows once.
void QHNativeDatabaseWindowController::activeChanged()
{
    const bool active = isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (active == m_wasActive)
        return;
    m_wasActive = active;
    if (active)
        m_contentVC->windowIsActive = true;
    else
        windowLostFocus();
}

void QHNativeDatabaseWindowController::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        activeChanged();
}

void QHNativeDatabaseWindowController::keyPressEvent(QKeyEvent *event)
{
    // Tests for Control among the modifiers, so Control-Shift-R refreshes too; on macOS Qt reports
    // the Command key as this modifier. Escape below requires that no modifier is held, and its
    // close still passes through the question in closeEvent.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_R) {
        refreshNow();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// Closing with unsaved changes takes two passes: the first refuses the event and asks, and the
// second, started after Save or Don't Save, goes through. Cancel starts no second pass, so the
// window stays open.
void QHNativeDatabaseWindowController::closeEvent(QCloseEvent *event)
{
    if (!m_closeConfirmed && isUnsaved()) {
        event->ignore();
        QPointer<QHNativeDatabaseWindowController> self(this);
        confirmUnsavedChanges([self] {
            if (!self)
                return;
            // After Don't Save this call uses up the skip and writes nothing. Setting
            // m_closeConfirmed then keeps the second pass from storing the view, which would write
            // the declined edits after all.
            self->persistCurrentViewIfStored();
            self->m_closeConfirmed = true;
            // After the close being answered has ended.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->close();
            });
        });
        return;
    }
    if (!m_closeConfirmed)
        persistCurrentViewIfStored();
    // Reset because the object outlives the close; a later close must ask again.
    m_closeConfirmed = false;
    // Must run while the window is still visible, since saveFrame ignores a hidden one; Qt hides
    // the window after the close event has been accepted.
    saveFrame();
    QMainWindow::closeEvent(event);
    if (m_previousKeyWindow && m_previousKeyWindow != this) {
        m_previousKeyWindow->raise();
        m_previousKeyWindow->activateWindow();
    }
}

void QHNativeDatabaseWindowController::saveFrame()
{
    if (m_savesFrame && isVisible())
        QHUserDefaults::standard().setData(frameAutosaveName, saveGeometry());
}
