#pragma once
// Answers every alert shown while it lives with the chosen button, keeping the alerts in order.

#include "Quillhive/Widgets/QHAlert.h"

#include <QList>

class QHAlertRecorder {
public:
    explicit QHAlertRecorder(int answer = 0)
    {
        QHAlert::setPresenter([this, answer](const QHAlert &alert) {
            alerts.append(alert);
            return answer;
        });
    }
    ~QHAlertRecorder() { QHAlert::setPresenter({}); }
    QHAlertRecorder(const QHAlertRecorder &) = delete;
    QHAlertRecorder &operator=(const QHAlertRecorder &) = delete;

    QList<QHAlert> alerts;
};
