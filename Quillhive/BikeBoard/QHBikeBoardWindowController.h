#pragma once
// The "Bike Board" window: one for the whole run, made on first use. Closing it only hides it, so
// the board keeps its grouping and filters until Quillhive quits; every showing scans the outlines
// again. Its place on the screen is kept between launches. Main thread only.

#include <QMainWindow>
#include <QTimer>

class QHBikeBoardViewController;

class QHBikeBoardWindowController : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString frameKey = QStringLiteral("QuillhiveBikeBoard");
    static constexpr QSize defaultSize { 1240, 700 };
    static constexpr QSize minimumBoardSize { 640, 400 };

    // Brings the window forward, making it the first time, and scans the outlines.
    static void show();
    // The window of the run; none before the first show().
    static QHBikeBoardWindowController *shared();
    // Whether the command can show the board: while an external folder is registered.
    static bool canShow();
    // "showBikeBoard:" on the application's commands: show(), enabled while canShow().
    static void registerCommands(QObject *commands);

    QHBikeBoardViewController *boardVC() const { return m_board; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBikeBoardWindowController();
    void saveFrame();

    QHBikeBoardViewController *m_board;
    QTimer m_saveFrameLater;
};
