/*
 * Turns changes of scope, note, tag and link rows into a fresh graph and keeps the texts around it
 * in step. Such changes lead to rebuildGraph, which copies its inputs, runs the builder on a
 * worker and passes the result to showSnapshot if the build count and the store still match. While
 * the widget is hidden, a new scope or note is only recorded, and showEvent builds from the state
 * it finds. Geometry comes from layoutChildren alone, so it has to run after a text changes or the
 * filter bar comes or goes.
 */
#include "QHGraphViewController.h"

#include "QHCore/Graph/QHGraphBuilder.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

namespace {

const QString editorEngaged = QStringLiteral("com.quillhive.editorEngaged");

// A function-local static, built on first use and shared by the controllers of the process, so one
// registration serves the window and the inspector alike.
QHGraphNoteOpening &noteOpening()
{
    static QHGraphNoteOpening opening;
    return opening;
}

// The label starts hidden and belongs to its parent. Its colour is read from the theme once, here.
QLabel *makeLabel(QWidget *parent, qreal points, QFont::Weight weight)
{
    auto *label = new QLabel(parent);
    // Note titles and tag names are the user's text, never markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QHTheme::shared().lightText());
    label->setPalette(palette);
    label->hide();
    return label;
}

} // namespace

QHGraphViewController::QHGraphViewController(QWidget *parent)
    : QWidget(parent)
    , m_graphView(new QHGraphView(this))
    , m_storeSource([] { return QHModelContainer::shared().container(); })
    , m_builder(&QHGraphViewController::buildFromIndex)
{
    m_graphView->setGraphDelegate(this);
    m_noticeLabel = makeLabel(this, 11, QFont::Normal);
    m_emptyLabel = makeLabel(this, 14, QFont::Medium);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_linkRowsObserver = QHNotificationCenter::defaultCenter().addObserver(qhLinkRowsChanged, this,
        QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &notification) { linkRowsChanged(notification.userInfo); });
}

// The child widgets are deleted by the QWidget base after this body has run, so they must let go
// of the delegate first. The observer's closure holds this and has to go too.
QHGraphViewController::~QHGraphViewController()
{
    m_graphView->setGraphDelegate(nullptr);
    if (m_filterBar)
        m_filterBar->setDelegate(nullptr);
    QHNotificationCenter::defaultCenter().removeObserver(m_linkRowsObserver);
}

QHGraphSnapshot QHGraphViewController::buildFromIndex(const std::shared_ptr<QHModelStore> &store, GraphScope scope,
    const std::optional<QString> &tag, const std::optional<QUuid> &noteID)
{
    // The local branch below dereferences noteID, which this test makes valid. The global branch
    // takes a missing note as it is.
    if (!store || (scope == GraphScope::local && !noteID))
        return QHGraphSnapshot::empty;
    try {
        QHModelContext context(store);
        if (scope == GraphScope::global)
            return QHGraphBuilder::global(context, tag, noteID, globalCap);
        return QHGraphBuilder::local(context, *noteID);
    } catch (const QHModelError &) {
        // A store that cannot be opened shows as an empty graph, as one that cannot be read does.
        return QHGraphSnapshot::empty;
    }
}

// ---- Scope and note ----

void QHGraphViewController::setScope(GraphScope scope)
{
    // The scope starts as local with no filter bar, so setting local on a new controller does
    // nothing.
    if (scope == m_scope)
        return;
    m_scope = scope;
    if (scope == GraphScope::global)
        installFilterBar();
    else
        removeFilterBar();
    if (isVisible())
        rebuildGraph();
}

void QHGraphViewController::setCurrentNote(const std::optional<QUuid> &id)
{
    if (id == m_currentNoteID)
        return;
    m_currentNoteID = id;
    if (isVisible())
        rebuildGraph();
}

void QHGraphViewController::installFilterBar()
{
    if (m_filterBar)
        return;
    m_filterBar = new QHGraphFilterBar(this);
    m_filterBar->setDelegate(this);
    m_filterBar->show();
    layoutChildren();
}

void QHGraphViewController::removeFilterBar()
{
    if (!m_filterBar)
        return;
    m_filterBar->setDelegate(nullptr);
    // The member is null before the deletion starts, so code reached from it already finds no bar.
    // The layout that follows gives the bar's strip back to the graph.
    delete std::exchange(m_filterBar, nullptr);
    layoutChildren();
}

// ---- Builds ----

void QHGraphViewController::showEmpty(const QString &text)
{
    // The text is set before the layout because the label's size and centring are computed from
    // it.
    m_emptyLabel->setText(text);
    m_emptyLabel->show();
    m_graphView->hide();
    layoutChildren();
}

void QHGraphViewController::rebuildGraph()
{
    // The count makes every build still running stale, the one of a note cleared here included.
    const qint64 generation = ++m_buildGeneration;
    const std::shared_ptr<QHModelStore> store = m_storeSource ? m_storeSource() : nullptr;
    // Scope, note and tag are copied here on the main thread, so the worker never reads members
    // that may change while it runs.
    const GraphScope scope = m_scope;
    const std::optional<QUuid> noteID = m_currentNoteID;
    const std::optional<QString> tag = m_graphTag;
    // Answered at once, without a worker. The count was raised above, so a build for the note
    // shown before cannot fill the view again.
    if (scope == GraphScope::local && !noteID) {
        showEmpty(QStringLiteral("No note selected"));
        m_graphView->setGraph({}, {});
        m_noticeLabel->hide();
        return;
    }
    m_graphView->bumpLayoutGeneration();
    m_graphView->startSpinner();
    qhOffMain(
        this, [builder = m_builder, store, scope, tag, noteID] { return builder(store, scope, tag, noteID); },
        [this, generation, store, scope](const QHGraphSnapshot &snapshot) {
            // With two quick note changes the builds are, say, 5 and 6: whichever finishes first,
            // 5 finds the count at 6 and returns, and only 6 is shown.
            if (generation != m_buildGeneration)
                return;
            // Stores are compared by address. The closure's shared pointer keeps the old store
            // alive, so a new one cannot turn up at the same address and pass for it.
            if ((m_storeSource ? m_storeSource() : nullptr) != store) {
                // The active collection changed while building.
                if (isVisible())
                    rebuildGraph();
                else
                    m_graphView->setGraph({}, {});
                return;
            }
            showSnapshot(snapshot, scope == GraphScope::global);
        });
}

void QHGraphViewController::showSnapshot(const QHGraphSnapshot &snapshot, bool isGlobal)
{
    if (!isGlobal) {
        m_noticeLabel->hide();
        // A local graph is judged by its links, not its nodes: a snapshot holding just the note
        // itself still counts as empty. The global graph below is judged by its nodes.
        if (!snapshot.edges.isEmpty()) {
            m_emptyLabel->hide();
            m_graphView->show();
            m_graphView->setGraph(snapshot.nodes, snapshot.edges);
        } else {
            showEmpty(QStringLiteral("No Backlinks\nAdd [[links]] to connect notes"));
            m_graphView->setGraph({}, {});
        }
        layoutChildren();
        emit snapshotShown();
        return;
    }
    const QLocale locale;
    // Read later by graphFilterBarDidSelectTag to choose between highlighting and rebuilding.
    // Local snapshots leave it as it was.
    m_lastBuildWasCapped = snapshot.isCapped;
    if (!snapshot.nodes.isEmpty()) {
        m_emptyLabel->hide();
        m_graphView->show();
    } else if (snapshot.isCapped) {
        showEmpty(QStringLiteral("No Linked Notes\nNone of these ") + locale.toString(snapshot.totalNotes)
            + QStringLiteral(" notes links to another. Pick a tag to see its notes."));
    } else if (m_graphTag) {
        showEmpty(QStringLiteral("No Notes\nNo notes with this tag"));
    } else {
        showEmpty(QStringLiteral("No Notes\nCreate a note to get started"));
    }
    // Comes before the search is applied, because search hits are node indices and must be found
    // in the new node list.
    m_graphView->setGraph(snapshot.nodes, snapshot.edges);
    if (m_filterBar) {
        // The search survives the rebuild.
        if (const QString search = m_filterBar->searchField()->text(); !search.isEmpty())
            m_graphView->applySearch(search);
        m_filterBar->setTags(snapshot.tags);
        m_filterBar->orphanToggle()->setEnabled(!snapshot.isCapped);
    }
    if (snapshot.nodes.isEmpty() || !snapshot.isCapped) {
        m_noticeText.clear();
        m_noticeLabel->hide();
    } else {
        // With 2000 of 5300 notes and the tag work, a locale that groups by commas gives "Showing
        // the 2,000 most-linked of 5,300 notes tagged work."
        m_noticeText = QStringLiteral("Showing the ") + locale.toString(qint64(snapshot.nodes.size()))
            + QStringLiteral(" most-linked of ") + locale.toString(snapshot.totalNotes)
            + (m_graphTag ? QStringLiteral(" notes tagged ") + *m_graphTag + QStringLiteral(".")
                          : QStringLiteral(" notes. Pick a tag to see its notes."));
        m_noticeLabel->show();
        // The notice lies over the top of the graph view, so it has to be above it in the stacking
        // order.
        m_noticeLabel->raise();
    }
    layoutChildren();
    emit snapshotShown();
}

void QHGraphViewController::linkRowsChanged(const QVariantMap &userInfo)
{
    const QVariant changed = userInfo.value(QStringLiteral("linksChanged"));
    // Missing or mistyped details count as a change that matters: without a boolean here the links
    // are taken as changed, and without a target list the graph is rebuilt.
    const bool linksChanged = changed.typeId() == QMetaType::Bool ? changed.toBool() : true;
    if (!linksChanged || m_scope != GraphScope::local || !m_currentNoteID || !isVisible())
        return;
    const QVariant noteValue = userInfo.value(QStringLiteral("noteID"));
    const std::optional<QUuid> noteID
        = noteValue.typeId() == QMetaType::QUuid ? std::optional<QUuid>(noteValue.toUuid()) : std::nullopt;
    const QVariant targetsValue = userInfo.value(QStringLiteral("targets"));
    std::optional<QList<QUuid>> targets;
    // An empty list differs from none: it says no other note is touched, so only a change to the
    // current note itself rebuilds. Entries that are not ids are skipped.
    if (targetsValue.typeId() == QMetaType::QVariantList) {
        targets.emplace();
        for (const QVariant &target : targetsValue.toList()) {
            if (target.typeId() == QMetaType::QUuid)
                targets->append(target.toUuid());
        }
    }
    if (noteID == m_currentNoteID || !targets || targets->contains(*m_currentNoteID))
        rebuildGraph();
}

// ---- Opening a note ----

void QHGraphViewController::setNoteOpening(QHGraphNoteOpening opening)
{
    noteOpening() = std::move(opening);
}

void QHGraphViewController::graphViewDidClickNode(const QUuid &id)
{
    const QHGraphNoteOpening &opening = noteOpening();
    QWidget *window = opening.mainWindow ? opening.mainWindow() : nullptr;
    if (!window)
        return;
    // The main window records the note being left before the inspector's graph moves it on.
    if (m_scope == GraphScope::local)
        QHNotificationCenter::defaultCenter().post(editorEngaged);
    window->raise();
    window->activateWindow();
    // Runs on a later pass of the event loop, after the click has been handled. It captures the
    // window and the id but not this, so the controller may be gone by then. A window destroyed
    // meanwhile cancels the call, and the callback is looked up afresh.
    QTimer::singleShot(0, window, [window = QPointer<QWidget>(window), id] {
        if (window && noteOpening().openNote)
            noteOpening().openNote(window, id);
    });
}

// ---- The filter bar ----

void QHGraphViewController::graphFilterBarDidChangeSearch(QHGraphFilterBar *, const QString &text)
{
    m_graphView->applySearch(text);
}

void QHGraphViewController::graphFilterBarDidToggleOrphans(QHGraphFilterBar *, bool show)
{
    m_graphView->setShowOrphans(show);
}

void QHGraphViewController::graphFilterBarDidSelectTag(QHGraphFilterBar *, const std::optional<QString> &tag)
{
    // Every note is shown already: the tag only highlights.
    if (!m_lastBuildWasCapped && !m_graphTag) {
        m_graphView->setFilteredTagName(tag);
        return;
    }
    // Here the tag narrows the build itself. Say a capped collection is narrowed to 300 notes:
    // that build is no longer capped, yet m_graphTag is set, so the next choice comes here again
    // instead of highlighting among those 300. Choosing no tag builds the whole collection.
    m_graphView->setFilteredTagName(std::nullopt);
    m_graphTag = tag;
    rebuildGraph();
}

void QHGraphViewController::graphFilterBarDidReset(QHGraphFilterBar *)
{
    m_graphView->setSearchResultIndices({});
    m_graphView->setShowOrphans(true);
    m_graphView->setFilteredTagName(std::nullopt);
    // Only a tag that narrowed the build needs a new one. It is cleared first because rebuildGraph
    // copies it.
    if (m_graphTag) {
        m_graphTag.reset();
        rebuildGraph();
    }
}

// ---- Layout ----

void QHGraphViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutChildren();
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and need no new build.
    if (!event->spontaneous())
        rebuildGraph();
}

void QHGraphViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void QHGraphViewController::layoutChildren()
{
    int top = 0;
    if (m_filterBar) {
        m_filterBar->setGeometry(0, 0, width(), QHGraphFilterBar::barHeight);
        top = QHGraphFilterBar::barHeight;
    }
    m_graphView->setGeometry(0, top, width(), std::max(0, height() - top));
    const int noticeWidth = std::max(0, width() - 20);
    // Cut afresh from the whole text each time, so a wider window brings back what a narrow one
    // dropped.
    m_noticeLabel->setText(m_noticeLabel->fontMetrics().elidedText(m_noticeText, Qt::ElideRight, noticeWidth));
    m_noticeLabel->setGeometry(10, top + 6, noticeWidth, m_noticeLabel->sizeHint().height());
    // At width 150 with a hint of 200 the label gets 118 and starts at x = 16; at width 400 it
    // gets its 200 and starts at 100. The larger of the two heights leaves room for the lines that
    // wrap.
    const int emptyWidth = std::max(0, std::min(width() - 32, m_emptyLabel->sizeHint().width()));
    const int emptyHeight = std::max(m_emptyLabel->heightForWidth(emptyWidth), m_emptyLabel->sizeHint().height());
    m_emptyLabel->setGeometry((width() - emptyWidth) / 2, (height() - emptyHeight) / 2, emptyWidth, emptyHeight);
}
