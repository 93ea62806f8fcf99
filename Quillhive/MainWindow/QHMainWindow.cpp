#include "QHMainWindow.h"

#include <QWidget>

QHMainWindow::QHMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillhive"));
    setObjectName(QStringLiteral("QHMainWindow"));
    setCentralWidget(new QWidget(this));
    resize(1100, 720);
}
