/*
 * Switches between the panes by hiding and showing sibling widgets that all fill the container,
 * with no layout involved. setMode records the new mode first and then swaps the views, directly
 * or through crossfade, whose end handler looks at the mode again because it may have changed
 * meanwhile. The gallery and the external list come from registered factories on first request, so
 * viewOf can give null for them. Flash messages are separate child widgets raised above the panes
 * and held weakly, as each deletes itself after its fade.
 */
#include "Quillhive/DocList/QHDocListContainerViewController.h"

#include "Quillhive/DocList/QHDocListViewController.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

#include <cmath>

namespace {

// A function-local static exists from its first use, so a factory can be registered during
// start-up whatever the order in which files are initialised.
QHDocListContainerViewController::GalleryFactory &galleryFactory()
{
    static QHDocListContainerViewController::GalleryFactory factory;
    return factory;
}

QHDocListContainerViewController::ExternalListFactory &externalListFactory()
{
    static QHDocListContainerViewController::ExternalListFactory factory;
    return factory;
}

// Prepares an opacity animation without starting it. An effect already on the view is reused, so a
// fade-out carries on with the effect its fade-in installed. The parent owns the animation.
QPropertyAnimation *fade(QWidget *view, qreal from, qreal to, int milliseconds, QObject *parent)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    // Set at once, or the view could be painted at its former opacity before the animation's first
    // step.
    effect->setOpacity(from);
    auto *animation = new QPropertyAnimation(effect, "opacity", parent);
    animation->setDuration(milliseconds);
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

} // namespace

void QHDocListContainerViewController::setGalleryFactory(GalleryFactory factory)
{
    galleryFactory() = std::move(factory);
}

void QHDocListContainerViewController::setExternalListFactory(ExternalListFactory factory)
{
    externalListFactory() = std::move(factory);
}

QHDocListContainerViewController::QHDocListContainerViewController(QHDocListViewController *docListVC, QWidget *parent)
    : QWidget(parent)
    , m_docList(docListVC)
{
    install(m_docList);
    m_docList->show();
}

QHDocListContainerViewController::~QHDocListContainerViewController() = default;

void QHDocListContainerViewController::install(QWidget *child)
{
    child->setParent(this);
    child->setGeometry(rect());
    child->hide();
}

void QHDocListContainerViewController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *child : { static_cast<QWidget *>(m_docList), static_cast<QWidget *>(m_gallery),
             static_cast<QWidget *>(m_externalList) }) {
        if (child)
            child->setGeometry(rect());
    }
}

QHNoteGalleryPane *QHDocListContainerViewController::galleryVC()
{
    // A factory that returns null leaves the member null, so the next call asks it again.
    if (!m_gallery && galleryFactory()) {
        m_gallery = galleryFactory()(this);
        if (m_gallery)
            install(m_gallery);
    }
    return m_gallery;
}

QHExternalFileListPane *QHDocListContainerViewController::externalListVC()
{
    if (!m_externalList && externalListFactory()) {
        m_externalList = externalListFactory()(this);
        if (m_externalList)
            install(m_externalList);
    }
    return m_externalList;
}

QWidget *QHDocListContainerViewController::viewOf(Mode mode) const
{
    switch (mode) {
    case Mode::docList:
        return m_docList;
    case Mode::gallery:
        return m_gallery;
    case Mode::externalFiles:
        return m_externalList;
    }
    return nullptr;
}

// The old view must be looked up before m_mode changes. Listeners of modeChanged run before the
// swap: they read the new mode while the old view is still visible. Setting the external mode
// again also stops the monitoring, until a folder is loaded.
void QHDocListContainerViewController::setMode(Mode mode, QWidget *showing, bool animated)
{
    QWidget *old = viewOf(m_mode);
    if (m_mode == Mode::externalFiles && m_externalList)
        m_externalList->stopMonitoring();
    const bool changed = mode != m_mode;
    m_mode = mode;
    if (changed)
        emit modeChanged(mode);
    if (!showing)
        return;
    // Fading a view against itself would run two opposite animations on one effect.
    if (showing == old) {
        showing->show();
        return;
    }
    if (animated && old) {
        crossfade(showing, old);
        return;
    }
    showing->show();
    if (old)
        old->hide();
}

void QHDocListContainerViewController::crossfade(QWidget *showing, QWidget *hiding)
{
    showing->show();
    auto *group = new QParallelAnimationGroup(this);
    group->addAnimation(fade(hiding, 1, 0, 150, group));
    group->addAnimation(fade(showing, 0, 1, 150, group));
    QPointer<QWidget> hidden(hiding);
    QPointer<QWidget> shown(showing);
    // Switching from list to gallery and back within 150 ms leaves two groups running. When the
    // first ends, its hidden view is the list, which is current again and so stays visible.
    connect(group, &QAbstractAnimation::finished, this, [this, hidden, shown] {
        // Only the view still left by the current mode is hidden.
        if (hidden && hidden != viewOf(m_mode))
            hidden->hide();
        // Removing the effect deletes it and lets the view paint directly again.
        for (QWidget *view : { hidden.data(), shown.data() }) {
            if (view)
                view->setGraphicsEffect(nullptr);
        }
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// A reference width of 300 gives 248; 150 would give 98 and is raised to 120, and 500 would give
// 448 and is cut to 320.
int QHDocListContainerViewController::flashLabelWidth(int referenceWidth)
{
    return std::clamp(referenceWidth - 52, 120, 320);
}

void QHDocListContainerViewController::flashMessage(const QString &message, const std::optional<QUuid> &nearNote)
{
    // One message shows at a time. The old bubble's pending timer holds a weak pointer and then
    // finds nothing to fade.
    if (m_flash)
        delete m_flash.data();

    // Both branches give the pane's own coordinates: the row is mapped from the list, while the
    // card is asked for relative to this widget.
    std::optional<QRect> anchor;
    if (nearNote) {
        if (m_mode == Mode::docList) {
            if (const std::optional<QRect> row = m_docList->visibleRowRect(*nearNote))
                anchor = QRect(m_docList->mapTo(this, row->topLeft()), row->size());
        } else if (m_mode == Mode::gallery && m_gallery) {
            anchor = m_gallery->cardFrame(*nearNote, this);
        }
    }

    auto *bubble = new QWidget(this);
    bubble->setObjectName(QStringLiteral("flashMessage"));
    bubble->setAccessibleName(message);
    bubble->setAttribute(Qt::WA_StyledBackground);
    bubble->setStyleSheet(QStringLiteral("#flashMessage { background: #e0352b; border-radius: 8px; }"));
    auto *label = new QLabel(message, bubble);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    const int maxWidth = flashLabelWidth(anchor ? anchor->width() : width());
    const QRect text
        = QFontMetrics(font).boundingRect(QRect(0, 0, maxWidth, 10000), Qt::AlignCenter | Qt::TextWordWrap, message);
    // The spare pixel guards against rounding that would wrap the last word. A text of 100 by 17
    // gives a label of 101 by 17 and, with margins of 14 and 8 on each side, a bubble of 129 by
    // 33.
    const QSize labelSize(text.width() + 1, text.height());
    label->setGeometry(QRect(QPoint(14, 8), labelSize));
    const QSize size = labelSize + QSize(28, 16);
    QPointF centre;
    // Without an anchor the bubble ends 16 above the bottom edge: in a pane 600 high, a bubble of
    // 33 has its top at 551 and its bottom at 584.
    if (anchor)
        centre = QRectF(*anchor).center();
    else
        centre = QPointF(width() / 2.0, height() - 16 - size.height() / 2.0);
    const QPoint origin(
        int(std::round(centre.x() - size.width() / 2.0)), int(std::round(centre.y() - size.height() / 2.0)));
    bubble->setGeometry(QRect(origin, size));
    bubble->raise();
    bubble->show();
    m_flash = bubble;

    if (window()) {
        QAccessibleEvent alert(bubble, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    auto *fadeIn = fade(bubble, 0, 1, 200, bubble);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    QPointer<QWidget> weak(bubble);
    // With the 300 ms fade the message is gone three seconds after it appeared. The pane is the
    // timer's context, so destroying the pane cancels it.
    QTimer::singleShot(2700, this, [weak] {
        if (!weak || !weak->parentWidget())
            return;
        auto *fadeOut = fade(weak, 1, 0, 300, weak);
        QObject::connect(fadeOut, &QAbstractAnimation::finished, weak, [weak] {
            if (weak)
                weak->deleteLater();
        });
        fadeOut->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
