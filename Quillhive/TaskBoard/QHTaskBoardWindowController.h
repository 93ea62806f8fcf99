#pragma once
// The "Task Board" window: one for the whole run, made on first use. Closing it only hides it, so
// the board keeps its grouping, sort and filters until Quillhive quits; its place on the screen
// is kept between launches. Main thread only.

#include <QMainWindow>
#include <QTimer>

class QHTaskBoardViewController;

class QHTaskBoardWindowController : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString frameKey = QStringLiteral("QuillhiveTaskBoard");
    static constexpr QSize defaultSize { 1100, 700 };
    static constexpr QSize minimumBoardSize { 720, 400 };

    // Brings the window forward, making it the first time, and reads the cards again.
    static void show();
    // The window of the run; none before the first show().
    static QHTaskBoardWindowController *shared();

    QHTaskBoardViewController *boardVC() const { return m_board; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHTaskBoardWindowController();
    void saveFrame();

    QHTaskBoardViewController *m_board;
    // A burst of moves and resizes is written once.
    QTimer m_saveFrameLater;
};
