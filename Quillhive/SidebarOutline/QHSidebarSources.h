#pragma once
// What the sidebar reads from, and opens in, the parts of the application that own database
// views, whiteboards, the task lists, external folders and updates. Each part registers its own answers;
// until one does, the sidebar lists nothing of it and its rows open nothing. External folders are
// read from their registry.

#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

struct QHCollectionRecord;
class QObject;
class QWidget;

struct QHSidebarDatabaseView {
    QUuid id;
    QString name;
};

struct QHSidebarWhiteboardFile {
    // The board file's path.
    QString url;
    QString name;
};

struct QHSidebarTodayTasks {
    int count = 0;
    int overdue = 0;
};

// A registered folder outside the collections.
struct QHSidebarExternalFolder {
    QUuid id;
    QString displayName;
};

// One sub-folder level of an external folder: its path relative to the folder's root ("/"
// between components, no leading "/") and its name.
struct QHSidebarExternalDir {
    QString relativePath;
    QString name;
};

class QHSidebarSources {
public:
    virtual ~QHSidebarSources() = default;

    // Database views, oldest first.
    virtual QList<QHSidebarDatabaseView> databaseViews() { return {}; }
    // Opens the database window on the view (none: without one).
    virtual void showDatabaseView(const std::optional<QUuid> &id) { Q_UNUSED(id); }
    virtual void promptNewDatabaseView(QWidget *window) { Q_UNUSED(window); }
    // Whether the database window shows the view now; none while no window is registered.
    virtual std::optional<bool> isShowingDatabaseView(const QUuid &id)
    {
        Q_UNUSED(id);
        return std::nullopt;
    }

    // The board files of the collection folder, in the board store's order. Called on a worker
    // thread.
    virtual QList<QHSidebarWhiteboardFile> whiteboards(const QString &folder)
    {
        Q_UNUSED(folder);
        return {};
    }
    // Whether the sample boards show: the whiteboards answer with the user default
    // "QHShowSampleWhiteboards" (true when absent or not a Boolean); without them there are none.
    virtual bool sampleWhiteboardsShown() { return false; }
    static bool sampleWhiteboardsDefault();
    virtual QStringList sampleWhiteboardNames() { return {}; }
    // None when there is no sample of that name.
    virtual std::optional<QHSidebarWhiteboardFile> sampleWhiteboard(const QString &name)
    {
        Q_UNUSED(name);
        return std::nullopt;
    }
    virtual void openWhiteboard(const QHSidebarWhiteboardFile &file) { Q_UNUSED(file); }
    virtual void promptNewWhiteboard(QWidget *window) { Q_UNUSED(window); }
    virtual void renameWhiteboard(const QHSidebarWhiteboardFile &file, QWidget *window)
    {
        Q_UNUSED(file);
        Q_UNUSED(window);
    }
    virtual void deleteWhiteboard(const QHSidebarWhiteboardFile &file, QWidget *window)
    {
        Q_UNUSED(file);
        Q_UNUSED(window);
    }

    // The task lists' today numbers; none before their first snapshot.
    virtual std::optional<QHSidebarTodayTasks> todayTasks() { return std::nullopt; }

    // External folders come from the application's registry of them.
    // Whether the external files feature is on.
    virtual bool externalFilesEnabled();
    virtual QList<QHSidebarExternalFolder> externalFolders();
    // The folder's path when it resolves; none otherwise.
    virtual std::optional<QString> externalFolderPath(const QUuid &id);
    virtual bool knowsExternalFolder(const QUuid &id);
    // The sub-folders of one level, sorted by name; none when it cannot be listed.
    virtual QList<QHSidebarExternalDir> externalSubfolders(const QUuid &id, const QString &relativePath);
    virtual void addExternalFolder(QWidget *window) { Q_UNUSED(window); }

    // The update manager's report that a newer version is available; false while there is no
    // manager. The application registers the answer of its update manager.
    virtual bool updateIsAvailable() { return false; }
    // The user's check for updates, asked from the sidebar's update pill.
    virtual void checkForUpdates(QObject *sender) { Q_UNUSED(sender); }

    // Switching the active collection is the application's; until it registers, the sidebar
    // switches nothing.
    virtual bool canSwitchCollections() { return false; }
    virtual void switchCollection(const QHCollectionRecord &record) { Q_UNUSED(record); }
    // The registered sources; answers of nothing while none is registered.
    static std::shared_ptr<QHSidebarSources> registered();
    static void setRegistered(std::shared_ptr<QHSidebarSources> sources);
};
