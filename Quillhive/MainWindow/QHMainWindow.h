#pragma once
// The main window of the application.

#include <QMainWindow>

class QHMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit QHMainWindow(QWidget *parent = nullptr);
};
