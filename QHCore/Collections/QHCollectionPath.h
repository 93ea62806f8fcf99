#pragma once
// The folders the rest of the system writes notes and attachments into, from the registry.

#include <QString>

#include <optional>

class QHCollectionPath {
public:
    // When set, it stands for the active collection's folder (and the members below follow).
    static std::optional<QString> overrideDocumentsDirectory();
    static void setOverrideDocumentsDirectory(const std::optional<QString> &folder);

    // The override, else the active collection's folder, else the user's documents folder.
    static QString activeDocumentsDirectory();
    // ".attachments" in the active folder.
    static QString activeAttachmentsDirectory();
    // The folder of the first default collection, else the active folder.
    static QString defaultCollectionDocumentsDirectory();
};
