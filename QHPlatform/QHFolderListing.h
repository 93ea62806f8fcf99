#pragma once
// The entries of one folder as the file system lists them, each with whether it is a folder,
// read without a stat of each where the file system names their types: a folder of thousands of
// notes costs what reading its listing costs.

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

namespace QHFolderListing {

struct Entry {
    QString name;
    // A folder itself, not a link to one.
    bool isDirectory = false;
};

// Decides from the listed name (the file system's bytes) and its kind whether an entry is kept,
// before any string is made of it.
using Filter = std::function<bool(std::string_view name, bool isDirectory)>;

// The folder's entries other than "." and "..", in the order the file system lists them, those
// the filter keeps when one is given; none when the folder cannot be read.
std::optional<QList<Entry>> entries(const QString &folder, const Filter &keep = {});

} // namespace QHFolderListing
