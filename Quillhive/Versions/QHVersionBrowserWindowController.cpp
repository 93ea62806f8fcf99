/*
 * Shows the saved versions of a note's file as a row of pills, compares the selected one with the
 * current text in a web page, and restores, copies, renames or deletes versions. reloadVersions
 * lists and reads off the main thread and then selects the first pill; selectPill leads to
 * renderDiff, and showComparison puts the finished page in the view. It also keeps the version's
 * text, which both restore actions use. Generation counters for the list, the pills and the page
 * let late work see that newer work has replaced it. For a file with an external owner there is
 * just a message.
 */
#include "QHVersionBrowserWindowController.h"

#include "QHCore/Collections/QHCollectionPath.h"
#include "QHCore/Diff/QHDiffHTML.h"
#include "QHCore/Diff/QHLineDiff.h"
#include "QHCore/Diff/QHPropertyDiff.h"
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Sync/QHConflictManager.h"
#include "QHCore/Sync/QHConflictResolver.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHDateTemplate.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Settings/QHMacThemeName.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Versions/QHDiffPageView.h"
#include "Quillhive/Versions/QHSnapshotNames.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHCollectionWindows.h"
#include "Quillhive/Widgets/QHSymbolImage.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// These become the actions' object names, by which toolbarItem finds them.
const QString restoreIdentifier = QStringLiteral("vbRestore");
const QString restoreAsCopyIdentifier = QStringLiteral("vbRestoreAsCopy");
const QString toggleViewIdentifier = QStringLiteral("vbToggleView");

// show() inserts a browser; finish(), closeEvent() and the destructor each remove it. Removing one
// that is already gone does nothing, so the three may follow one another in any order.
QSet<QHVersionBrowserWindowController *> &registry()
{
    static QSet<QHVersionBrowserWindowController *> browsers;
    return browsers;
}

QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

// The fixed texts of the message pages are ours, but a page never takes markup from a caller.
QString escapedHTML(QString text)
{
    // The ampersand has to go first: replaced last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;", and the page would show the entity instead of the character.
    return text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

// Every page of the browser runs under the comparison page's policy: its own style and script only.
QString withPolicy(QString page)
{
    // A page that brings its own policy is left as it is, so a comparison page does not get a
    // second one.
    if (page.contains(QLatin1String("Content-Security-Policy")))
        return page;
    // The policy goes right behind the opening head tag, whose text is 6 characters long. A policy
    // in a meta element does not govern what stands before it, so it has to precede the page's
    // style.
    const qsizetype head = page.indexOf(QLatin1String("<head>"));
    const QString meta = QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"")
        + QHDiffHTML::contentSecurityPolicy() + QStringLiteral("\">");
    if (head >= 0)
        page.insert(head + 6, meta);
    return page;
}

} // namespace

// What one comparison brings back from the pool: the text as read, or its error, and the page made
// from it.
struct QHVersionBrowserWindowController::Comparison {
    // The version compared, by its file.
    QString versionPath;
    // Moves on to m_selectedText in showComparison, so a restore uses the same text that the user
    // saw compared, without reading the file again.
    QHVersionText text;
    // Stays default-made when the version could not be read; showComparison then shows a message
    // instead.
    QHDiffPageView::Prepared page;
};

// What a comparison needs of the window, copied so that it runs on the pool.
struct QHVersionBrowserWindowController::ComparisonInputs {
    QString mine;
    QHFileFrontMatter mineFrontMatter;
    QString title;
    QString viewMode;
    bool dark = false;
    QString pageFolder;
    QStringList handlerNames;

    // renderDiff compares whole inputs to see whether a comparison made ahead still fits. A
    // changed view mode, darkness or title makes them unequal, as each of these is written into
    // the page.
    friend bool operator==(const ComparisonInputs &, const ComparisonInputs &) = default;
};

// A comparison made ahead, kept with the inputs it was made from so that renderDiff can tell
// whether it is still good.
struct QHVersionBrowserWindowController::Prefetched {
    Comparison comparison;
    ComparisonInputs inputs;
};

namespace {

using Comparison = QHVersionBrowserWindowController::Comparison;
using ComparisonInputs = QHVersionBrowserWindowController::ComparisonInputs;

// Reads the version and makes its comparison page with the current text, ready for the view.
Comparison compare(const QHFileVersion &version, const ComparisonInputs &inputs)
{
    Comparison comparison;
    comparison.versionPath = version.path;
    comparison.text = QHVersionList::read(version.path);
    // The error travels back inside the text, and no page is made.
    if (!comparison.text.isRead())
        return comparison;
    // The version is the older side, the open note's text the newer.
    const QHLineDiff::Comparison lines = QHLineDiff::diff(comparison.text.body, inputs.mine);
    // A block without a title of its own (another application's, or none) takes the note's title
    // from the file's name, as the note does.
    QHFileFrontMatter versionFrontMatter = comparison.text.frontMatter;
    if (!versionFrontMatter.title)
        versionFrontMatter.title = inputs.mineFrontMatter.title;
    const QHPropertyDiff::Comparison properties = QHPropertyDiff::diff(versionFrontMatter, inputs.mineFrontMatter);
    const QHDiffHTML::VersionInfo versionInfo { version.localizedNameOfSavingComputer, version.modificationDate,
        QStringLiteral("Version") };
    const QHDiffHTML::VersionInfo currentInfo { std::nullopt, std::nullopt, QStringLiteral("Current") };
    const QString page = QHDiffHTML::generate(inputs.title, lines.lines, lines.summary, properties.changes,
        properties.summary, versionInfo, currentInfo, inputs.dark, false, std::nullopt, inputs.viewMode);
    // The page is also prepared here, on the pool, which leaves the window just the showing of it.
    comparison.page = QHDiffPageView::prepare(withPolicy(page), inputs.handlerNames, inputs.pageFolder);
    return comparison;
}

struct Listing {
    QHVersionListing listing;
    // The newest version's comparison, made while the list was read.
    std::optional<Comparison> newest;
    // The inputs that the newest comparison was made with. They are stored beside it in
    // m_prefetched, since the window's own state may have changed by the time the list arrives.
    ComparisonInputs inputs;
};

} // namespace

// ---- Pill ----

QHVersionPillButton::QHVersionPillButton(int versionIndex, QWidget *parent)
    : QWidget(parent)
    , m_versionIndex(versionIndex)
{
    setFixedHeight(22);
    updateAppearance();
}

void QHVersionPillButton::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

QColor QHVersionPillButton::textColor() const
{
    return m_on ? QColor(Qt::white) : QHTheme::shared().bodyText();
}

void QHVersionPillButton::setOn(bool on)
{
    // selectPill calls this on each pill in the row; those whose state stays the same are neither
    // measured nor painted again.
    if (on == m_on)
        return;
    m_on = on;
    updateAppearance();
}

void QHVersionPillButton::updateAppearance()
{
    // The selected pill's heavier font changes the width of its text, so the layout has to ask for
    // the size again, not just repaint.
    setFont(systemFont(11, m_on ? QFont::Medium : QFont::Normal));
    updateGeometry();
    update();
}

// A text 60 wide gives 60 + 14 = 74. paintEvent takes the same 7 off either side, so the two
// numbers must change together.
QSize QHVersionPillButton::sizeHint() const
{
    // The text sits 7 points inside either end.
    return { fontMetrics().horizontalAdvance(m_text) + 14, 22 };
}

void QHVersionPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The selected pill is filled with the full accent colour, the others with the same colour at
    // 18 percent opacity.
    QColor fill = QHTheme::shared().accentText();
    if (!m_on)
        fill.setAlphaF(0.18f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, fill);
    painter.setPen(textColor());
    painter.drawText(rect().adjusted(7, 0, -7, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, m_text);
}

void QHVersionPillButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The click counts on release and only inside the pill, so dragging off it before letting go
    // calls it off. The handler goes on using the pill after the signal, so a slot must not delete
    // it directly.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(this);
    QWidget::mouseReleaseEvent(event);
}

// ---- Services ----

QHVersionBrowserWindowController::VersionStore QHVersionBrowserWindowController::defaultVersionStore()
{
    // The version operations are plain functions that can be exchanged one by one. The callers
    // check for an empty one: a missing list function gives no versions, and a missing remove
    // counts as a failed deletion.
    VersionStore store;
    store.otherVersions = [](const QString &path) { return QHFileVersions::otherVersions(path); };
    store.unresolvedConflictVersions = [](const QString &path) { return QHFileVersions::unresolvedConflictVersions(path); };
    store.setResolved = [](const QHFileVersion &version) { QHFileVersions::setResolved(version); };
    store.remove = [](const QHFileVersion &version) { return QHFileVersions::remove(version); };
    store.removeConflictVersions = [](const QString &path) { QHConflictResolver::removeConflictVersionsOnly(path); };
    return store;
}

QHVersionBrowserWindowController::VersionStore &QHVersionBrowserWindowController::versionStore()
{
    // One store shared by the browsers and returned by reference, so an exchanged function also
    // applies to the next call from a window that is already open.
    static VersionStore store = defaultVersionStore();
    return store;
}

std::function<void()> &QHVersionBrowserWindowController::beep()
{
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

std::function<QString()> &QHVersionBrowserWindowController::copyCollectionRoot()
{
    // The folder is asked for at each copy, so a copy goes to the collection that is active then,
    // not to the one active when the window was opened.
    static std::function<QString()> root = [] { return QHCollectionPath::activeDocumentsDirectory(); };
    return root;
}

// ---- Making and showing ----

QHVersionBrowserWindowController::QHVersionBrowserWindowController()
    : QMainWindow(nullptr)
{
    // Closing deletes the window, so nothing else owns it. Work that may finish later holds it
    // through a QPointer and checks that first.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 650);
    setMinimumSize(600, 400);
}

QHVersionBrowserWindowController::~QHVersionBrowserWindowController()
{
    // Covers a window that is destroyed without having been closed; a dead pointer would otherwise
    // stay among the open browsers.
    registry().remove(this);
}

QHVersionBrowserWindowController *QHVersionBrowserWindowController::show(const QHVersionHistoryRequest &request)
{
    // The request's fields are set before the content and the toolbar are built, because
    // installToolbar reads externalOwner to decide whether there are any actions. Loading comes
    // last, as it writes to the count label, the pill row and the web view.
    auto *browser = new QHVersionBrowserWindowController();
    browser->fileURL = request.fileURL;
    browser->currentText = request.currentText;
    browser->currentFrontMatter = request.currentFrontMatter;
    browser->noteTitle = request.noteTitle;
    browser->externalOwner = request.externalOwner;
    browser->m_onRestore = request.onRestore;
    browser->setWindowTitle(QStringLiteral("Version History \u2014 ") + request.noteTitle);
    browser->buildContent();
    browser->installToolbar();

    // The observer may be called after the window has gone, so it holds it weakly.
    QPointer<QHVersionBrowserWindowController> held(browser);
    QHNotificationCenter::defaultCenter().addObserver(
        qhThemeChanged, browser, QHNotificationCenter::Delivery::mainThread, [held](const QHNotification &) {
            if (held)
                held->appearanceDidChange();
        });
    registry().insert(browser);
    // A collection switch closes the browsers that are shown.
    QHCollectionWindows::add(browser, QHCollectionWindows::Kind::panel, [](QWidget *window) {
        if (auto *shown = qobject_cast<QHVersionBrowserWindowController *>(window))
            shown->finish();
    });
    // Places the window 30 points right of and below the parent's corner. The same move follows
    // after showing, since a window system may choose its own position when a window appears.
    if (request.parentWindow) {
        const QPoint corner = request.parentWindow->window()->frameGeometry().topLeft();
        browser->move(corner + QPoint(30, 30));
    }
    // Named with its class because the static show() of this class hides the inherited one.
    browser->QMainWindow::show();
    if (request.parentWindow) {
        const QPoint corner = request.parentWindow->window()->frameGeometry().topLeft();
        browser->move(corner + QPoint(30, 30));
    }
    browser->reloadVersions();
    browser->m_scrollArea->setFocus();
    return browser;
}

QSet<QHVersionBrowserWindowController *> QHVersionBrowserWindowController::openBrowsers()
{
    return registry();
}

void QHVersionBrowserWindowController::finish()
{
    // Taken out before close(), so the browser is no longer reported as open while its close
    // handling runs.
    registry().remove(this);
    close();
}

void QHVersionBrowserWindowController::closeEvent(QCloseEvent *event)
{
    registry().remove(this);
    QMainWindow::closeEvent(event);
}

void QHVersionBrowserWindowController::buildContent()
{
    auto *root = new QWidget(this);
    auto *rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);

    m_versionBar = new QWidget(root);
    m_versionBar->setObjectName(QStringLiteral("versionBar"));
    m_versionBar->setAutoFillBackground(true);
    m_versionBar->setFixedHeight(36);
    // The colour is copied into the palette here and does not follow the theme by itself;
    // appearanceDidChange sets it again.
    QPalette barPalette = m_versionBar->palette();
    barPalette.setColor(QPalette::Window, QHTheme::shared().backgroundText());
    m_versionBar->setPalette(barPalette);
    auto *barLayout = new QHBoxLayout(m_versionBar);
    barLayout->setContentsMargins(0, 4, 12, 4);
    barLayout->setSpacing(8);

    m_scrollArea = new QScrollArea(m_versionBar);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The pill row keeps its own width instead of being fitted to the viewport, and its layout's
    // fixed-size constraint makes it grow with its pills. With both scroll bars off,
    // scrollPillToVisible is what brings a pill into view after a selection by key.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_scrollArea->setFocusPolicy(Qt::StrongFocus);
    m_versionStack = new QWidget();
    m_versionStack->setAutoFillBackground(false);
    m_stackLayout = new QHBoxLayout(m_versionStack);
    m_stackLayout->setContentsMargins(12, 0, 12, 0);
    m_stackLayout->setSpacing(6);
    m_stackLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_scrollArea->setWidget(m_versionStack);
    barLayout->addWidget(m_scrollArea, 1);

    m_countLabel = new QLabel(m_versionBar);
    m_countLabel->setTextFormat(Qt::PlainText);
    m_countLabel->setFont(systemFont(10));
    QPalette countPalette = m_countLabel->palette();
    countPalette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::PlaceholderText));
    m_countLabel->setPalette(countPalette);
    // The count is never cut: the pill row gives way.
    m_countLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    barLayout->addWidget(m_countLabel, 0, Qt::AlignVCenter);
    rootLayout->addWidget(m_versionBar);

    auto *separator = new QFrame(root);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    rootLayout->addWidget(separator);

    m_webView = new QHDiffPageView(root);
    rootLayout->addWidget(m_webView, 1);
    setCentralWidget(root);
}

void QHVersionBrowserWindowController::installToolbar()
{
    m_toolbar = new QToolBar(QStringLiteral("VersionBrowserToolbar"), this);
    m_toolbar->setObjectName(QStringLiteral("VersionBrowserToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    // An outside file's history lives with the application that owns it: nothing to act on here.
    if (externalOwner)
        return;

    // From here on the actions exist only for a note of the collection. For an outside file
    // toolbarItem finds nothing, and styleToggleItem returns without doing anything.
    QAction *restore = m_toolbar->addAction(
        QHSymbolImage::icon(QStringLiteral("arrow.uturn.backward.circle")), QStringLiteral("Restore This Version"));
    restore->setObjectName(restoreIdentifier);
    restore->setToolTip(QStringLiteral("Replace the current document with this version"));
    connect(restore, &QAction::triggered, this, [this] { restoreVersion(); });

    QAction *copy = m_toolbar->addAction(
        QHSymbolImage::icon(QStringLiteral("plus.square.on.square")), QStringLiteral("Restore as Copy"));
    copy->setObjectName(restoreAsCopyIdentifier);
    copy->setToolTip(QStringLiteral("Save this version as a new note \u2014 your current note is left untouched"));
    connect(copy, &QAction::triggered, this, [this] { restoreVersionAsCopy(); });
    m_restoreAsCopyItem = copy;

    // The empty, expanding widget takes the free width and pushes the layout switch to the far end
    // of the toolbar.
    auto *spacer = new QWidget(m_toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);

    QAction *toggle = m_toolbar->addAction(QString());
    toggle->setObjectName(toggleViewIdentifier);
    toggle->setToolTip(QStringLiteral("Toggle between unified and side-by-side diff layout"));
    connect(toggle, &QAction::triggered, this, [this] { toggleViewMode(); });
    styleToggleItem();
}

QAction *QHVersionBrowserWindowController::toolbarItem(const QString &identifier) const
{
    if (!m_toolbar)
        return nullptr;
    for (QAction *action : m_toolbar->actions()) {
        if (action->objectName() == identifier)
            return action;
    }
    return nullptr;
}

void QHVersionBrowserWindowController::styleToggleItem()
{
    QAction *item = toolbarItem(toggleViewIdentifier);
    if (!item)
        return;
    // The item names the layout a click switches to.
    const bool sideBySide = currentViewMode == u"sidebyside";
    item->setText(sideBySide ? QStringLiteral("Inline") : QStringLiteral("Side by Side"));
    // Tool buttons show the icon text. Once it has been set it no longer follows the action's
    // text, so both are set at each switch.
    item->setIconText(item->text());
    item->setIcon(QHSymbolImage::icon(sideBySide ? QStringLiteral("rectangle") : QStringLiteral("rectangle.split.2x1")));
}

QList<QHVersionPillButton *> QHVersionBrowserWindowController::pills() const
{
    // Read from the layout, in version order. While makeMorePills is still at work the list is
    // shorter than versions.
    QList<QHVersionPillButton *> found;
    for (int i = 0; m_stackLayout && i < m_stackLayout->count(); ++i) {
        if (auto *pill = qobject_cast<QHVersionPillButton *>(m_stackLayout->itemAt(i)->widget()))
            found.append(pill);
    }
    return found;
}

QString QHVersionBrowserWindowController::loadedPage() const
{
    return m_webView ? m_webView->loadedPage() : QString();
}

bool QHVersionBrowserWindowController::isLoading() const
{
    // Three kinds of work can be open at the same time: the list, the page of the selected
    // version, and pills that have not had their turn yet.
    return m_listLoading || m_diffLoading || m_pillsMade < versions.size();
}

bool QHVersionBrowserWindowController::themeIsDark()
{
    return QHMacThemeNames::isDark(QHTheme::shared().name());
}

QString QHVersionBrowserWindowController::pageBackground() const
{
    return themeIsDark() ? QStringLiteral("#1e1e1e") : QStringLiteral("#ffffff");
}

// ---- The list ----

void QHVersionBrowserWindowController::reloadVersions()
{
    // Raising the counter first makes a listing that is still under way worthless: its result
    // finds another number and is dropped. This holds for the outside file too, which starts no
    // listing of its own.
    const quint64 generation = ++m_listGeneration;
    if (externalOwner) {
        versions.clear();
        versionBadgeCounts.clear();
        m_countLabel->clear();
        rebuildPills();
        selectedVersion.reset();
        selectedPillIndex = -1;
        m_listLoading = false;
        const QString message = *externalOwner == u"Bike"
            ? QStringLiteral("This outline lives in your Bike folder, and its version history stays with the app "
                             "that owns it. Browse and restore versions in Bike.")
            : QStringLiteral("This file lives outside your collection, and its version history stays with the app "
                             "that owns it. Browse and restore versions there.");
        showMessagePage(message, themeIsDark() ? QStringLiteral("#d4d4d4") : QStringLiteral("#3f3f46"));
        return;
    }
    // The names are read here, where the settings live; the files are listed and read on the pool.
    const QHVersionList::Names names = QHSnapshotNames::shared().names(fileURL);
    // pillLabel reads this copy, so the labels belong to the same set of names that the list is
    // built with.
    m_names = names;
    // The function is copied here so that the pool calls its own copy and does not reach into the
    // shared store.
    const auto listVersions = versionStore().otherVersions;
    const QString path = fileURL;
    m_listLoading = true;
    const ComparisonInputs inputs = comparisonInputs();
    QPointer<QHVersionBrowserWindowController> self(this);
    // The first function works on captured copies and does not touch the window. The second one
    // does, so it checks before anything else that the window still exists.
    qhOffMain(
        this,
        [listVersions, path, names, inputs] {
            Listing result;
            result.inputs = inputs;
            const QList<QHFileVersion> listed = listVersions ? listVersions(path) : QList<QHFileVersion> {};
            // The newest version is compared while the others are read.
            const QList<QHFileVersion> sorted = QHVersionList::sortedNewestFirst(listed);
            // The newest version is the one selected first, so its comparison runs beside the
            // reading of the list. result() waits for it, and the two reach the window together.
            QFuture<Comparison> newest;
            if (!sorted.isEmpty())
                newest = QtConcurrent::run([version = sorted.first(), inputs] { return compare(version, inputs); });
            result.listing = QHVersionList::build(listed, names);
            if (!sorted.isEmpty())
                result.newest = newest.result();
            return result;
        },
        [self, generation](Listing result) {
            // A result is dropped as a whole when a newer reload has begun. The date to select
            // afterwards is not taken in that case and stays for the newer one.
            if (!self || generation != self->m_listGeneration)
                return;
            const QHVersionListing &listing = result.listing;
            // Must be stored before selectPill(0) below, whose renderDiff looks for it; later it
            // would come too late and the version would be compared a second time.
            if (result.newest)
                self->m_prefetched.reset(new Prefetched { std::move(*result.newest), result.inputs });
            self->m_listLoading = false;
            self->versions = listing.versions;
            self->versionBadgeCounts = listing.badges;
            self->m_countLabel->setText(QHVersionList::countText(int(listing.versions.size()), listing.total));
            // The old index means nothing in the new list. With -1 no new pill is drawn as
            // selected until selectPill runs.
            self->selectedPillIndex = -1;
            self->rebuildPills();
            // Taking the date also clears it, so a later reload does not jump back to the same
            // version.
            const std::optional<QDateTime> wanted = std::exchange(self->m_selectAfterReload, std::nullopt);
            if (self->versions.isEmpty()) {
                self->selectedVersion.reset();
                self->selectedPillIndex = -1;
                self->m_selectedText.reset();
                self->showEmptyPage();
                return;
            }
            // The first version is selected in any case, so a wanted date that is no longer in the
            // list still leaves a selection. If it is found, the second selection raises the page
            // counter and the first comparison is dropped.
            self->selectPill(0);
            if (wanted)
                self->selectVersion(wanted);
        });
}

void QHVersionBrowserWindowController::rebuildPills()
{
    // The new number stops a series of turns that is still adding pills for the old list.
    const quint64 generation = ++m_pillGeneration;
    // pills() returns a list of its own, so taking pills out of the layout does not disturb this
    // loop.
    for (QHVersionPillButton *pill : pills()) {
        m_stackLayout->removeWidget(pill);
        delete pill;
    }
    m_pillsMade = 0;
    makeMorePills(generation);
}

void QHVersionBrowserWindowController::makeMorePills(quint64 generation)
{
    // A turn left over from an earlier list ends here without asking for another.
    if (generation != m_pillGeneration)
        return;
    // The pills are made in portions so that a long history does not block the window. If a turn
    // made 20, 45 versions would end their turns at 20, 40 and 45.
    const int end = std::min(int(versions.size()), m_pillsMade + pillsPerTurn);
    for (int i = m_pillsMade; i < end; ++i) {
        // A missing count is taken as 1, which shows neither a mark in the label nor a note in the
        // tool tip.
        const int badge = i < versionBadgeCounts.size() ? versionBadgeCounts[i] : 1;
        auto *pill = new QHVersionPillButton(i, m_versionStack);
        pill->setText(pillLabel(i, badge));
        pill->setToolTip(pillToolTip(i, badge));
        // The selection can come between two turns, so a pill made later has to take its state
        // from selectedPillIndex.
        pill->setOn(i == selectedPillIndex);
        pill->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pill, &QHVersionPillButton::clicked, this, [this](QHVersionPillButton *sender) {
            if (sender)
                selectPill(sender->versionIndex());
        });
        connect(pill, &QWidget::customContextMenuRequested, this, [this, pill, i](const QPoint &point) {
            // popup() returns at once, so the menu cannot be a local; it deletes itself when it
            // closes.
            QMenu *menu = makePillMenu(i, this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(pill->mapToGlobal(point));
        });
        m_stackLayout->addWidget(pill);
    }
    m_pillsMade = end;
    m_versionStack->adjustSize();
    // The zero timer lets waiting events be handled before the next portion is made.
    if (m_pillsMade < versions.size()) {
        QPointer<QHVersionBrowserWindowController> self(this);
        QTimer::singleShot(0, this, [self, generation] {
            if (self)
                self->makeMorePills(generation);
        });
    }
}

QMenu *QHVersionBrowserWindowController::makePillMenu(int index, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *rename = menu->addAction(QStringLiteral("Rename Snapshot\u2026"));
    // The index points into the list as it is now. A reload replaces the list, and renameVersion
    // and deleteVersion check the range again before they use it.
    rename->setData(index);
    connect(rename, &QAction::triggered, this, [this, index] { renameVersion(index); });
    menu->addSeparator();
    QAction *remove = menu->addAction(QStringLiteral("Delete Version"));
    remove->setData(index);
    connect(remove, &QAction::triggered, this, [this, index] { deleteVersion(index); });
    return menu;
}

// The formatters for pills and tool tips, made once for a locale and shared by its labels instead
// of being made anew for each pill.
struct QHVersionBrowserWindowController::DateFormats {
    explicit DateFormats(const QString &localeName)
        : locale(localeName)
        , today(QHDateFormatter::withPattern(QStringLiteral("'Today' h:mm a"), localeName))
        , yesterday(QHDateFormatter::withPattern(QStringLiteral("'Yesterday' h:mm a"), localeName))
        , shortDate(QHDateFormatter::withStyles(
              QHDateFormatter::Style::shortStyle, QHDateFormatter::Style::shortStyle, localeName))
        , toolTip(
              QHDateFormatter::withStyles(QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, localeName))
    {
    }
    QString locale;
    QHDateFormatter today;
    QHDateFormatter yesterday;
    QHDateFormatter shortDate;
    QHDateFormatter toolTip;
};

const QHVersionBrowserWindowController::DateFormats &QHVersionBrowserWindowController::dateFormats() const
{
    const QString locale = QHDateTemplate::currentLocaleName();
    // A changed locale name replaces the whole set, so formats of two locales are not mixed.
    if (!m_dateFormats || m_dateFormats->locale != locale)
        m_dateFormats = std::make_shared<DateFormats>(locale);
    return *m_dateFormats;
}

QString QHVersionBrowserWindowController::pillDateText(const QDateTime &date) const
{
    const DateFormats &formats = dateFormats();
    // The days are compared in local time, not by hours passed: at 00:10, a version saved at 23:50
    // is twenty minutes old and still reads as yesterday's.
    const QDate day = date.toLocalTime().date();
    const QDate today = QDate::currentDate();
    if (day == today)
        return formats.today.format(date);
    if (day == today.addDays(-1))
        return formats.yesterday.format(date);
    return formats.shortDate.format(date);
}

QString QHVersionBrowserWindowController::pillLabel(int index, int badge) const
{
    if (index < 0 || index >= versions.size())
        return {};
    const QHFileVersion &version = versions[index];
    if (!version.modificationDate)
        return QStringLiteral("Unknown");
    QString text = pillDateText(*version.modificationDate);
    const auto name = m_names.constFind(QHVersionList::nameKey(*version.modificationDate));
    if (name != m_names.constEnd())
        text = *name + QStringLiteral(" \u2014 ") + text;
    if (badge > 1)
        text += QStringLiteral("  \u00d7") + QString::number(badge);
    return text;
}

QString QHVersionBrowserWindowController::pillToolTip(int index, int badge) const
{
    if (index < 0 || index >= versions.size())
        return {};
    const QHFileVersion &version = versions[index];
    QStringList parts;
    if (version.modificationDate)
        parts.append(dateFormats().toolTip.format(*version.modificationDate));
    if (version.localizedNameOfSavingComputer && !version.localizedNameOfSavingComputer->isEmpty())
        parts.append(*version.localizedNameOfSavingComputer);
    if (badge > 1) {
        // The badge includes the version that is shown, so a badge of 3 means 2 hidden saves and a
        // badge of 2 a single one, which takes the singular text.
        const int hidden = badge - 1;
        parts.append(QString::number(hidden) + (hidden == 1 ? QStringLiteral(" identical save hidden")
                                                            : QStringLiteral(" identical saves hidden")));
    }
    return parts.join(QStringLiteral(" \u2014 "));
}

void QHVersionBrowserWindowController::selectPill(int index)
{
    if (index < 0 || index >= versions.size())
        return;
    // The index is set before the pills are updated, and pills still to be made read it too.
    // Selecting the same pill again is not skipped: it renders the comparison anew.
    selectedPillIndex = index;
    for (QHVersionPillButton *pill : pills())
        pill->setOn(pill->versionIndex() == index);
    selectedVersion = versions[index];
    renderDiff(versions[index]);
}

void QHVersionBrowserWindowController::selectVersion(const std::optional<QDateTime> &modified)
{
    if (!modified)
        return;
    for (int i = 0; i < versions.size(); ++i) {
        // Takes the first version whose date is exactly the same; with no match the selection
        // stays as it was.
        if (versions[i].modificationDate == modified) {
            selectPill(i);
            scrollPillToVisible(i);
            return;
        }
    }
}

void QHVersionBrowserWindowController::scrollPillToVisible(int index)
{
    const QList<QHVersionPillButton *> shown = pills();
    // The pill may not have been made yet while portions are pending; the version is then selected
    // without scrolling to it.
    if (index < 0 || index >= shown.size())
        return;
    m_scrollArea->ensureWidgetVisible(shown[index], 0, 0);
}

void QHVersionBrowserWindowController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right) {
        // The selection stops at the ends. From -1, Right selects pill 0 if there are versions;
        // with an empty list the test is -1 < -1 and nothing happens. The key is accepted either
        // way and goes no further.
        if (selectedPillIndex < versions.size() - 1) {
            selectPill(selectedPillIndex + 1);
            scrollPillToVisible(selectedPillIndex);
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Left) {
        if (selectedPillIndex > 0) {
            selectPill(selectedPillIndex - 1);
            scrollPillToVisible(selectedPillIndex);
        }
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- Pages ----

void QHVersionBrowserWindowController::showMessagePage(const QString &message, const QString &textColor)
{
    // A comparison still under way would otherwise replace the message when it finishes. Raising
    // the counter makes showComparison drop it, so the loading flag is cleared here.
    ++m_diffGeneration;
    m_diffLoading = false;
    // The colours are constants chosen in this code; the message is the part that gets escaped
    // before it enters the markup.
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><style>body { background: ") + pageBackground()
        + QStringLiteral("; color: ") + textColor
        + QStringLiteral("; font-family: -apple-system, sans-serif;\nfont-size: 15px; line-height: 1.5; display: flex; "
                         "align-items: center; justify-content: center; height: 100vh; margin: 0; }\np { max-width: "
                         "34em; padding: 0 2em; text-align: center; }\n</style></head><body><p>")
        + escapedHTML(message) + QStringLiteral("</p></body></html>");
    m_webView->loadPage(withPolicy(page));
}

void QHVersionBrowserWindowController::showEmptyPage()
{
    // As with a message, a comparison that finishes late must not cover this page.
    ++m_diffGeneration;
    m_diffLoading = false;
    const QString page = QStringLiteral("<!DOCTYPE html>\n<html><head><style>body { background: ") + pageBackground()
        + QStringLiteral("; color: ") + (themeIsDark() ? QStringLiteral("#71717a") : QStringLiteral("#6b7280"))
        + QStringLiteral("; font-family: -apple-system, sans-serif;\ndisplay: flex; align-items: center; "
                         "justify-content: center; height: 100vh; margin: 0; }\n</style></head><body><p>No saved "
                         "versions found for this note.</p></body></html>");
    m_webView->loadPage(withPolicy(page));
}

QHVersionBrowserWindowController::ComparisonInputs QHVersionBrowserWindowController::comparisonInputs()
{
    // Gathers in one place what a page depends on. The theme and the web view are read here,
    // before the work goes to the pool, so compare() needs neither of them.
    ComparisonInputs inputs;
    inputs.mine = currentText;
    inputs.mineFrontMatter = currentFrontMatter;
    inputs.title = noteTitle;
    inputs.viewMode = currentViewMode;
    inputs.dark = themeIsDark();
    inputs.pageFolder = m_webView->pageFolder();
    inputs.handlerNames = m_webView->handlerNames();
    return inputs;
}

void QHVersionBrowserWindowController::renderDiff(const QHFileVersion &version)
{
    // Each call makes earlier comparisons outdated, so quick steps along the pills end with the
    // page of the last one, whatever order the pool finishes in.
    const quint64 generation = ++m_diffGeneration;
    m_diffLoading = true;
    // Until the new comparison arrives there is no text to restore. Keeping the old one would let
    // a restore take the version selected before.
    m_selectedText.reset();
    const ComparisonInputs inputs = comparisonInputs();
    // The list brings the newest version's comparison with it.
    if (m_prefetched && m_prefetched->comparison.versionPath == version.path && m_prefetched->inputs == inputs) {
        // Moved out and cleared, as a comparison made ahead serves one showing only.
        Comparison comparison = std::move(m_prefetched->comparison);
        m_prefetched.reset();
        QPointer<QHVersionBrowserWindowController> self(this);
        // Shown on a later turn of the event loop, so the caller sees the same order as with the
        // pool: the page arrives after renderDiff has returned, and the counter can still reject
        // it.
        QTimer::singleShot(0, this, [self, generation, comparison = std::move(comparison)]() mutable {
            if (self)
                self->showComparison(generation, std::move(comparison));
        });
        return;
    }
    // Another version or other inputs are wanted now, so the comparison made ahead is given up and
    // a new one is made.
    m_prefetched.reset();
    QPointer<QHVersionBrowserWindowController> self(this);
    qhOffMain(
        this, [version, inputs] { return compare(version, inputs); },
        [self, generation](Comparison comparison) {
            if (self)
                self->showComparison(generation, std::move(comparison));
        });
}

void QHVersionBrowserWindowController::showComparison(quint64 generation, Comparison comparison)
{
    // Checked before anything is stored, so an outdated comparison changes neither the page nor
    // the text for a restore.
    if (generation != m_diffGeneration)
        return;
    // Read before the text is moved away in the next statement.
    const QHVersionText::Error error = comparison.text.error;
    m_selectedText = std::move(comparison.text);
    const QString errorColor = themeIsDark() ? QStringLiteral("#f87171") : QStringLiteral("#b91c1c");
    // The text is kept even with an error. The restore actions therefore test isRead() as well as
    // whether there is a text.
    if (error == QHVersionText::Error::unreadable) {
        showMessagePage(QStringLiteral("Could not read version file"), errorColor);
        return;
    }
    if (error == QHVersionText::Error::unparseable) {
        showMessagePage(QStringLiteral("Could not parse version front matter"), errorColor);
        return;
    }
    // The two message branches do not reach this line; showMessagePage clears the flag for them.
    m_diffLoading = false;
    m_webView->show(comparison.page);
}

void QHVersionBrowserWindowController::toggleViewMode()
{
    // The layout is written into the page, so switching it renders the selected version again. The
    // button is styled after the change because its text depends on the new mode.
    currentViewMode = currentViewMode == u"unified" ? QStringLiteral("sidebyside") : QStringLiteral("unified");
    if (selectedVersion)
        renderDiff(*selectedVersion);
    styleToggleItem();
}

void QHVersionBrowserWindowController::appearanceDidChange()
{
    if (!selectedVersion)
        return;
    QPalette barPalette = m_versionBar->palette();
    barPalette.setColor(QPalette::Window, QHTheme::shared().backgroundText());
    m_versionBar->setPalette(barPalette);
    // The pills' on state has not changed, so setOn would return early; they are told directly to
    // take the new colours.
    for (QHVersionPillButton *pill : pills())
        pill->updateAppearance();
    // The page has its colours built in and must be made again. The changed darkness also makes a
    // comparison made ahead unequal to the new inputs.
    renderDiff(*selectedVersion);
}

// ---- Actions ----

void QHVersionBrowserWindowController::restoreVersion()
{
    if (!selectedVersion)
        return;
    // Asked before anything is touched, because a successful restore also ends the conflict and
    // removes the other device's versions.
    if (const std::optional<QHConflictManager::PendingConflict> pending = QHConflictManager::shared().conflict(fileURL)) {
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("Pending Sync Conflict");
        alert.informativeText = QStringLiteral("This note has an unresolved sync conflict")
            + (pending->theirDevice ? QStringLiteral(" from ") + *pending->theirDevice + u'.' : QStringLiteral("."))
            + QStringLiteral(" Restoring this version will discard the conflicting changes.");
        alert.buttons = { QStringLiteral("Restore Anyway"), QStringLiteral("Cancel") };
        // 0 is the first button, "Restore Anyway"; any other answer leaves the note and the
        // conflict as they are.
        if (alert.runModal() != 0)
            return;
    }
    // The version as its comparison read it; nothing to restore while it is read or when it
    // could not be.
    if (!m_selectedText || !m_selectedText->isRead())
        return;
    // The text is looked at after the alert, not before it, since a comparison can finish while
    // the alert is open. From here on a copy is used, whatever the callback does to the window.
    const QHVersionText text = *m_selectedText;
    // The other device's text goes only once the note has taken this version.
    if (!m_onRestore || !m_onRestore(text.body, text.frontMatter)) {
        QHAlert alert;
        alert.style = QHAlert::Style::warning;
        alert.messageText = QStringLiteral("The note is no longer open, so this version was not restored.");
        alert.runModal();
        return;
    }
    QHConflictManager::shared().resolveByFileURL(fileURL);
    const VersionStore &store = versionStore();
    const QList<QHFileVersion> conflicts
        = store.unresolvedConflictVersions ? store.unresolvedConflictVersions(fileURL) : QList<QHFileVersion> {};
    // The versions are first marked as resolved one by one and then removed together. Without any
    // conflict versions the store is not asked to remove.
    if (!conflicts.isEmpty()) {
        for (const QHFileVersion &conflict : conflicts) {
            if (store.setResolved)
                store.setResolved(conflict);
        }
        if (store.removeConflictVersions)
            store.removeConflictVersions(fileURL);
    }
    // Reached only after a successful restore; the earlier returns leave the window open for
    // another try.
    finish();
}

void QHVersionBrowserWindowController::restoreVersionAsCopy()
{
    // A beep answers a click while the version is still being read or when it could not be read.
    if (!selectedVersion || !m_selectedText || !m_selectedText->isRead()) {
        beep()();
        return;
    }
    const QHVersionText text = *m_selectedText;
    try {
        // A note titled "Plan" gives a new one named "Plan -copy". Of the version's front matter,
        // just the user properties are passed on. The open note and its conflict are not touched,
        // and the window stays open.
        QHNoteFileService::createNote(noteTitle + QStringLiteral(" -copy"), text.body, copyCollectionRoot()(),
            std::nullopt, text.frontMatter.userProperties, false, std::nullopt, false, false);
    } catch (const QHNoteFileError &error) {
        // A read-only collection is explained in an alert, since trying again would not help;
        // other failures give the beep.
        if (error.errorCase() == QHNoteFileError::Case::collectionReadOnly) {
            QHAlert alert;
            alert.style = QHAlert::Style::warning;
            alert.messageText = QStringLiteral("Collection is Read-Only");
            alert.informativeText
                = QStringLiteral("This collection can't be written to, so the version can't be saved as a copy.");
            alert.buttons = { QStringLiteral("OK") };
            alert.runModal();
        } else {
            beep()();
        }
        return;
    } catch (const std::exception &) {
        beep()();
        return;
    }
    showCopySavedFeedback();
}

void QHVersionBrowserWindowController::showCopySavedFeedback()
{
    QAction *item = m_restoreAsCopyItem;
    if (!item)
        return;
    const QString label = item->text();
    const QIcon icon = item->icon();
    item->setText(QStringLiteral("Copy Saved \u2713"));
    item->setIcon(QHSymbolImage::icon(QStringLiteral("checkmark.circle.fill")));
    QPointer<QAction> held(item);
    QTimer::singleShot(1600, item, [held, label, icon] {
        if (!held)
            return;
        held->setText(label);
        held->setIcon(icon);
    });
}

void QHVersionBrowserWindowController::renameVersion(int index)
{
    if (index < 0 || index >= versions.size())
        return;
    const QHFileVersion version = versions[index];
    // Names are stored under the date, so a version without one cannot carry a name.
    if (!version.modificationDate)
        return;
    QHTextPrompt prompt;
    prompt.alert.messageText = QStringLiteral("Rename Snapshot");
    prompt.alert.informativeText = QStringLiteral("Enter a name for this version.");
    prompt.alert.buttons = { QStringLiteral("Save"), QStringLiteral("Cancel") };
    prompt.text = QHSnapshotNames::shared().name(fileURL, *version.modificationDate).value_or(QString());
    prompt.placeholder = QStringLiteral("Snapshot name");
    prompt.fieldSize = { 260, 24 };
    if (prompt.run() != 0)
        return;
    // The name store keeps what it is given, so the trimming happens here. A name of spaces alone
    // becomes empty and removes the entry.
    const QString name = QHUnicode::trimmedWhitespace(prompt.text);
    QHSnapshotNames::shared().setName(
        name.isEmpty() ? std::nullopt : std::optional<QString>(name), fileURL, *version.modificationDate);
    // Set before the reload, which would otherwise end on the first pill instead of the renamed
    // version.
    m_selectAfterReload = version.modificationDate;
    reloadVersions();
}

void QHVersionBrowserWindowController::deleteVersion(int index)
{
    if (index < 0 || index >= versions.size())
        return;
    // A copy, because the event loop of the alert can let a reload replace the list while the
    // question is open; the version deleted is then still the one asked about.
    const QHFileVersion version = versions[index];
    QHAlert confirm;
    confirm.style = QHAlert::Style::warning;
    confirm.messageText = QStringLiteral("Delete Version");
    confirm.informativeText = QStringLiteral("This version will be permanently removed. This cannot be undone.");
    confirm.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    if (confirm.runModal() != 0)
        return;
    const VersionStore &store = versionStore();
    // A store without a remove function is treated like one that refuses.
    if (!store.remove || !store.remove(version)) {
        // The version stays, and so does its name.
        QHAlert failed;
        failed.style = QHAlert::Style::warning;
        failed.messageText = QStringLiteral("Could not delete version");
        failed.informativeText = QStringLiteral("The version store could not remove this version.");
        failed.runModal();
        return;
    }
    // Cleared only once the version is gone, so no entry for it stays behind in the settings.
    if (version.modificationDate)
        QHSnapshotNames::shared().setName(std::nullopt, fileURL, *version.modificationDate);
    // No date is set to return to, so the selection moves to the first version, or the empty page
    // appears when none is left.
    reloadVersions();
}
