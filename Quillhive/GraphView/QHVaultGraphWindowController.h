#pragma once
// The "Collection Graph" window: the graph of the whole active collection with its filter bar.
// The application holds at most one; a closed window is only hidden, and the next show() makes a
// new one, sized and centred again. A collection switch closes it with the other panels. Main
// thread only.

#include <QMainWindow>
#include <QRect>

class QHGraphViewController;

class QHVaultGraphWindowController : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize minimumGraphSize { 400, 300 };
    static constexpr QSize largestGraphSize { 2000, 1500 };

    QHVaultGraphWindowController();
    ~QHVaultGraphWindowController() override;

    // Brings the open window forward, or makes a new one and shows it.
    static void show();
    // The window show() made last; none before it, or once it is gone.
    static QHVaultGraphWindowController *current();
    // Eight tenths of the screen's available area, at most 2000 × 1500, centred on it.
    static QRect frameOn(const QRect &available);

    QHGraphViewController *graphVC() const { return m_graphVC; }

    // Sizes and centres the window on its screen, then shows it.
    void showWindow();

private:
    QHGraphViewController *m_graphVC;
};
