#pragma once
// The banner under the main window's title bar while the index is built cold: a line that says
// the notes are loading, the notes read so far against the total, and a hint that changes every
// four seconds so that a long first launch does not look frozen.

#include "AppDelegate.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QTimer;

class AppDelegate::LaunchProgressBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int hintInterval = 4000;

    explicit LaunchProgressBanner(QWidget *parent = nullptr);

    // Counts from zero against the total and starts the hints from the first again.
    void start(qsizetype total);
    // The current hint, then "  (done of total)" when the total is at least 1.
    void refresh();
    QString text() const;
    // The next hint, as the timer shows it.
    void tick();

    int hintIndex = 0;
    qsizetype done = 0;
    qsizetype total = 0;
    const QStringList hints;
    QTimer *timer = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showLine();

    QLabel *m_label = nullptr;
    QString m_line;
};
