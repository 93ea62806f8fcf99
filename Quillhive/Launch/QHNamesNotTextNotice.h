#pragma once
// Tells the user which folders hold files that scans left out because their names are not valid
// UTF-8: the notices of scans that come close together make one alert, and a folder is told once
// while the notice lives, so that later scans and change batches do not tell it again.

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

class QHNamesNotTextNotice : public QObject {
    Q_OBJECT

public:
    // Observes the scans' notices from now on; the alert follows the first untold folder after
    // delay milliseconds.
    explicit QHNamesNotTextNotice(int delay = 1000, QObject *parent = nullptr);

    // The alert's informative text for these folders.
    static QString text(const QStringList &folders);

private:
    void tell();

    QSet<QString> m_told;
    QStringList m_pending;
    QTimer m_timer;
};
