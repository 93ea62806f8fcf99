#pragma once
// Finds the core's resource folder ("QHCore_QHCore.bundle": script libraries and sample boards)
// the same way in the application and in quillhive-intents, and keeps it once found.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QHCoreResources {
public:
    static constexpr const char *bundleName = "QHCore_QHCore.bundle";

    // The resource folder, kept once found; none when no candidate holds it. A lookup that
    // finds nothing (before the application object exists, say) is tried again on the next call.
    static std::optional<QString> bundle();
    // A file or folder inside the resource folder ("highlight.min" with "js"), or none.
    static std::optional<QString> resource(const QString &name, const QString &extension = {});

    // The folders searched, in order: the installed data folder beside the program, the
    // program's resource folder, the program's own folder.
    static QStringList candidateFolders(const QString &programFolder);
    // The first candidate that holds the bundle.
    static std::optional<QString> locate(const QStringList &candidates);

    // Remembers the first answer that names a folder; until then each call asks the lookup again.
    class Locator {
    public:
        explicit Locator(std::function<std::optional<QString>()> lookup);
        std::optional<QString> get();

    private:
        std::function<std::optional<QString>()> m_lookup;
        QMutex m_lock;
        std::optional<QString> m_found;
    };
};
