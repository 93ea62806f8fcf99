#pragma once
// The one "Manage Global Properties" window: 1200 × 720 and centred the first time, at least
// 880 × 480, its frame kept under "QuillhivePropertyManager6". Closing only hides it; the next
// show() makes a new window at the stored frame. Main thread only.

#include <QMainWindow>
#include <QTimer>

class QHPropertyManagerViewController;

class QHPropertyManagerWindowController : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString frameKey = QStringLiteral("QuillhivePropertyManager6");
    static constexpr QSize firstSize { 1200, 720 };
    static constexpr QSize minimumWindowSize { 880, 480 };

    // A visible window comes to the front and reloads; otherwise a new one is made and shown.
    static void show();
    // At quit: commits the option edits of a visible window and, while notes are being changed,
    // brings the window forward with the run's progress sheet. True when nothing is left to wait
    // for: no run started and the property write queue idle.
    static bool readyToQuit();
    // The window of the last show(); none before it.
    static QHPropertyManagerWindowController *shared();

    QHPropertyManagerViewController *managerVC() const { return m_manager; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHPropertyManagerWindowController();
    void saveFrame();

    QHPropertyManagerViewController *m_manager;
    QTimer m_saveFrameLater;
};
