/*
 * Drives a search panel that lists notes and external files matching a typed query and asks the
 * rest of the program to open the chosen one. Typing is debounced before it reaches performSearch,
 * while pills, scope, folder and mode controls go there at once. Each run takes a new
 * m_searchGeneration and hands work to note scans, the index or the external file runner. Replies
 * that arrive under an older generation are dropped; the others fill m_noteResults or
 * m_externalResults, and rebuildRows merges both into m_rows for the table. The tag completion
 * window is kept in step with the token under the caret, and it reports back through the
 * tagHelperDid methods.
 */
#include "QHSearchPopoverController.h"

#include "QHSavedSearchLibraryController.h"
#include "QHSearchResultTable.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Queries/QHSearchPrivacy.h"
#include "QHCore/Search/QHRegexHelp.h"
#include "QHCore/Search/QHSearchTagRule.h"
#include "QHPlatform/QHDelayedCall.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Editor/QHNoteRequests.h"
#include "Quillhive/EditorPanels/QHTagHelperWindow.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(qhSearchPopoverLog, "com.quillhive.SearchPopover")

namespace {

// The text is both the label on the button and the key in m_pillButtons, so two pills must not
// share one text.
struct QualifierPill {
    QString text;
    QString tooltip;
};

// Puts the tag pill first and the toggle pills after it in their own order. A toggle that has no
// entry in tips gets an empty tooltip, because QHash::value returns a default string for a missing
// key.
QList<QualifierPill> qualifierPills()
{
    const QStringList toggles = QHSearchQualifierPills::togglePills();
    const QHash<QString, QString> tips {
        { QStringLiteral("has:tasks"), QStringLiteral("Notes with open tasks") },
        { QStringLiteral("is:favourite"), QStringLiteral("Favourite notes") },
        { QStringLiteral("is:overdue"), QStringLiteral("Notes with overdue tasks") },
    };
    QList<QualifierPill> pills {
        { QHSearchQualifierPills::tagPill, QStringLiteral("Notes with a tag: choose one from the list as you type") }
    };
    for (const QString &pill : toggles)
        pills.append({ pill, tips.value(pill) });
    return pills;
}

QFont systemFont(int pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

QColor secondaryLabel() { return QApplication::palette().color(QPalette::PlaceholderText); }


QLabel *plainLabel(const QString &text, const QFont &font)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A symbol the bundled icons lack shows the short text instead.
QToolButton *imageButton(const QString &symbolName, const QString &fallback, const QString &description,
    const QString &tooltip, bool checkable)
{
    auto *button = new QToolButton;
    const QIcon icon = QHSymbolImage::icon(symbolName);
    if (icon.isNull())
        button->setText(fallback);
    else
        button->setIcon(icon);
    button->setAccessibleName(description);
    button->setToolTip(tooltip);
    button->setCheckable(checkable);
    button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setFixedSize(28, 24);
    return button;
}

bool holdsNewline(const QString &text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// Text without a line separator comes back untouched, so spaces at its ends survive ordinary
// typing; trimming happens only when something was replaced. Each separator becomes one space, so
// "a\r\nb" turns into "a", two spaces and "b".
QString withNewlinesAsSpaces(const QString &text)
{
    if (!holdsNewline(text))
        return text;
    QString joined;
    joined.reserve(text.size());
    for (const QChar c : text) {
        const bool separator = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85)
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        joined += separator ? QChar(u' ') : c;
    }
    return QHUnicode::trimmedWhitespace(joined);
}

} // namespace

// The scheduler and the container provider are held as callables and must be set before the first
// search, since scheduleSearch and currentContainer call them without a check.
QHSearchPopoverController::QHSearchPopoverController(QWidget *parent)
    : QWidget(parent)
{
    m_scheduler = qhTimerScheduler(this);
    m_containerProvider = [] { return QHModelContainer::shared().container(); };
    buildView();
}

// A scan still on a worker is told to stop through its shared flag. The helper's delegate is
// cleared here, before the members are destroyed, so that a dismissal during the helper's own
// destruction cannot call into a half-destroyed controller.
QHSearchPopoverController::~QHSearchPopoverController()
{
    cancelNoteSearch();
    if (m_tagHelper)
        m_tagHelper->helperDelegate = nullptr;
}

// ---- Layout ----

void QHSearchPopoverController::buildView()
{
    resize(480, 500);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 12, 0, 6);
    root->setSpacing(0);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setContentsMargins(12, 0, 12, 0);
    fieldRow->setSpacing(4);
    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(QStringLiteral("Search…"));
    m_searchField->setFont(systemFont(14));
    m_searchField->setClearButtonEnabled(true);
    // textEdited is not emitted when code calls setText. Methods that set the text themselves
    // therefore have to refresh the pills and start the search on their own.
    connect(m_searchField, &QLineEdit::textEdited, this, &QHSearchPopoverController::searchTextEdited);
    m_regexToggle = imageButton(QStringLiteral("asterisk"), QStringLiteral("*"), QStringLiteral("Regex mode"),
        QStringLiteral("Regex search mode"), true);
    m_regexHelpButton = imageButton(QStringLiteral("questionmark.circle"), QStringLiteral("?"),
        QStringLiteral("Regex help"), QStringLiteral("Regex search help"), false);
    m_libraryButton = imageButton(QStringLiteral("bookmark"), QStringLiteral("\u2606"),
        QStringLiteral("Saved searches"), QStringLiteral("Saved searches…"), false);
    // The filter lets handleFieldKey see arrows, Return and Escape before the line edit does, so
    // the result list can be driven while focus stays in the field.
    m_searchField->installEventFilter(this);
    connect(m_regexToggle, &QToolButton::clicked, this, [this] { regexToggleClicked(); });
    connect(m_regexHelpButton, &QToolButton::clicked, this, [this] { regexHelpClicked(); });
    connect(m_libraryButton, &QToolButton::clicked, this, [this] { libraryButtonClicked(); });
    fieldRow->addWidget(m_searchField, 1);
    fieldRow->addSpacing(2);
    fieldRow->addWidget(m_regexToggle);
    fieldRow->addWidget(m_regexHelpButton);
    fieldRow->addWidget(m_libraryButton);
    root->addLayout(fieldRow);

    m_pillsRow = new QWidget;
    auto *pills = new QHBoxLayout(m_pillsRow);
    pills->setContentsMargins(12, 6, 12, 0);
    pills->setSpacing(6);
    for (const QualifierPill &pill : qualifierPills()) {
        auto *button = new QPushButton(pill.text);
        button->setFlat(true);
        button->setFont(systemFont(11, QFont::Medium));
        button->setToolTip(pill.tooltip);
        // Without focus of its own, a clicked pill leaves focus in the search field. Otherwise the
        // field's FocusOut would dismiss the tag helper, which the tag pill is about to open.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        m_pillButtons.insert(pill.text, button);
        pills->addWidget(button);
        if (pill.text == QHSearchQualifierPills::tagPill)
            connect(button, &QPushButton::clicked, this, &QHSearchPopoverController::tagPillClicked);
        else
            connect(button, &QPushButton::clicked, this, [this, pill = pill.text] { togglePillClicked(pill); });
    }
    pills->addStretch(1);
    root->addWidget(m_pillsRow);

    // The scope row keeps its height with the scope hidden: the count line stands on it.
    auto *scopeRow = new QWidget;
    auto *scope = new QHBoxLayout(scopeRow);
    scope->setContentsMargins(12, 6, 12, 0);
    scope->setSpacing(8);
    m_scopeControl = new QWidget;
    auto *segments = new QHBoxLayout(m_scopeControl);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_scopeButtons = new QButtonGroup(this);
    m_scopeButtons->setExclusive(true);
    // The button ids run 0, 1, 2 for Notes, External and Both. scopeChanged reads these numbers,
    // and refreshExternalScope and scopeButton cast SearchScope to int to find a button, so the
    // order here and the enum values must agree.
    int segment = 0;
    for (const QString &label : { QStringLiteral("Notes"), QStringLiteral("External"), QStringLiteral("Both") }) {
        auto *button = new QToolButton;
        button->setText(label);
        button->setCheckable(true);
        button->setFont(systemFont(11));
        m_scopeButtons->addButton(button, segment++);
        segments->addWidget(button);
    }
    m_scopeButtons->button(0)->setChecked(true);
    // idClicked comes from clicks and not from setChecked, so refreshExternalScope can preselect a
    // segment without starting a search.
    connect(m_scopeButtons, &QButtonGroup::idClicked, this, [this](int id) { scopeChanged(id); });
    QSizePolicy keepPlace = m_scopeControl->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    m_scopeControl->setSizePolicy(keepPlace);
    m_scopeControl->hide();
    m_folderFilter = new QComboBox;
    m_folderFilter->setFont(systemFont(11));
    m_folderFilter->setToolTip(QStringLiteral("Limit external search to one folder"));
    m_folderFilter->setMaximumWidth(180);
    m_folderFilter->hide();
    // activated is sent for a choice by the user and not for setCurrentIndex, so rebuilding the
    // menu does not run folderFilterChanged.
    connect(m_folderFilter, &QComboBox::activated, this, [this](int index) { folderFilterChanged(index); });
    m_countLabel = new QLabel;
    m_countLabel->setTextFormat(Qt::PlainText);
    m_countLabel->setFont(systemFont(12));
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCountColour(secondaryLabel());
    scope->addWidget(m_scopeControl);
    scope->addWidget(m_folderFilter);
    scope->addStretch(1);
    scope->addWidget(m_countLabel);
    root->addWidget(scopeRow);
    root->addSpacing(4);

    m_model = new QHSearchResultModel(this);
    // The model is given the address of m_rows, not a copy. Code that replaces m_rows must call
    // reload on the model afterwards, as rebuildRows does.
    m_model->setRows(&m_rows);
    m_tableView = new QTableView;
    m_tableView->setModel(m_model);
    // A view does not take ownership of its delegate, so the table is passed as the parent to have
    // the delegate deleted with it.
    m_tableView->setItemDelegate(new QHSearchResultDelegate(m_model, m_tableView));
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->setShowGrid(false);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setAlternatingRowColors(false);
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setAccessibleName(QStringLiteral("Search results"));
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { openSelectedRow(); });
    root->addWidget(m_tableView, 1);
    root->addSpacing(4);

    m_hintsLabel = new QLabel(QStringLiteral("↑↓ navigate    ↵ open    esc dismiss    Ctrl+F find in note"));
    m_hintsLabel->setTextFormat(Qt::PlainText);
    m_hintsLabel->setFont(systemFont(11));
    m_hintsLabel->setAlignment(Qt::AlignCenter);
    m_hintsLabel->setContentsMargins(12, 0, 12, 0);
    QPalette hints = m_hintsLabel->palette();
    QColor tertiary = secondaryLabel();
    tertiary.setAlphaF(tertiary.alphaF() * 0.6f);
    hints.setColor(QPalette::WindowText, tertiary);
    m_hintsLabel->setPalette(hints);
    root->addWidget(m_hintsLabel);
    // This reads the search field and the pill buttons, so it can run only after both have been
    // built.
    refreshPillTitles();
}

// Works out the size from plain numbers. With no window it is 420 by 380. Full screen takes half
// the width and 55% of the height within limits, so 1920 by 1080 gives 760 (960 capped) by 594. A
// normal window gives 70% of each side, so 1000 by 700 gives 700 by 490. Full screen with no known
// screen falls through to the window rule.
QSize QHSearchPopoverController::contentSizeFor(
    const std::optional<QSize> &windowFrame, bool fullScreen, const std::optional<QSize> &availableScreen)
{
    if (!windowFrame)
        return { 420, 380 };
    if (fullScreen && availableScreen) {
        return { qRound(std::min(std::max(0.5 * availableScreen->width(), 420.0), 760.0)),
            qRound(std::min(std::max(0.55 * availableScreen->height(), 380.0), 680.0)) };
    }
    // The floor is applied first and the 95% cap last, so the cap wins in a small window. A length
    // of 400 with floor 420 wants 420 but gets 380, which keeps the popover within the window's
    // own side.
    const auto side = [](int length, double floor) {
        const double wanted = std::max(0.7 * length, floor);
        return qRound(std::min(wanted, 0.95 * length));
    };
    return { side(windowFrame->width(), 420), side(windowFrame->height(), 380) };
}

// The window's own screen is preferred, then the primary one. If there is neither, contentSizeFor
// gets no screen and sizes from the window frame.
QSize QHSearchPopoverController::preferredContentSize(const QWidget *window)
{
    if (!window)
        return contentSizeFor(std::nullopt, false, std::nullopt);
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return contentSizeFor(window->frameGeometry().size(), window->isFullScreen(),
        screen ? std::optional(screen->availableGeometry().size()) : std::nullopt);
}

// An explicitly set sourceWindow wins. Otherwise the window is found through the popover's parent,
// taking the widget's top-level window as the popover when the member is not set. The result is
// null when there is no popover or it has no parent.
QWidget *QHSearchPopoverController::resolvedSourceWindow() const
{
    if (sourceWindow)
        return sourceWindow;
    const QHPopover *shownIn = popover ? popover.data() : qobject_cast<const QHPopover *>(window());
    return shownIn && shownIn->parentWidget() ? shownIn->parentWidget()->window() : nullptr;
}

QSize QHSearchPopoverController::sizeHint() const { return preferredContentSize(resolvedSourceWindow()); }

// Inside a popover the size is requested from the popover, which holds this widget as content;
// standing alone, the widget resizes itself.
void QHSearchPopoverController::updatePreferredContentSize()
{
    const QSize size = preferredContentSize(resolvedSourceWindow());
    if (popover)
        popover->setContentSize(size);
    resize(size);
}

// ---- Lifecycle ----

void QHSearchPopoverController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (!popover)
        popover = qobject_cast<QHPopover *>(window());
    if (!sourceWindow && popover && popover->parentWidget())
        sourceWindow = popover->parentWidget()->window();
    if (popover)
        popover->setWindowTitle(QStringLiteral("Search"));
    updatePreferredContentSize();
    viewDidAppear();
}

// The check keeps a hide event that comes before the first show from running the teardown.
void QHSearchPopoverController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_appeared)
        viewWillDisappear();
}

// The scope has to be settled before performSearch reads it. initialQuery is used once and then
// emptied; setText does not emit textEdited, so the pills are refreshed here and the search below
// runs at once, without the debounce.
void QHSearchPopoverController::viewDidAppear()
{
    m_searchField->setFocus(Qt::PopupFocusReason);
    refreshExternalScope();
    if (initialQuery) {
        m_searchField->setText(*initialQuery);
        initialQuery.reset();
        refreshPillTitles();
    }
    performSearch();
}

// Stops whatever could still act on a hidden panel: the tag helper, both child popovers, the
// waiting debounce and the running scan. Raising the generation also makes replies already on
// their way stale, including those from the index and the file runner, which have no cancel flag
// here.
void QHSearchPopoverController::viewWillDisappear()
{
    dismissTagHelper();
    for (QHPopover *shown : { m_currentHelpPopover.data(), m_currentLibraryPopover.data() })
        if (shown)
            shown->close();
    // std::exchange empties the member before the cancel function runs, so the same handle cannot
    // be called twice.
    if (m_cancelDebounce)
        std::exchange(m_cancelDebounce, {})();
    ++m_searchGeneration;
    cancelNoteSearch();
}

void QHSearchPopoverController::closePopover()
{
    if (popover)
        popover->close();
}

// ---- Scope, folders, placeholder and pills ----

void QHSearchPopoverController::refreshExternalScope()
{
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    m_externalScopeAvailable = QHExternalFoldersStore::isFeatureEnabled()
        && !QHExternalFoldersStore::shared().folders().isEmpty() && active && active->isDefault;
    m_scopeControl->setVisible(m_externalScopeAvailable);
    SearchScope initial = SearchScope::notes;
    if (m_externalScopeAvailable && folderIDForCurrentDocument().has_value())
        initial = SearchScope::external;
    m_scope = initial;
    m_scopeButtons->button(int(initial))->setChecked(true);
    rebuildFolderMenu();
    updatePlaceholder();
    updateFolderFilterVisibility();
}

// Entry 0 carries no data and stands for all folders; the other entries carry the folder's id. The
// search for the current document's folder therefore starts at index 1, and index 0 stays selected
// when there is no match.
void QHSearchPopoverController::rebuildFolderMenu()
{
    m_folderFilter->clear();
    m_folderFilter->addItem(QStringLiteral("All External Files"));
    for (const QHExternalFolder &folder : QHExternalFoldersStore::shared().folders())
        m_folderFilter->addItem(folder.displayName, QVariant(folder.id));
    m_selectedExternalFolderID = folderIDForCurrentDocument();
    int selected = 0;
    if (m_selectedExternalFolderID)
        for (int i = 1; i < m_folderFilter->count(); ++i)
            if (m_folderFilter->itemData(i).toUuid() == *m_selectedExternalFolderID) {
                selected = i;
                break;
            }
    m_folderFilter->setCurrentIndex(selected);
}

// Takes the first visible editor in the source window that has a document, and gives up unless
// that document is external and has a file path. Folders are tried in store order, so with nested
// folders the one listed first wins, not the deepest.
std::optional<QUuid> QHSearchPopoverController::folderIDForCurrentDocument() const
{
    if (!sourceWindow)
        return std::nullopt;
    const QHDocument *document = nullptr;
    for (const QHEditorViewController *editor : sourceWindow->findChildren<QHEditorViewController *>())
        if (editor->isVisible() && editor->currentDocument()) {
            document = editor->currentDocument();
            break;
        }
    if (!document || !(document->isExternalBike || document->isExternalPlain) || !document->fileURL())
        return std::nullopt;
    const QString path = QDir::cleanPath(*document->fileURL());
    QHExternalFoldersStore &store = QHExternalFoldersStore::shared();
    for (const QHExternalFolder &folder : store.folders()) {
        const std::optional<QString> resolved = store.resolvedURL(folder);
        // A folder whose location cannot be resolved is skipped, so it does not stop the ones
        // after it from being tried.
        if (!resolved)
            continue;
        const QString folderPath = QDir::cleanPath(*resolved);
        // The trailing slash makes the comparison stop at a folder boundary. Without it,
        // "/home/notes" would also claim "/home/notes-old/a.txt".
        const QString prefix = folderPath.endsWith(u'/') ? folderPath : folderPath + u'/';
        if (path == folderPath || path.startsWith(prefix))
            return folder.id;
    }
    return std::nullopt;
}

// Call this after a change of m_regexMode or of the scope. It also brings the pills in line, and
// regex mode takes precedence over the scope in choosing the text.
void QHSearchPopoverController::updatePlaceholder()
{
    updatePillsVisibility();
    if (m_regexMode)
        m_searchField->setPlaceholderText(QStringLiteral("Regex pattern…  (case-insensitive)"));
    else if (m_externalScopeAvailable && m_scope == SearchScope::external)
        m_searchField->setPlaceholderText(QStringLiteral("Search external files…"));
    else
        m_searchField->setPlaceholderText(QStringLiteral("Search…"));
}

// With a single folder, that folder and "All External Files" would search the same place, so the
// menu appears from two folders on, and only in scopes that include files.
void QHSearchPopoverController::updateFolderFilterVisibility()
{
    m_folderFilter->setVisible(m_externalScopeAvailable && QHExternalFoldersStore::shared().folders().size() >= 2
        && (m_scope == SearchScope::external || m_scope == SearchScope::both));
}

// Pills stand for qualifiers, which are parsed only for note searches outside regex mode. In regex
// mode the whole text is the pattern, and the external search receives the text as typed. Hiding
// the row also closes the tag helper.
void QHSearchPopoverController::updatePillsVisibility()
{
    const bool apply = !m_regexMode && !(m_scope == SearchScope::external && m_externalScopeAvailable);
    m_pillsRow->setVisible(apply);
    if (!apply)
        dismissTagHelper();
    refreshPillTitles();
}

// Changes the state and the controls but starts no search; the caller follows it with
// performSearch, as scopeChanged does.
void QHSearchPopoverController::setScope(SearchScope scope)
{
    m_scope = scope;
    updatePlaceholder();
    updateFolderFilterVisibility();
}

// The tag pill cannot be compared as fixed text, because the tag after it varies, so it counts as
// active once the parsed query holds at least one tag. The other pills are looked up as they
// stand.
bool QHSearchPopoverController::pillIsActive(const QString &pill) const
{
    const QString text = m_searchField->text();
    if (pill == QHSearchQualifierPills::tagPill)
        return !QHParsedSearchQuery::parse(text).tags.isEmpty();
    return QHSearchQualifierPills::contains(pill, text);
}

void QHSearchPopoverController::refreshPillTitles()
{
    for (auto it = m_pillButtons.cbegin(); it != m_pillButtons.cend(); ++it) {
        const bool active = pillIsActive(it.key());
        QAbstractButton *button = it.value();
        button->setFont(systemFont(11, active ? QFont::Bold : QFont::Medium));
        QPalette palette = button->palette();
        // The normal colour is read from the application palette. The button's own palette may
        // still hold the accent colour from an earlier call, so a pill could not return to normal
        // from there.
        palette.setColor(QPalette::ButtonText,
            active ? QHEditorColors::accent() : QApplication::palette().color(QPalette::ButtonText));
        button->setPalette(palette);
    }
}

// ---- The field ----

void QHSearchPopoverController::searchTextEdited(const QString &text)
{
    const QString tidy = withNewlinesAsSpaces(text);
    if (tidy != text)
        m_searchField->setText(tidy);
    refreshPillTitles();
    syncTagHelper();
    scheduleSearch();
}

// setText leaves the caret at the end, so the wanted position is set after it, clamped to 0
// through the text length. No search is started here; the callers do that once the helper is in
// the state they need.
void QHSearchPopoverController::setSearchText(const QString &text, qsizetype caret)
{
    m_searchField->setText(text);
    if (!m_searchField->hasFocus() && isVisible())
        m_searchField->setFocus(Qt::OtherFocusReason);
    m_searchField->setCursorPosition(int(std::clamp<qsizetype>(caret, 0, text.size())));
    refreshPillTitles();
}

// syncTagHelper finds the token from the text and caret in the field, so both must be in place
// before it is called. The search then runs without waiting for the debounce.
void QHSearchPopoverController::tagPillClicked()
{
    const auto [text, caret] = QHSearchQualifierPills::startingTag(m_searchField->text());
    setSearchText(text, caret);
    syncTagHelper();
    performSearch();
}

// The helper goes first, because the caret is about to jump to the end of the text, away from the
// token the helper was completing.
void QHSearchPopoverController::togglePillClicked(const QString &pill)
{
    dismissTagHelper();
    const QString text = QHSearchQualifierPills::toggling(pill, m_searchField->text());
    setSearchText(text, text.size());
    performSearch();
}

// ---- Running a search ----

void QHSearchPopoverController::scheduleSearch()
{
    if (m_cancelDebounce)
        std::exchange(m_cancelDebounce, {})();
    const QPointer<QHSearchPopoverController> guard(this);
    m_cancelDebounce = m_scheduler(debounceMS, [guard] {
        if (!guard)
            return;
        // The handle is emptied before searching because the call has already fired; a later
        // scheduleSearch would otherwise cancel something that is over.
        guard->m_cancelDebounce = {};
        guard->performSearch();
    });
}

// Cancelling is cooperative: the flag is set and the scan is expected to look at it. The worker
// holds its own shared pointer, so the flag outlives the reset here.
void QHSearchPopoverController::cancelNoteSearch()
{
    if (m_noteCancel)
        m_noteCancel->store(true);
    m_noteCancel.reset();
}

std::shared_ptr<QHModelStore> QHSearchPopoverController::currentContainer() const { return m_containerProvider(); }

// Catches what the generation cannot: after a keystroke the field already differs, but the
// generation rises only when the debounce ends. Both sides are trimmed, so typing a space at the
// end does not make a reply stale.
bool QHSearchPopoverController::textStillCurrent() const
{
    return m_currentQuery == QHUnicode::trimmedWhitespace(m_searchField->text());
}

// The single entry point for a run. The query and the generation are set before anything is
// dispatched, because the searches capture the generation and their replies are checked against
// both.
void QHSearchPopoverController::performSearch()
{
    const QString query = QHUnicode::trimmedWhitespace(m_searchField->text());
    m_currentQuery = query;
    ++m_searchGeneration;
    cancelNoteSearch();
    m_noteResultsTruncated = false;
    // The total belongs to the recent notes list shown for an empty field. Left in place, it would
    // describe a list that is no longer on screen.
    if (!query.isEmpty())
        m_browseTotalCount.reset();
    // When external search is unavailable, m_scope may still hold another value, so it is
    // overridden here; rebuildRows and updateCountLabel apply the same rule.
    const SearchScope scope = m_externalScopeAvailable ? m_scope : SearchScope::notes;
    switch (scope) {
    case SearchScope::notes:
        m_externalResults.clear();
        searchNotes(query);
        break;
    case SearchScope::external:
        m_noteResults.clear();
        // The file search answers later, so the rows are rebuilt now to take the old notes off the
        // screen in the meantime.
        rebuildRows();
        searchExternal(query);
        break;
    // The two halves publish separately, and rebuildRows runs for each. Until the slower one
    // answers, its previous results stay in the merged list.
    case SearchScope::both:
        searchNotes(query);
        searchExternal(query);
        break;
    }
}

// In regex mode the whole query is the pattern and qualifiers are not parsed. Otherwise an empty
// query shows recent notes, while text of one or two characters without a qualifier clears the
// list: "ab" finds nothing and "abc" searches. m_currentTextQuery is kept for openNoteResult,
// which passes it on to the editor.
void QHSearchPopoverController::searchNotes(const QString &query)
{
    if (m_regexMode) {
        m_currentTextQuery = query;
        if (query.isEmpty())
            showRecentNotes();
        else
            runRegexSearch(query);
        return;
    }
    const QHParsedSearchQuery parsed = QHParsedSearchQuery::parse(query);
    m_currentTextQuery = parsed.textQuery;
    if (parsed.isEmpty()) {
        showRecentNotes();
    } else if (QHUnicode::graphemeCount(parsed.textQuery) > 2 || parsed.hasQualifiers()) {
        runQuerySearch(parsed);
    } else {
        m_noteResults.clear();
        rebuildRows();
    }
}

void QHSearchPopoverController::showRecentNotes()
{
    struct Recent {
        bool ok = false;
        QList<SearchResult> results;
        qint64 total = 0;
    };
    const quint64 generation = m_searchGeneration;
    // The shared pointer keeps the store alive on the worker. It is also compared with the current
    // container when the reply arrives, so notes from a store that has since been swapped out are
    // not shown.
    const std::shared_ptr<QHModelStore> store = currentContainer();
    // One fetch of 100 and a count: small, but still a read of the store, so off the main thread.
    qhOffMain(
        this,
        [store] {
            Recent recent;
            if (!store)
                return recent;
            try {
                QHModelContext context(store);
                const QHPredicate live = QHPredicate::equal(QStringLiteral("isTrashed"), false);
                const auto notes = context.fetch<QHNote>(
                    { live, { { QStringLiteral("sortModifiedDate"), false } }, recentNotesLimit });
                context.prefetch(notes, QStringLiteral("tags"));
                for (const auto &note : notes)
                    recent.results.append({ note->id(),
                        note->title().isEmpty() ? QStringLiteral("Untitled") : note->title(),
                        QHSearchSnippets::previewTags(*note), std::nullopt });
                recent.ok = true;
                // A failed count does not throw away the notes already fetched. The total then
                // equals the number of rows, and countText falls back to the plain count, since it
                // writes "Showing … of …" only for a larger total.
                try {
                    recent.total = context.fetchCount<QHNote>(live);
                } catch (const QHModelError &) {
                    recent.total = recent.results.size();
                }
            } catch (const QHModelError &) {
                recent.ok = false;
            }
            return recent;
        },
        [this, generation, store](Recent recent) {
            // A newer search or another store makes this list obsolete, and publishing it would
            // overwrite the newer rows.
            if (generation != m_searchGeneration || store != currentContainer())
                return;
            m_noteResults = recent.ok ? std::move(recent.results) : QList<SearchResult>();
            if (recent.ok)
                m_browseTotalCount = recent.total;
            rebuildRows();
        });
}

// The pattern is compiled here to report a mistake straight away; the worker receives the pattern
// text, not this object.
void QHSearchPopoverController::runRegexSearch(const QString &pattern)
{
    const QHRegex regex(pattern, QHRegex::CaseInsensitive);
    if (!regex.isValid()) {
        m_noteResults.clear();
        rebuildRows();
        // The message is written after rebuildRows, because that call ends in updateCountLabel,
        // which would replace it with a count.
        m_countLabel->setText(QStringLiteral("Invalid regex: ") + regex.errorString());
        setCountColour(QHEditorColors::systemRed());
        return;
    }
    // Takes the label back from the red that an earlier invalid pattern may have left.
    setCountColour(secondaryLabel());
    startNoteSearch([pattern](QHModelContext &context, QHSearchNoteScans::Cancelled cancelled) {
        return QHSearchNoteScans::regexSearchWork(pattern, context, cancelled);
    });
}

// The index is used only if the privacy setting allows it and the query has no qualifiers;
// everything else goes to a scan of the store. An indexer set in m_indexer takes the place of the
// shared one.
void QHSearchPopoverController::runQuerySearch(const QHParsedSearchQuery &query)
{
    if (QHSearchPrivacy::showInSpotlightAndSiri() && !query.hasQualifiers()) {
        const QHSpotlightIndexer &indexer = m_indexer ? *m_indexer : QHSpotlightIndexer::shared();
        const quint64 generation = m_searchGeneration;
        const QPointer<QHSearchPopoverController> guard(this);
        indexer.search(query, std::nullopt, QHCollectionStore::shared().activeCollectionID(), indexSearchLimit, this,
            [guard, generation, query](const QList<QHSpotlightIndexer::SearchResult> &results) {
                if (guard)
                    guard->spotlightSearchFinished(results, generation, query);
            });
        return;
    }
    // The privacy options are read here and copied into the scan, so the worker uses the values
    // from the moment the search began.
    const QHSearchNoteScans::IndexedScanOptions options { QHSearchPrivacy::keepCommentsPrivate(),
        QHSearchNoteScans::storeTextMatchAllowed() };
    startNoteSearch([query, options](QHModelContext &context, QHSearchNoteScans::Cancelled cancelled) {
        return QHSearchNoteScans::indexedScan(query, options, context, cancelled);
    });
}

// Second stage of an index search. Hits from the index are not shown directly but go through
// another scan on the store, and an empty reply leads to a text scan rather than to an empty list.
// The generation stays the same across both stages, so one newer search invalidates either.
void QHSearchPopoverController::spotlightSearchFinished(
    const QList<QHSpotlightIndexer::SearchResult> &results, quint64 generation, const QHParsedSearchQuery &query)
{
    if (generation != m_searchGeneration || !textStillCurrent())
        return;
    const QString text = query.textQuery;
    if (!results.isEmpty())
        startNoteSearch([results, text](QHModelContext &context, QHSearchNoteScans::Cancelled cancelled) {
            return QHSearchNoteScans::hitsFromSpotlight(results, text, context, cancelled);
        });
    else
        startNoteSearch([text](QHModelContext &context, QHSearchNoteScans::Cancelled cancelled) {
            return QHSearchNoteScans::fallbackTextScan(text, context, cancelled);
        });
}

// Runs any of the note scans off the main thread with a cancel flag of its own. The generation and
// the store are captured at the start and travel with the result to publishNoteHits, which decides
// whether it still counts.
void QHSearchPopoverController::startNoteSearch(NoteScan scan)
{
    const quint64 generation = m_searchGeneration;
    const std::shared_ptr<QHModelStore> store = currentContainer();
    cancelNoteSearch();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_noteCancel = cancel;
    qhOffMain(
        this,
        [scan = std::move(scan), store, cancel] {
            // A search may be cancelled before the worker gets to it, in which case no context is
            // opened. The empty result still travels back and is normally turned away by its
            // generation.
            if (!store || cancel->load())
                return QHNoteScanResult {};
            QHModelContext context(store);
            return scan(context, *cancel);
        },
        [this, generation, store, cancel](QHNoteScanResult result) {
            // A newer search may have put its own flag in the member. Resetting without this
            // comparison would leave that search with no way to be cancelled.
            if (m_noteCancel == cancel)
                m_noteCancel.reset();
            publishNoteHits(result, generation, store);
        });
}

void QHSearchPopoverController::publishNoteHits(
    const QHNoteScanResult &result, quint64 generation, const std::shared_ptr<QHModelStore> &store)
{
    if (generation != m_searchGeneration || store != currentContainer())
        return;
    // Recorded before rebuildRows, because the count line built there adds "+" when the scan
    // stopped with more to find.
    m_noteResultsTruncated = result.more;
    m_noteResults.clear();
    for (const QHNoteHit &hit : result.hits)
        m_noteResults.append({ hit.id, hit.title.isEmpty() ? QStringLiteral("Untitled") : hit.title, hit.tags,
            hit.snippet ? std::optional(QHSearchSnippets::snippetText(*hit.snippet)) : std::nullopt });
    rebuildRows();
}

// Text under three characters is not searched outside regex mode, so "ab" clears the files while
// the pattern "ab" runs. The length is that of the whole typed text, since qualifiers are not
// split off here.
void QHSearchPopoverController::searchExternal(const QString &query)
{
    if (!m_externalScopeAvailable || query.isEmpty() || (!m_regexMode && QHUnicode::graphemeCount(query) < 3)) {
        m_externalResults.clear();
        rebuildRows();
        return;
    }
    const auto scope = m_selectedExternalFolderID
        ? QHExternalFilesSearchRunner::Scope::folder(*m_selectedExternalFolderID)
        : QHExternalFilesSearchRunner::Scope::allFolders();
    const quint64 generation = m_searchGeneration;
    QHExternalFilesSearchRunner::shared().search(query, QHRegex::CaseInsensitive, m_regexMode, scope, this,
        [this, generation](const QHExternalFilesSearchRunner::Result &result) { searchExternalFiles(result, generation); });
}

void QHSearchPopoverController::searchExternalFiles(const QHExternalFilesSearchRunner::Result &result, quint64 generation)
{
    if (generation != m_searchGeneration || !textStillCurrent())
        return;
    // The scope is looked at again when the reply arrives, so files cannot appear in a list that
    // by now shows notes only.
    if (!m_externalScopeAvailable || m_scope == SearchScope::notes)
        return;
    m_externalResults.clear();
    for (const QHExternalFilesSearchRunner::FileMatch &match : result.matches) {
        // Keeps the folder part without the file name: "work/old/plan.txt" gives "work/old", while
        // a bare "plan.txt" gives an empty string.
        const QString relativeDir = match.relativePath.contains(u'/') ? match.relativePath.section(u'/', 0, -2) : QString();
        m_externalResults.append({ match.fileURL, match.displayName, match.folderName, relativeDir, match.ext,
            match.result.totalMatches,
            QHSearchSnippets::externalContext(
                match.folderName, relativeDir, match.ext, match.result.totalMatches, match.result.hits) });
    }
    rebuildRows();
}

// ---- Rows, count line and opening ----

QList<QHSearchPopoverController::Row> QHSearchPopoverController::buildRows(
    SearchScope scope, const QList<SearchResult> &notes, const QList<ExternalResult> &externals)
{
    QList<Row> rows;
    const bool headers = scope == SearchScope::both;
    if (scope != SearchScope::external) {
        if (headers && !notes.isEmpty())
            rows.append(Header { QStringLiteral("Notes") });
        for (const SearchResult &r : notes)
            rows.append(r);
    }
    if (scope != SearchScope::notes) {
        if (headers && !externals.isEmpty())
            rows.append(Header { QStringLiteral("External Files") });
        for (const ExternalResult &r : externals)
            rows.append(r);
    }
    return rows;
}

// The model reads m_rows, so the reload must follow the assignment, and the row heights are
// computed after that. Clearing the selection means that the next Return selects the first result
// instead of opening whatever now stands on the old row.
void QHSearchPopoverController::rebuildRows()
{
    m_rows = buildRows(m_externalScopeAvailable ? m_scope : SearchScope::notes, m_noteResults, m_externalResults);
    m_model->reload();
    m_tableView->resizeRowsToContents();
    updateCountLabel();
    m_tableView->clearSelection();
    qCInfo(qhSearchPopoverLog, "searchPopover.rows — notes=%d files=%d", int(m_noteResults.size()),
        int(m_externalResults.size()));
    emit rowsPublished();
}

// The singular is used only for an exact one: "1 note", but "1+ notes" and "0 notes".
QString QHSearchPopoverController::notesCountText(qsizetype count, const QString &suffix)
{
    return QString::number(count) + suffix + QStringLiteral(" note") + (count == 1 && suffix.isEmpty() ? "" : "s");
}

// Builds the count line from the given state alone. For an empty query, external scope shows a
// prompt and the combined scope shows just the notes, as no files are searched then. A typed query
// in notes scope gives "1 result" or "1+ results".
QString QHSearchPopoverController::countText(const CountState &state)
{
    const qsizetype n = state.notes;
    const QString plus = state.truncated ? QStringLiteral("+") : QString();
    const auto files = [](qsizetype count) {
        return QString::number(count) + QStringLiteral(" file") + (count == 1 ? "" : "s");
    };
    switch (state.scope) {
    case SearchScope::external:
        return state.queryIsEmpty ? QStringLiteral("Type to search external files") : files(state.files);
    case SearchScope::both:
        return notesCountText(n, plus) + (state.queryIsEmpty ? QString() : QStringLiteral("  \u00B7  ") + files(state.files));
    case SearchScope::notes:
        break;
    }
    if (!state.queryIsEmpty)
        return QString::number(n) + plus + QStringLiteral(" result") + (n == 1 && !state.truncated ? "" : "s");
    // With 100 rows out of 250 notes this reads "Showing 100 recent of 250 notes"; with 100 out of
    // 100 the plain "100 notes" below is used.
    if (state.browseTotal && *state.browseTotal > n)
        return QStringLiteral("Showing %1 recent of %2 notes").arg(n).arg(*state.browseTotal);
    return notesCountText(n, plus);
}

void QHSearchPopoverController::updateCountLabel()
{
    m_countLabel->setText(countText({ m_externalScopeAvailable ? m_scope : SearchScope::notes, m_currentQuery.isEmpty(),
        m_noteResults.size(), m_externalResults.size(), m_noteResultsTruncated, m_browseTotalCount }));
}

void QHSearchPopoverController::setCountColour(const QColor &colour)
{
    QPalette palette = m_countLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_countLabel->setPalette(palette);
}

void QHSearchPopoverController::openSelectedRow()
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int index = selected.first().row();
    if (index < 0 || index >= m_rows.size())
        return;
    // The row is copied because opening closes the popover and may set off other code; the
    // pointers taken from it must not depend on m_rows staying unchanged. A header matches neither
    // type, so nothing happens for it.
    const Row row = m_rows.at(index);
    if (const auto *note = std::get_if<SearchResult>(&row))
        openNoteResult(*note);
    else if (const auto *file = std::get_if<ExternalResult>(&row))
        openExternalResult(*file);
}

void QHSearchPopoverController::openNoteResult(const SearchResult &result)
{
    // The text query excludes qualifiers. A search made only of qualifiers, or the recent list,
    // has no text to point at, so the note opens at its last position; otherwise the editor is
    // given the text and whether it is a pattern.
    const NotePresentation presentation = m_currentTextQuery.isEmpty()
        ? NotePresentation::restoreLastPosition()
        : NotePresentation::textMatch(m_currentTextQuery, m_regexMode);
    // The popover's window gives activation back only once it has closed (later, on X11), so
    // the request names the window it is for rather than relying on which one is active.
    const QPointer<QWidget> window = sourceWindow;
    closePopover();
    QHNotificationCenter::defaultCenter().post(qhOpenNoteRequested, nullptr,
        { { QStringLiteral("noteID"), QVariant(result.id) },
            { QStringLiteral("presentation"), QVariant::fromValue(QHPresentationValue { presentation }) },
            { QStringLiteral("editMode"), true },
            { QStringLiteral("window"), QVariant::fromValue<QObject *>(window.data()) } });
}

void QHSearchPopoverController::openExternalResult(const ExternalResult &result)
{
    // Taken before the popover closes and held weakly, so the request carries a null window rather
    // than a dangling one if the window goes away meanwhile.
    const QPointer<QWidget> window = sourceWindow;
    closePopover();
    QHNotificationCenter::defaultCenter().post(QStringLiteral("qhOpenExternalFileRequested"), nullptr,
        { { QStringLiteral("url"), result.url },
            { QStringLiteral("window"), QVariant::fromValue<QObject *>(window.data()) } });
}

// ---- Keys and tag completion ----

bool QHSearchPopoverController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField) {
        if (event->type() == QEvent::KeyPress && handleFieldKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusOut)
            dismissTagHelper();
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key has been dealt with and must not reach the field. An open tag helper
// has the first say; what it declines falls through to the list handling below.
bool QHSearchPopoverController::handleFieldKey(QKeyEvent *event)
{
    if (m_tagHelperIsOpen) {
        if (m_tagHelper && m_tagHelper->handleKeyDown(event))
            return true;
        // The key moves the caret or edits the text: look at the token under the caret after it.
        const QPointer<QHSearchPopoverController> guard(this);
        QTimer::singleShot(0, this, [guard] {
            if (guard)
                guard->syncTagHelper();
        });
    }
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    const int current = selected.isEmpty() ? -1 : selected.first().row();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return works in two steps: with no result selected it selects the first one, and the
        // next Return opens it. The key is consumed even if there is nothing to select.
        if (current >= 0 && current < m_rows.size() && !std::holds_alternative<Header>(m_rows.at(current)))
            openSelectedRow();
        else if (const std::optional<int> row = selectableRow(m_rows, -1, RowStep::down))
            selectRow(*row);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (const std::optional<int> row
            = selectableRow(m_rows, current, event->key() == Qt::Key_Down ? RowStep::down : RowStep::up))
            selectRow(*row);
        return true;
    case Qt::Key_Escape:
        closePopover();
        return true;
    default:
        return false;
    }
}

// Finds the next row that is not a header, without wrapping; -1 means no selection. In header,
// note, note, header, file, Down from row 2 gives 4 and Up from row 4 gives 2. Up from row 1 finds
// only a header and returns nothing, so the selection stays put.
std::optional<int> QHSearchPopoverController::selectableRow(const QList<Row> &rows, int selected, RowStep step)
{
    const int count = int(rows.size());
    const auto isHeader = [&rows](int row) { return std::holds_alternative<Header>(rows.at(row)); };
    if (step == RowStep::down) {
        for (int row = selected < 0 ? 0 : selected + 1; row < count; ++row)
            if (!isHeader(row))
                return row;
        return std::nullopt;
    }
    if (selected == 0)
        return std::nullopt;
    // With no selection, Up looks at row 0 only. The limit of count - 1 keeps a selection beyond
    // the end from reading outside the list, and for an empty list it is -1, so the loop does not
    // run.
    for (int row = std::min(selected < 0 ? 0 : selected - 1, count - 1); row >= 0; --row)
        if (!isHeader(row))
            return row;
    return std::nullopt;
}

void QHSearchPopoverController::selectRow(int row)
{
    m_tableView->selectionModel()->select(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The current index is moved separately with NoUpdate, so that it follows the selected row
    // without changing the selection just made.
    m_tableView->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    m_tableView->scrollTo(m_model->index(row, 0));
}

// There is no token where qualifiers do not apply, nor while text is selected, because then the
// caret does not mark a single spot to complete.
std::optional<QHSearchTagToken> QHSearchPopoverController::currentTagToken() const
{
    if (m_regexMode || (m_externalScopeAvailable && m_scope == SearchScope::external))
        return std::nullopt;
    if (m_searchField->hasSelectedText())
        return std::nullopt;
    return QHSearchTagToken::at(m_searchField->cursorPosition(), m_searchField->text());
}

// The window is created on first use and then reused. Its delegate is this controller, which the
// destructor has to undo.
QHTagHelperPanel *QHSearchPopoverController::tagHelper()
{
    if (!m_tagHelper) {
        m_tagHelper = std::make_unique<QHTagHelperWindow>();
        m_tagHelper->helperDelegate = this;
    }
    return m_tagHelper.get();
}

// Opens, filters or closes the helper according to the token under the caret, so it can be called
// after any change of text or caret. An already open helper is only filtered again and not moved.
void QHSearchPopoverController::syncTagHelper()
{
    const std::optional<QHSearchTagToken> token = currentTagToken();
    if (!token) {
        dismissTagHelper();
        return;
    }
    if (!m_tagHelperIsOpen) {
        QWidget *shownIn = window();
        if (!shownIn || !shownIn->isVisible())
            return;
        // The caret's box, right behind "tag:" while the caret stands there.
        QRect anchor = m_searchField->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // Without a caret rectangle the whole field serves as the anchor. Both forms are converted
        // to screen coordinates, since the helper is a window of its own.
        anchor = anchor.isNull() ? QRect(m_searchField->mapToGlobal(QPoint(0, 0)), m_searchField->size())
                                 : QRect(m_searchField->mapToGlobal(anchor.topLeft()), anchor.size());
        // The popover's own behaviour is saved once and replaced while the helper is up. The
        // second condition keeps a repeated call from saving the replacement as if it were the
        // original. tagHelperDidDismiss puts the saved value back.
        if (popover && !m_behaviorBeforeTagHelper) {
            m_behaviorBeforeTagHelper = popover->behavior();
            popover->setBehavior(QHPopover::Behavior::applicationDefined);
        }
        tagHelper()->show(anchor, shownIn);
        m_tagHelperIsOpen = true;
    }
    tagHelper()->applyFilter(token->filter);
    // An empty list has nothing to offer, so the helper is taken down even if it was opened a
    // moment ago in this same call.
    if (m_tagHelperIsOpen && tagHelper()->filteredPaths().isEmpty())
        dismissTagHelper();
}

// Only asks the helper to close. The open flag and the popover's behaviour are restored in
// tagHelperDidDismiss, which the helper calls back, so a dismissal it starts by itself ends in the
// same state.
void QHSearchPopoverController::dismissTagHelper()
{
    if (m_tagHelperIsOpen && m_tagHelper)
        m_tagHelper->dismiss();
}

// Puts the path in place of the token but leaves the helper open, filtered by that path. The token
// is worked out anew from the field, as the text may have changed since the helper opened.
void QHSearchPopoverController::tagHelperDidComplete(const QString &path)
{
    const std::optional<QHSearchTagToken> token = currentTagToken();
    if (!token)
        return;
    const auto [text, caret] = token->replacing(m_searchField->text(), path, false);
    setSearchText(text, caret);
    tagHelper()->applyFilter(path);
    performSearch();
}

// Unlike completing, committing ends the session: the helper is dismissed even when there is no
// longer a token to replace.
void QHSearchPopoverController::tagHelperDidCommit(const QString &path)
{
    if (const std::optional<QHSearchTagToken> token = currentTagToken()) {
        const auto [text, caret] = token->replacing(m_searchField->text(), path, true);
        setSearchText(text, caret);
        performSearch();
    }
    dismissTagHelper();
}

// Clearing the saved behaviour as well as restoring it lets the next opening save a fresh value.
void QHSearchPopoverController::tagHelperDidDismiss()
{
    m_tagHelperIsOpen = false;
    if (m_behaviorBeforeTagHelper) {
        if (popover)
            popover->setBehavior(*m_behaviorBeforeTagHelper);
        m_behaviorBeforeTagHelper.reset();
    }
}

// ---- The controls' actions ----

QAbstractButton *QHSearchPopoverController::scopeButton(SearchScope scope) const
{
    return m_scopeButtons->button(int(scope));
}

void QHSearchPopoverController::scopeChanged(int segment)
{
    // Follows the button ids given in buildView; any id other than 1 or 2 means notes.
    setScope(segment == 2 ? SearchScope::both : segment == 1 ? SearchScope::external : SearchScope::notes);
    performSearch();
}

void QHSearchPopoverController::folderFilterChanged(int index)
{
    // The first entry has no data, so it yields an invalid variant, as does a negative index. Both
    // become an empty id, which searchExternal takes as all folders.
    const QVariant id = index >= 0 ? m_folderFilter->itemData(index) : QVariant();
    m_selectedExternalFolderID = id.isValid() ? std::optional<QUuid>(id.toUuid()) : std::nullopt;
    performSearch();
}

// The icon and the palette are both coloured, because the button shows a plain text symbol when
// the icon is missing and that takes its colour from the palette.
void QHSearchPopoverController::tintRegexToggle()
{
    const QIcon icon = m_regexMode ? QHSymbolImage::icon(QStringLiteral("asterisk"), QHEditorColors::accent())
                                   : QHSymbolImage::icon(QStringLiteral("asterisk"));
    if (!icon.isNull())
        m_regexToggle->setIcon(icon);
    QPalette palette = m_regexToggle->palette();
    palette.setColor(QPalette::ButtonText,
        m_regexMode ? QHEditorColors::accent() : QApplication::palette().color(QPalette::ButtonText));
    m_regexToggle->setPalette(palette);
}

// Expects the button to be in its new state already, as it is when clicked arrives. Code that
// calls this directly must set the check mark first. Clearing the field by code starts no search,
// so the one at the end covers both directions.
void QHSearchPopoverController::regexToggleClicked()
{
    if (m_regexToggle->isChecked()) {
        m_regexMode = true;
    } else {
        // Leaving pattern mode starts from an empty field.
        if (!m_searchField->text().isEmpty())
            m_searchField->clear();
        m_regexMode = false;
        m_regexToggle->setChecked(false);
    }
    tintRegexToggle();
    setCountColour(secondaryLabel());
    updatePlaceholder();
    performSearch();
}

void QHSearchPopoverController::regexHelpClicked()
{
    if (m_currentHelpPopover)
        m_currentHelpPopover->close();
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(10);
    stack->addWidget(plainLabel(QHRegexHelp::title(), systemFont(13, QFont::Bold)));
    QLabel *explanation = plainLabel(QHRegexHelp::explanation(), systemFont(12));
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(300);
    stack->addWidget(explanation);
    stack->addWidget(plainLabel(QHRegexHelp::exampleTitle(), systemFont(12, QFont::DemiBold)));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    QLabel *example = plainLabel(QHRegexHelp::example(), mono);
    example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette secondary = example->palette();
    secondary.setColor(QPalette::WindowText, secondaryLabel());
    example->setPalette(secondary);
    stack->addWidget(example);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *tryButton = new QPushButton(QStringLiteral("Try the Example"));
    tryButton->setDefault(true);
    connect(tryButton, &QPushButton::clicked, this, [this] { tryRegexExampleClicked(); });
    buttons->addWidget(tryButton);
    // The guide's host is a setting of the build: without one there is no page to open.
    if (QHRegexHelp::docsURL()) {
        auto *guideButton = new QPushButton(QStringLiteral("Full Guide"));
        connect(guideButton, &QPushButton::clicked, this, [this] { openRegexGuideClicked(); });
        buttons->addWidget(guideButton);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    content->setMaximumWidth(348);
    // The main Return key and the keypad's Enter are separate keys, so each gets a shortcut.
    // Window context lets them work wherever focus is inside the help popover.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, content);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { tryRegexExampleClicked(); });
    }

    // It goes with the search popover, which closes when the application goes inactive; a
    // passing change of the active window while it opens does not close it.
    auto *help = new QHPopover(window());
    help->setBehavior(QHPopover::Behavior::semitransient);
    help->setContentWidget(content);
    help->setWindowTitle(QHRegexHelp::title());
    // Each click builds a new popover, so a closed one is deleted. Doing it through deleteLater
    // lets the close finish first, including one started from a button inside it.
    connect(help, &QHPopover::closed, help, &QObject::deleteLater);
    m_currentHelpPopover = help;
    help->showRelativeTo(m_regexHelpButton->rect(), m_regexHelpButton, Qt::BottomEdge);
}

void QHSearchPopoverController::tryRegexExampleClicked()
{
    if (m_currentHelpPopover)
        m_currentHelpPopover->close();
    if (!m_regexMode) {
        // regexToggleClicked takes the new mode from the check mark, and setChecked does not emit
        // clicked, so both calls are needed, in this order.
        m_regexToggle->setChecked(true);
        regexToggleClicked();
    }
    // The text is set after the mode change. The search that the change started with the old text
    // is outdated by the one at the end, which has a newer generation.
    m_searchField->setText(QHRegexHelp::example());
    if (window()->isVisible()) {
        window()->activateWindow();
        m_searchField->setFocus(Qt::OtherFocusReason);
    }
    performSearch();
}

void QHSearchPopoverController::openRegexGuideClicked()
{
    if (m_currentHelpPopover)
        m_currentHelpPopover->close();
    // Only an https address is handed to the desktop; a missing one or another scheme does
    // nothing.
    if (const std::optional<QUrl> url = QHRegexHelp::docsURL(); url && url->scheme() == QStringLiteral("https"))
        QDesktopServices::openUrl(*url);
}

void QHSearchPopoverController::libraryButtonClicked()
{
    dismissTagHelper();
    // The text and mode are read now, because the library opens in a later turn of the event loop
    // and should get what was in the field at the click.
    const QString text = QHUnicode::trimmedWhitespace(m_searchField->text());
    const QHSavedSearch::Kind kind = m_regexMode ? QHSavedSearch::Kind::regex : QHSavedSearch::Kind::search;
    // Focus is taken only from a widget in this same window, so a field in another window keeps
    // it. The popover is shown from the timer, after the focus change has been handled.
    if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == window())
        focused->clearFocus();
    const QPointer<QHSearchPopoverController> guard(this);
    QTimer::singleShot(0, this, [guard, text, kind] {
        if (guard)
            guard->showSavedSearchLibrary(text, kind);
    });
}

void QHSearchPopoverController::showSavedSearchLibrary(const QString &pattern, QHSavedSearch::Kind kind)
{
    // The library holds the callback and could call it after this controller is gone, hence the
    // weak guard.
    const QPointer<QHSearchPopoverController> guard(this);
    auto *library = new QHSavedSearchLibraryController(pattern, kind, !pattern.isEmpty(), [guard](const QHSavedSearch &search) {
        if (guard)
            guard->applySavedSearch(search);
    });
    // An earlier library is closed before the member is overwritten, as the member is the only
    // handle viewWillDisappear has for closing it.
    if (m_currentLibraryPopover)
        m_currentLibraryPopover->close();
    auto *shown = new QHPopover(window());
    shown->setBehavior(QHPopover::Behavior::semitransient);
    shown->setContentWidget(library);
    shown->setWindowTitle(QStringLiteral("Saved Searches"));
    library->hostingPopover = shown;
    connect(shown, &QHPopover::closed, shown, &QObject::deleteLater);
    m_currentLibraryPopover = shown;
    shown->showRelativeTo(m_libraryButton->rect(), m_libraryButton, Qt::BottomEdge);
}

void QHSearchPopoverController::applySavedSearch(const QHSavedSearch &search)
{
    // The mode is assigned directly instead of through regexToggleClicked, which would empty the
    // field when leaving regex mode and run a search of its own. setChecked does not emit clicked,
    // so that path is not entered by accident.
    m_regexMode = search.kind == QHSavedSearch::Kind::regex;
    m_regexToggle->setChecked(m_regexMode);
    tintRegexToggle();
    setCountColour(secondaryLabel());
    updatePlaceholder();
    m_searchField->setText(search.pattern);
    if (window()->isVisible()) {
        window()->activateWindow();
        m_searchField->setFocus(Qt::OtherFocusReason);
    }
    // The whole pattern is selected so that typing replaces it. The pills are refreshed again
    // because updatePlaceholder ran while the field still held the old text.
    m_searchField->selectAll();
    refreshPillTitles();
    performSearch();
}
