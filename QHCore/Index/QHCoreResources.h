#pragma once
// Finds the core's resource folder ("QHCore_QHCore.bundle": script libraries and sample boards)
// once per process, the same way in the application and in quillhive-intents.

#include <QString>
#include <QStringList>

#include <optional>

class QHCoreResources {
public:
    static constexpr const char *bundleName = "QHCore_QHCore.bundle";

    // The resource folder, located on first use and kept; none when no candidate holds it.
    static std::optional<QString> bundle();
    // A file or folder inside the resource folder ("highlight.min" with "js"), or none.
    static std::optional<QString> resource(const QString &name, const QString &extension = {});

    // The folders searched, in order: the installed data folder beside the program, the
    // program's resource folder, the program's own folder.
    static QStringList candidateFolders(const QString &programFolder);
    // The first candidate that holds the bundle.
    static std::optional<QString> locate(const QStringList &candidates);
};
