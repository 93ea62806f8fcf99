// Quillhive: notes kept as plain Markdown files.

#include "Quillhive/DocList/QHAttachmentSchemeHandler.h"
#include "Quillhive/Launch/AppDelegate.h"
#include "Quillhive/Launch/QHCrashHandler.h"
#include "Quillhive/Launch/QHCrashReporter.h"
#include "Quillhive/Launch/QHQuitSignals.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    // First of all, so that a crash anywhere after this leaves a report.
    QHCrashHandler::install(QHCrashReporter::crashesDirectory());
    // Web pages can only use the scheme when it is known before the application object exists.
    QHAttachmentSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillhive"));
    QApplication::setOrganizationName(QStringLiteral("Quillhive"));
    QApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillhive"));
    QHQuitSignals::install();
    // The one delegate of the run, alive until the event loop returns.
    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    // The rest of the start-up runs in the first turn of the event loop.
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = app.exec();
    // A later copy that handed over ends without the last moment: the running copy owns the flag
    // and the collection.
    if (!delegate.terminatingAsDuplicate)
        delegate.applicationWillTerminate();
    return status;
}
