/*
 * Finds files in the collection folder that are not notes or canvases, words the alert about them
 * and remembers those to ignore. scan() gets the ignored set from its caller and reports which of
 * those paths it still met, so that the caller can store the smaller set with saveIgnored(). The
 * files it found feed alertText(), alertButtons() and ignore(). Paths relative to the folder are
 * the key shared by the scan and the stored set.
 */
#include "QHForeignFiles.h"

#include "QHPlatform/QHUserDefaults.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString ignoredKey = QStringLiteral("ignoredForeignFiles");
constexpr int listedPerKind = 8;

// A file that cannot be opened or is not valid UTF-8 counts as importable, so it is still
// reported.
bool isImportableText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError())
        return true;
    // A note with an unusual extension, its front matter whole or broken: not reported.
    return !text.trimmed().startsWith(QLatin1String("---"));
}

// Descends depth first and adds to the one scan; root stays the same throughout, as relative paths
// are cut from it.
void walk(const QString &folder, const QString &root, const QSet<QString> &ignored, QHForeignFiles::Scan &scan)
{
    // Without the Hidden flag the two dot folders accepted below would not be listed.
    const QFileInfoList items
        = QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &item : items) {
        const QString name = item.fileName();
        const bool hidden = name.startsWith(QLatin1Char('.'));
        if (item.isDir()) {
            // Linked folders are not entered, so a link to a parent cannot make the walk endless.
            if (item.isSymLink())
                continue;
            if (!hidden || name == QLatin1String(".daily") || name == QLatin1String(".trash"))
                walk(item.filePath(), root, ignored, scan);
            continue;
        }
        if (hidden)
            continue;
        // Needs a root without a trailing slash: "/a/Notes" has 8 characters, so
        // "/a/Notes/x/b.png" gives "x/b.png".
        const QString relative = item.filePath().mid(root.size() + 1);
        // Tested before the extension, so an ignored path stays in the set whatever its type.
        if (ignored.contains(relative)) {
            scan.stillIgnored.insert(relative);
            continue;
        }
        const QString extension = item.suffix().toLower();
        if (extension == QLatin1String("md") || extension == QLatin1String("canvas"))
            continue;
        if (extension == QLatin1String("txt") || extension == QLatin1String("text")) {
            if (isImportableText(item.filePath()))
                scan.files.append({ item.filePath(), relative, name, true });
            continue;
        }
        scan.files.append({ item.filePath(), relative, name, false });
    }
}

void appendList(QString &text, const QList<QHForeignFiles::File> &files)
{
    // The name is appended after arg() has run, so a "%1" in it stays as it is. Ten files give
    // eight lines and "and 2 more".
    for (qsizetype i = 0; i < files.size() && i < listedPerKind; ++i)
        text += QStringLiteral("\n  %1. ").arg(i + 1) + files[i].filename;
    if (files.size() > listedPerKind)
        text += QStringLiteral("\n  \u2026and %1 more.").arg(files.size() - listedPerKind);
}

} // namespace

QHForeignFiles::Scan QHForeignFiles::scan(const QString &folder, const QSet<QString> &ignored)
{
    Scan result;
    const QString root = QDir(folder).absolutePath();
    // For a missing folder the ignored set comes back whole and unshrunk, so a folder that is away
    // for a while does not cost the user's choices.
    if (!QFileInfo(root).isDir())
        return { {}, ignored, false };
    walk(root, root, ignored, result);
    // stillIgnored holds nothing but members of ignored, so comparing sizes is enough.
    result.ignoredSetShrank = result.stillIgnored.size() < ignored.size();
    return result;
}

QString QHForeignFiles::alertText(const QList<File> &files)
{
    QList<File> importable, others;
    for (const File &file : files)
        (file.isImportable ? importable : others).append(file);
    QString text = QStringLiteral("Unrecognised files were found in your Quillhive folder.\n");
    if (!importable.isEmpty()) {
        text += QStringLiteral("\nText files that can be imported (%1):").arg(importable.size());
        appendList(text, importable);
    }
    if (!others.isEmpty()) {
        text += QStringLiteral("\n\nNon-text files that do not belong (%1):").arg(others.size());
        appendList(text, others);
        text += QStringLiteral("\n\nNon-text files cannot be used by Quillhive. Consider moving them out of the "
                               "Quillhive folder to avoid clutter.");
    }
    return text;
}

// The positions shift: "Ignore All" is button 1 after "Import Text Files" but button 0 without
// importable files, so a chosen index has to be read against this list.
QStringList QHForeignFiles::alertButtons(const QList<File> &files)
{
    QStringList buttons;
    if (std::any_of(files.begin(), files.end(), [](const File &file) { return file.isImportable; }))
        buttons.append(QStringLiteral("Import Text Files"));
    buttons << QStringLiteral("Ignore All") << QStringLiteral("Remind Me Later");
    return buttons;
}

QSet<QString> QHForeignFiles::ignored()
{
    const QStringList stored = QHUserDefaults::standard().stringListForKey(ignoredKey).value_or(QStringList());
    return QSet<QString>(stored.begin(), stored.end());
}

void QHForeignFiles::saveIgnored(const QSet<QString> &paths)
{
    QStringList list(paths.begin(), paths.end());
    // A set has no fixed order; sorting makes equal sets store equal lists.
    list.sort();
    QHUserDefaults::standard().setStringList(ignoredKey, list);
}

void QHForeignFiles::ignore(const QList<File> &files)
{
    // Starts from the stored set, so earlier choices are kept.
    QSet<QString> paths = ignored();
    for (const File &file : files)
        paths.insert(file.relativePath);
    saveIgnored(paths);
}
