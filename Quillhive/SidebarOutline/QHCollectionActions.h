#pragma once
// The collection menu of the sidebar's header and the flows behind it: switching, creating a new
// collection with its welcome note, opening an existing folder (refusing unsuitable ones and
// warning about existing files), showing the folder, disconnecting and deleting the active one.
// Main thread only; the switch itself is the application's, reached through the sidebar sources.

#include "QHCore/Collections/QHCollectionRecord.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QMenu;
class QToolButton;
class QWidget;

class QHCollectionActions {
public:
    struct ExistingFolderSurvey {
        bool isObsidianVault = false;
        bool isLogseqGraph = false;
        bool hasMarkdownFiles = false;
        bool hasFrontMatterKey = false;
        // At most fileCountLimit.
        int fileCount = 0;
    };
    static constexpr int fileCountLimit = 51;

    // The menu's entries for the registry as it stands.
    static void fillMenu(QMenu &menu, QWidget *window);
    static void showMenu(QToolButton *button);
    // "On This Computer", "External Drive" or "iCloud"; the symbol in the second member.
    static std::pair<QString, QString> locationKind(const QHCollectionRecord &record);
    // The home folder written as "~".
    static QString abbreviatedPath(const QString &path);

    // The typed name cleaned as a file name, as one folder inside the parent; made when missing,
    // an existing one used as it is. None when the name cleans to nothing (with no error) or the
    // folder cannot be made (error set).
    static std::optional<QString> makeCollectionFolder(const QString &parent, const QString &typedName, QString *error);
    // "Welcome.md" in the folder, never replacing one that exists.
    static bool writeWelcomeNote(const QString &folder);
    static ExistingFolderSurvey surveyExistingFolder(const QString &folder);
    // The entries below the folder that are not hidden, sub-folders included; 0 when unreadable.
    static int countEntries(const QString &folder);
    // The collection that becomes active when the active one goes.
    static std::optional<QHCollectionRecord> fallbackCollection(
        const QList<QHCollectionRecord> &collections, const std::optional<QUuid> &activeID);
    // The whole typed text equals the name, case and spaces counting; normalisation does not.
    static bool confirmsName(const QString &typed, const QString &name);

    static void createNewCollection(QWidget *window);
    static void openExistingFolder(QWidget *window);
    static void showVaultWarning(const QString &appName);
    // The warning with its risk checkbox; true when the user continued.
    static bool confirmExistingFiles(int count, QWidget *window);
    static void disconnectActiveCollection(QWidget *window);
    static void deleteActiveCollection(QWidget *window);
    // Registers the folder and switches to it.
    static void registerAndSwitch(
        const QString &folder, const QString &name, const std::optional<QString> &description, bool userAcceptedRisk);
};
