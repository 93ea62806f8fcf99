#pragma once
// A complete index of one collection built in memory straight from its note files, with the same
// rows as the collection's index store, for a process that has no index store at hand.

#include <QString>
#include <QStringList>

#include <memory>

class QHModelStore;

class QHFileIndex {
public:
    // A fresh in-memory store filled from the collection's note files, those whose block another
    // application wrote or never closes included; none only when the store cannot be made. Never
    // changes a file.
    static std::shared_ptr<QHModelStore> build(const QString &collection);
    // The note files below the folder in the order the file system lists them: ".md" files (any
    // letter case), outside packages and hidden folders other than ".daily", ".trash" and
    // ".templates"; hidden files are left out.
    static QStringList noteFiles(const QString &folder);
};
