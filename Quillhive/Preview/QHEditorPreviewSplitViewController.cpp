/*
 * Keeps an editor and its preview pane side by side in a splitter, and decides when the pane's
 * width is restored and when it is stored. Showing the pane while the splitter is off screen only
 * raises m_isRestoringWidth; showEvent then sets the width, once the real total is known. While
 * that flag is up, resizes neither store a share nor touch m_lastSplitWidth. Divider moves and
 * resizes both end in splitViewDidResizeSubviews, which notices a pane that was collapsed or
 * reopened and tells the editor's preview controller.
 */
#include "Quillhive/Preview/QHEditorPreviewSplitViewController.h"

#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Preview/QHEditorPreviewController.h"
#include "Quillhive/Preview/QHNotePreviewWindowController.h"
#include "Quillhive/Preview/QHPreviewPaneViewController.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

QHEditorPreviewSplitViewController::QHEditorPreviewSplitViewController(
    QHEditorViewController *editorVC, bool remembersShownState, QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
    , m_editorVC(editorVC)
    , m_remembersShownState(remembersShownState)
{
    setObjectName(QStringLiteral("QHEditorPreviewSplitViewController"));
    setHandleWidth(1);
    setChildrenCollapsible(true);
    editorVC->setMinimumWidth(editorMinimumWidth);
    addWidget(editorVC);
    setCollapsible(0, false);
    setStretchFactor(0, 1);
    QHEditorPreviewController::of(editorVC)->setPreviewDock(this);
    if (m_remembersShownState && QHUserDefaults::standard().boolForKey(shownKey)) {
        m_isRestoringWidth = true;
        makePreviewItem();
    }
    m_lastShownState = isPreviewShown();
    connect(this, &QSplitter::splitterMoved, this, [this] { splitViewDidResizeSubviews(true); });
}

QHPreviewPaneViewController *QHEditorPreviewSplitViewController::previewPane() const
{
    return m_previewPane;
}

bool QHEditorPreviewSplitViewController::isPreviewShown() const
{
    if (!m_previewPane)
        return false;
    if (!isVisible())
        return !m_collapsed;
    return sizes().value(1) > 0;
}

// Both callers check first that there is no pane, since a second call would add a third child. The
// pane is made without a parent and addWidget hands it to the splitter. It has to come after the
// editor, as index 1 is what the settings below and the reads of sizes() rely on.
void QHEditorPreviewSplitViewController::makePreviewItem()
{
    auto *pane = new QHPreviewPaneViewController();
    QHEditorPreviewController *controller = QHEditorPreviewController::of(m_editorVC);
    pane->setZenMode(false);
    // The pane keeps these callbacks, so they hold the dock weakly and do nothing once it is gone.
    QPointer<QHEditorPreviewSplitViewController> dock(this);
    pane->enableSwipeNavigation([dock](bool toTheRight) {
        if (dock)
            dock->handlePreviewSwipe(toTheRight);
    });
    QPointer<QHEditorPreviewController> owner(controller);
    pane->configureDocked(
        [dock, owner] {
            if (dock && owner)
                owner->detachDockedPreview();
        },
        [dock, owner] {
            if (dock && owner)
                owner->togglePreviewBesideEditor();
        });
    pane->setMinimumWidth(previewMinimumWidth);
    addWidget(pane);
    setCollapsible(1, true);
    setStretchFactor(1, 0);
    m_previewPane = pane;
}

void QHEditorPreviewSplitViewController::setPreviewShown(bool shown)
{
    if (m_previewPane) {
        if (shown == isPreviewShown())
            return;
        // Set before the sizes change, so that a resize pass set off by the change finds no
        // difference and does not report the same switch again.
        m_lastShownState = shown;
        if (!shown) {
            m_collapsed = true;
            setSizes({ width(), 0 });
            recordShownState();
            return;
        }
    } else {
        if (!shown)
            return;
        m_lastShownState = true;
    }
    m_isRestoringWidth = true;
    m_collapsed = false;
    if (!m_previewPane)
        makePreviewItem();
    if (isVisible())
        restorePreviewWidth();
    recordShownState();
}

void QHEditorPreviewSplitViewController::restorePreviewWidth()
{
    if (m_previewPane && !m_collapsed) {
        const int total = width();
        const int divider = handleWidth();
        m_lastSplitWidth = total;
        const int maxPreview = total - editorMinimumWidth - divider;
        // Needs room for both minimums: 260 + 1 + 239 = 500. In a narrower split the sizes stay as
        // they are.
        if (maxPreview >= previewMinimumWidth) {
            const double available = total - divider;
            const double share = storedPreviewShare(available);
            // std::round takes halves away from zero.
            int preview = int(std::round(share * available));
            // With a share of 0.45, a total of 1001 gives 450 for the preview and 550 for the
            // editor. A total of 520 gives 234, which is raised to 239 and leaves 280.
            preview = std::min(maxPreview, std::max(previewMinimumWidth, preview));
            setSizes({ total - preview - divider, preview });
        }
    }
    m_isRestoringWidth = false;
}

double QHEditorPreviewSplitViewController::storedPreviewShare(double available) const
{
    QHUserDefaults &defaults = QHUserDefaults::standard();
    if (defaults.object(shareKey))
        return defaults.doubleForKey(shareKey);
    const double legacy = defaults.doubleForKey(legacyWidthKey);
    // An older width in pixels becomes a share of the present width: 300 of 1000 gives 0.3. One
    // below the minimum is ignored.
    if (available > 0 && legacy >= previewMinimumWidth)
        return legacy / available;
    return defaultShare;
}

void QHEditorPreviewSplitViewController::recordShownState()
{
    m_lastShownState = isPreviewShown();
    if (m_remembersShownState)
        QHUserDefaults::standard().setBool(shownKey, m_lastShownState);
    emit previewShownChanged(m_lastShownState);
}

void QHEditorPreviewSplitViewController::showEvent(QShowEvent *event)
{
    QSplitter::showEvent(event);
    if (m_isRestoringWidth)
        restorePreviewWidth();
    emit previewShownChanged(isPreviewShown());
}

void QHEditorPreviewSplitViewController::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    splitViewDidResizeSubviews(false);
}

void QHEditorPreviewSplitViewController::splitViewDidResizeSubviews(bool byDivider)
{
    // A drag can collapse or reopen the pane without setPreviewShown, so the flag is brought in
    // line with the sizes.
    if (isVisible() && m_previewPane)
        m_collapsed = sizes().value(1) <= 0;
    const bool shown = isPreviewShown();
    if (shown != m_lastShownState) {
        recordShownState();
        QHEditorPreviewController::of(m_editorVC)->dockedPreviewShownChanged(shown);
    }
    if (m_isRestoringWidth)
        return;
    const int total = width();
    if (shown && m_previewPane) {
        const int preview = sizes().value(1);
        const int divider = handleWidth();
        // Only a move of the divider in a split that kept its width is the user's choice.
        if (byDivider && total == m_lastSplitWidth && preview >= previewMinimumWidth && total - divider > 0)
            QHUserDefaults::standard().setDouble(shareKey, double(preview) / double(total - divider));
    }
    m_lastSplitWidth = total;
}

void QHEditorPreviewSplitViewController::handlePreviewSwipe(bool toTheRight)
{
    if (!inspectorShown || !toggleInspector)
        return;
    // Swiping right acts only while the inspector is shown, swiping left only while it is hidden;
    // the other two cases do nothing.
    if (toTheRight == inspectorShown())
        toggleInspector();
}
