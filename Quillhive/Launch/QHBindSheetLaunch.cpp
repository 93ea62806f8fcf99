#include "QHBindSheetLaunch.h"

#include "QHPlatform/QHFileManager.h"
#include "Quillhive/Bind/QHBindEPUBWriter.h"
#include "Quillhive/Bind/QHBindSheetViewController.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/MainWindow/QHTaskListsView.h"

#include <QApplication>
#include <QFileDialog>

void registerBindSheet()
{
    QHBindSheetViewController::Services &services = QHBindSheetViewController::services();
    services.askForPath
        = [](const QString &title, const QString &name, const QString &filter) -> std::optional<QString> {
        AppDelegate *delegate = AppDelegate::instance();
        if (delegate && delegate->askForExportArchive)
            return delegate->askForExportArchive(title, QString(), name);
        const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), title, name, filter);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };
    services.reveal = [](const QString &path) { QHFileManager::showItems({ path }); };
    QHBindEPUBWriter::registerWriter();
    QHTaskWindows::setBindSheetMaker([](const std::optional<QString> &initialTag) -> QWidget * {
        return new QHBindSheetViewController(initialTag);
    });
}
