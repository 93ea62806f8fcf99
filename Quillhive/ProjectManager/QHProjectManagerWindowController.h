#pragma once
// The project manager window, titled with the user's plural project word: one for the whole run,
// made on first use, at three quarters of the screen and centred the first time. Closing it only
// hides it; its frame and divider are kept between launches. Main thread only.

#include <QMainWindow>
#include <QTimer>

class QHProjectManagerViewController;

class QHProjectManagerWindowController : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString frameKey = QStringLiteral("QHProjectManagerWindow");
    static constexpr QSize minimumWindowSize { 760, 460 };

    // Brings the window forward, making it the first time; a window that was hidden reloads.
    static void show();
    // The window of the run; none before the first show().
    static QHProjectManagerWindowController *shared();
    // Three quarters of the available area, rounded to whole pixels.
    static QSize firstSize(const QSize &available);

    QHProjectManagerViewController *managerVC() const { return m_manager; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QHProjectManagerWindowController();
    void saveFrame();

    QHProjectManagerViewController *m_manager;
    QTimer m_saveFrameLater;
};
