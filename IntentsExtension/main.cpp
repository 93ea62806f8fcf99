// quillhive-intents: runs one action from the command line, for scripts and automation.

#include "QHCore/Collections/QHProcess.h"
#include "QHCore/Collections/QHSharedDefaults.h"
#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Projects/QHProjectTermsFile.h"
#include "QHCore/Search/QHSpotlightIndexer.h"
#include "QHIntents/QHIntentActions.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    // Before anything reads shared state: this process only reads what the application shares.
    QHProcess::setRole(QHProcess::Role::intentsExtension);
    // The actions never show a window; rendering still needs a platform, so use the offscreen one.
    // It is asked for on the command line, so that a quillhive started from here gets the
    // caller's platform, not this one.
    std::vector<char *> arguments(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.insert(arguments.begin() + 1, { platform, offscreen });
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    QGuiApplication app(count, arguments.data());
    QGuiApplication::setApplicationName(QStringLiteral("Quillhive"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quillhive"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QH_VERSION));
    // The actions keep the search index in step as the application does, under the privacy
    // switches the application shares.
    QHSearchServices::install(&QHSpotlightIndexer::shared());
    QHSharedDefaults::useSharedSuiteInExtension();
    // The same project list and words as the application, read from the collection's files.
    QHProjectRegistry::setRegistered(QHProjectStore::sharedPointer());
    QHProjectTerms::shared().setSource(std::make_shared<QHProjectTermsFile>());

    QTextStream out(stdout);
    QTextStream err(stderr);
    return QHIntentActions::run(app.arguments().mid(1), out, err);
}
