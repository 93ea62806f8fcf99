// Quillhive: notes kept as plain Markdown files.

#include "QHCore/Collections/QHCollectionStore.h"
#include "Quillhive/Launch/QHQuitSignals.h"
#include "Quillhive/MainWindow/QHMainWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillhive"));
    QApplication::setOrganizationName(QStringLiteral("Quillhive"));
    QApplication::setDesktopFileName(QStringLiteral("quillhive"));
    QHQuitSignals::install();

    QHCollectionStore &collections = QHCollectionStore::shared();
    collections.ensureDefaultCollection();
    if (const std::optional<QHCollectionRecord> active = collections.activeCollection())
        collections.startAccessingCollection(*active);

    QHMainWindow window;
    window.show();
    return app.exec();
}
