/*
 * Ties a small modal progress dialog to the property write queue. follow() puts one Follower on a
 * window as a child object; on a queue notification it asks the queue for its state and then
 * creates, refreshes or discards the dialog. The dialog itself holds no queue logic: it turns a
 * Progress value into text and a bar, and reports a cancel through the callback it was given.
 * Cancelling does not close it, since the Follower takes it down once the queue says that no
 * rewrite is running.
 */
#include "QHPropertyRewriteProgressSheet.h"

#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "QHPlatform/QHNotificationCenter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using QHPropertyRewriter::Progress;

// Shows, refreshes and ends the window's sheet as the queue reports.
class Follower : public QObject {
public:
    // The window is the QObject parent, so the follower and its observer callback share the
    // window's lifetime and nobody else has to delete it.
    explicit Follower(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(name);
        // The notification's content is ignored; update() reads the queue's current state instead.
        // Delivery on the main thread is required because update() creates and changes widgets.
        QHNotificationCenter::defaultCenter().addObserver(QHPropertyWriteQueue::changedNotification, this,
            QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { update(false); });
    }

    // Called with false for a queue change and with true when the delay has run out; a new sheet
    // is created in the second case alone. A rewrite that starts and ends within 300 ms therefore
    // shows nothing: the timer fires, isRewriting() is false and there is no sheet to hide.
    void update(bool immediately)
    {
        auto &queue = QHPropertyWriteQueue::shared();
        if (!queue.isRewriting()) {
            if (m_sheet) {
                m_sheet->hide();
                // Deletion waits for the event loop, so a call that came through one of the
                // sheet's own handlers can still return into it.
                m_sheet->deleteLater();
            }
            // The QPointer would become null only when the deferred deletion runs. Clearing it now
            // keeps a rewrite starting in between from refreshing the hidden sheet.
            m_sheet = nullptr;
            return;
        }
        if (m_sheet) {
            m_sheet->show(queue.rewriteProgress());
            return;
        }
        // No timer is set for a hidden window; the next queue change or follow() call tries again.
        if (!m_window || !m_window->isVisible())
            return;
        const bool otherSheet = QApplication::activeModalWidget() != nullptr;
        if (immediately && !otherSheet) {
            m_sheet = new QHPropertyRewriteProgressSheet(m_window, [] { QHPropertyWriteQueue::shared().cancelRewrites(); });
            // The class's own show(progress) hides the inherited show() without arguments, so the
            // base has to be named.
            m_sheet->QDialog::show();
            m_sheet->show(queue.rewriteProgress());
            return;
        }
        if (m_scheduled)
            return;
        // Reports can come quickly; the flag keeps a single timer pending however many arrive
        // during the delay.
        m_scheduled = true;
        QTimer::singleShot(300, this, [this] {
            // Cleared before update(), which may need to schedule again. With another modal widget
            // open at 300 and 600 ms and closed at 700 ms, the sheet appears at about 900 ms.
            m_scheduled = false;
            update(true);
        });
    }

    static inline const QString name = QStringLiteral("qh-rewrite-progress");
    QPointer<QWidget> m_window;
    QPointer<QHPropertyRewriteProgressSheet> m_sheet;
    bool m_scheduled = false;
};

Follower *followerOf(QWidget *window)
{
    // Found by its name: a class without meta-object data cannot be asked for by type.
    return window ? dynamic_cast<Follower *>(window->findChild<QObject *>(Follower::name, Qt::FindDirectChildrenOnly))
                  : nullptr;
}

} // namespace

QHPropertyRewriteProgressSheet::QHPropertyRewriteProgressSheet(QWidget *parent, std::function<void()> onCancel)
    : QDialog(parent)
    , m_onCancel(std::move(onCancel))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Updating notes"));
    resize(400, 140);
    m_titleLabel = new QLabel(QStringLiteral("Updating notes…"), this);
    QFont font = m_titleLabel->font();
    font.setBold(true);
    m_titleLabel->setFont(font);
    m_bar = new QProgressBar(this);
    // Minimum and maximum both 0 make QProgressBar show a busy indicator, which fits until the
    // first count arrives.
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(360);
    m_detailLabel = new QLabel(this);
    m_detailLabel->setWordWrap(true);
    m_detailLabel->setMaximumWidth(360);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    // Buttons in a QDialog are auto-default, so without this the Enter key could press Cancel.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(8);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_bar);
    layout->addWidget(m_detailLabel);
    layout->addLayout(buttons);
}

// Called again for later reports on the same sheet, so each phase sets title, detail and bar
// afresh. Without a progress value the current texts stay.
void QHPropertyRewriteProgressSheet::show(const std::optional<QHPropertyRewriter::Progress> &progress)
{
    if (!progress)
        return;
    const auto determinate = [&] {
        // A total of 0 would give the range 0 to 0 and turn the bar into a busy indicator; with
        // max() it becomes 0 of 1, an empty bar.
        m_bar->setRange(0, std::max(1, progress->total));
        m_bar->setValue(progress->done);
    };
    const QString count = QStringLiteral("%1 of %2").arg(progress->done).arg(progress->total);
    switch (progress->phase) {
    case Progress::Phase::writingOutlines:
        m_titleLabel->setText(QStringLiteral("Updating Bike outlines…"));
        m_detailLabel->setText(count);
        determinate();
        break;
    case Progress::Phase::writing:
        m_titleLabel->setText(QStringLiteral("Updating notes…"));
        m_detailLabel->setText(count);
        determinate();
        break;
    case Progress::Phase::waitingForDownloads:
        m_titleLabel->setText(progress->waiting == 1
                ? QStringLiteral("Waiting for a note to download from the cloud…")
                : QStringLiteral("Waiting %1 notes to download from the cloud…").arg(progress->waiting));
        m_detailLabel->setText(QStringLiteral("The other notes are done. If this computer is offline, %1 changed once "
                                              "it's back online. Cancel puts everything back.")
                                   .arg(progress->waiting == 1 ? QStringLiteral("it is") : QStringLiteral("they are")));
        // Nobody knows how long a download takes, so the bar goes back to busy; the next counted
        // phase restores a real range.
        m_bar->setRange(0, 0);
        break;
    case Progress::Phase::puttingBack:
        m_titleLabel->setText(QStringLiteral("Putting the notes back…"));
        m_detailLabel->setText(count);
        determinate();
        // Disabling the button also turns off Escape, because reject() checks whether the button
        // is enabled.
        m_cancelButton->setEnabled(false);
        break;
    }
    if (m_cancelled)
        m_cancelButton->setEnabled(false);
}

QString QHPropertyRewriteProgressSheet::title() const
{
    return m_titleLabel->text();
}

QString QHPropertyRewriteProgressSheet::detail() const
{
    return m_detailLabel->text();
}

// The flag lets the callback run once at most. It is set, and the texts changed, before the
// callback, so anything the callback triggers already finds the sheet in its cancelled state.
void QHPropertyRewriteProgressSheet::cancelClicked()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_cancelButton->setEnabled(false);
    m_titleLabel->setText(QStringLiteral("Stopping…"));
    m_detailLabel->setText(QStringLiteral("What was already changed is put back next."));
    if (m_onCancel)
        m_onCancel();
}

// QDialog::reject() is deliberately not called, as it would hide the dialog. QDialog sends its
// close event here too, so closing the window also counts as Cancel.
void QHPropertyRewriteProgressSheet::reject()
{
    // Escape is Cancel; the sheet itself stays until the queue has finished.
    if (m_cancelButton->isEnabled())
        cancelClicked();
}

void QHPropertyRewriteProgressSheet::follow(QWidget *window)
{
    if (!window)
        return;
    Follower *follower = followerOf(window);
    if (!follower)
        follower = new Follower(window);
    // Needed even when the follower is new: a rewrite may already be running, and its notification
    // may have gone out before the observer existed.
    follower->update(false);
}

// Null both when the window has no follower and when the follower has no sheet up, for example
// during the delay. Asking does not install a follower.
QHPropertyRewriteProgressSheet *QHPropertyRewriteProgressSheet::shownOn(QWidget *window)
{
    const Follower *follower = followerOf(window);
    return follower ? follower->m_sheet.data() : nullptr;
}
