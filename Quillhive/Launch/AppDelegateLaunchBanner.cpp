/*
 * Shows a one-line progress banner in the title bar area of the first main window and takes it
 * away again. Starting it zeroes the count and sets a repeating timer, whose ticks move to the
 * next hint. Ticks and refreshes build the full line from the hint and the counts, while a resize
 * only cuts the stored line anew. The delegate holds at most one banner at a time.
 */
#include "AppDelegateLaunchBanner.h"

#include "Quillhive/Launch/QHMainWindowAccess.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

QStringList launchHints()
{
    return { QStringLiteral("Loading your notes \u2014 please be patient while they download and index."),
        QStringLiteral("Still working \u2014 no need to click around; your notes are on their way."),
        QStringLiteral("Tip: only the first launch reads every note \u2014 later launches open at once.") };
}

} // namespace

AppDelegate::LaunchProgressBanner::LaunchProgressBanner(QWidget *parent)
    : QWidget(parent)
    , hints(launchHints())
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("LaunchProgressBanner"));
    setMinimumHeight(26);
    setAutoFillBackground(true);
    m_label->setAlignment(Qt::AlignCenter);
    // One line, cut at the end in a narrow window, and kept 16 pixels from both edges.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = m_label->font();
    font.setPointSize(13);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    m_label->setPalette(palette);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->addWidget(m_label);
}

void AppDelegate::LaunchProgressBanner::start(qsizetype count)
{
    total = count;
    done = 0;
    refresh();
    // A repeated start replaces the old timer, so two never advance the hints together.
    delete timer;
    timer = new QTimer(this);
    timer->setInterval(hintInterval);
    connect(timer, &QTimer::timeout, this, &LaunchProgressBanner::tick);
    timer->start();
}

void AppDelegate::LaunchProgressBanner::tick()
{
    ++hintIndex;
    refresh();
}

QString AppDelegate::LaunchProgressBanner::text() const
{
    // The index only grows and the remainder wraps it: with three hints, index 3 shows the first
    // again.
    QString line = hints.at(hintIndex % hints.size());
    if (total >= 1)
        line += QStringLiteral("  (%1 of %2)").arg(done).arg(total);
    return line;
}

void AppDelegate::LaunchProgressBanner::refresh()
{
    m_line = text();
    // The whole line stays readable as the tool tip when a narrow window cuts it.
    m_label->setToolTip(m_line);
    showLine();
}

void AppDelegate::LaunchProgressBanner::showLine()
{
    const int width = m_label->width();
    // The cut is made from the stored full line, so widening the window brings words back. At
    // width zero there is nothing to fit, so the line goes in whole.
    m_label->setText(width > 0 ? m_label->fontMetrics().elidedText(m_line, Qt::ElideRight, width) : m_line);
}

void AppDelegate::LaunchProgressBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showLine();
}

void AppDelegate::showLaunchBanner(qsizetype total)
{
    // A second call keeps the banner already up, with its old total.
    if (launchBanner)
        return;
    const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered();
    const QList<QWidget *> windows = access ? access->mainWindows() : QList<QWidget *>();
    if (windows.isEmpty())
        return;
    // A non-empty window list implies that access is set, so it needs no check below.
    auto *banner = new LaunchProgressBanner();
    access->addTitlebarAccessory(windows.first(), banner);
    banner->start(total);
    launchBanner = banner;
}

void AppDelegate::hideLaunchBanner()
{
    if (!launchBanner)
        return;
    LaunchProgressBanner *banner = launchBanner;
    // The banner outlives this call until its deferred deletion, so its ticks are stopped first.
    delete banner->timer;
    banner->timer = nullptr;
    if (const std::shared_ptr<QHMainWindowAccess> access = QHMainWindowAccess::registered()) {
        // The window list may have changed since the banner was shown, so its holder is searched
        // for.
        for (QWidget *window : access->mainWindows()) {
            if (access->hasTitlebarAccessory(window, banner)) {
                access->removeTitlebarAccessory(window, banner);
                break;
            }
        }
    }
    launchBanner = nullptr;
    banner->deleteLater();
}
