#pragma once
// The entries of one folder as the file system lists them, each with whether it is a folder,
// read without a stat of each where the file system names their types: a folder of thousands of
// notes costs what reading its listing costs. And the one test every scan puts a listed name to
// before it makes a path of it: a name that is not UTF-8 reaches nothing once it is a string.

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string_view>

// Posted on the default notification center once by each scan that left out entries whose names
// are not text; the user info's "folders" (a string list) names the folders that hold them.
inline const QString qhNamesNotTextLeftOut = QStringLiteral("com.quillhive.namesNotTextLeftOut");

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
// the filter keeps when one is given; none when the folder cannot be read. Entries the filter
// keeps whose names are not text are left out, and go to notText, named as their strings show
// them, when it is given.
std::optional<QList<Entry>> entries(const QString &folder, const Filter &keep = {}, QList<Entry> *notText = nullptr);

// Whether the listed name comes back as the same bytes from the string made of it. A name that
// is not UTF-8 does not: its string holds replacement characters, and no path made of it opens
// the entry, so that no scan lists it.
bool isTextName(std::string_view name);

// Says in the log, in the scans' form ("Left out <path>: <reason>"), that each path (an entry whose
// name is not text, as its string shows it) was left out, and posts qhNamesNotTextLeftOut once
// with the folders holding them. Nothing when there are none.
using LogCategory = const QLoggingCategory &(*)();
void reportNotText(LogCategory log, const QStringList &paths);

} // namespace QHFolderListing
