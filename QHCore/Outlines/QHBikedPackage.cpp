/*
 * Works on Bike packages, folders that hold an outline's text, an info file and attached files.
 * One group of functions reads and writes the text, and another carries everything else from one
 * package to the next. The rest deals with attachments: packagingAttachments() finds references in
 * Markdown, has each resolved to a file, stores it through addAsset() and rewrites the reference,
 * while absoluteReferences() turns stored references back into full paths through assetPath(). No
 * state is held between calls; what is on disk decides names and reuse.
 */
#include "QHBikedPackage.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Bike/QHBikeContainer.h"
#include "QHCore/NoteFormat/QHFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString fileName(const QString &path)
{
    QString trimmed = path;
    // QFileInfo gives an empty name for a path ending in "/", which folder paths often do. The
    // size test leaves "/" itself alone.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}

bool isPackagePath(const QString &path)
{
    const auto container = QHBikeContainers::ofPath(path);
    return container && QHBikeContainers::isPackage(*container);
}

QString innerName(const QString &package)
{
    // The text file's name depends on the package's own suffix, compared in any letter case.
    return QFileInfo(fileName(package)).suffix().toLower() == u"htmld" ? QStringLiteral("text.html")
                                                                        : QHBikedPackage::textFilename;
}

fs::path nativePath(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void throwSystem(const std::error_code &error)
{
    throw QHSystemError(QStringLiteral("POSIX"), error.value(), QString::fromLocal8Bit(error.message()));
}

void makeDirectory(const QString &path)
{
    // mkpath() reports only success or failure, and succeeds when the folder is already there. The
    // cause is taken from errno, with EIO standing in when that is 0.
    if (!QDir().mkpath(path))
        throw QHSystemError::fromErrno(errno ? errno : EIO);
}

// Folders 0755, files 0644, links left as they are: nothing copied into a package may run.
void setPackagePermissions(const fs::path &path)
{
    std::error_code error;
    // Looks at a link itself rather than its target; otherwise the change would reach files
    // outside the package.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error)
        return;
    if (fs::is_directory(status)) {
        // Set before listing, so that a folder copied without read permission for its owner can
        // still be walked.
        fs::permissions(path, fs::perms(0755), fs::perm_options::replace, error);
        for (const auto &entry : fs::directory_iterator(path, error))
            setPackagePermissions(entry.path());
    } else if (fs::is_regular_file(status)) {
        fs::permissions(path, fs::perms(0644), fs::perm_options::replace, error);
    }
}

// Decodes "a%20b.png" to "a b.png". Text with a stray "%", as in "100%", or whose bytes are not
// UTF-8 once decoded, as with "%FF", comes back unchanged, so a literal file name still works.
QString percentDecoded(const QString &text)
{
    // A stray "%" not followed by two hex digits leaves the text as it was.
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (!text.contains(u'%') || text.contains(badEscape))
        return text;
    const QByteArray decoded = QByteArray::fromPercentEncoding(text.toUtf8());
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = decoder.decode(decoded);
    return decoder.hasError() ? text : result;
}

// The canonical form of a path whose last component may not exist yet; empty when even its
// folder does not.
QString canonical(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + u'/' + info.fileName();
}

// Compares sizes first, so files of different length are not read. A file that cannot be opened
// counts as different, which makes addAsset() go on to another name.
bool sameContents(const QString &a, const QString &b)
{
    const QFileInfo left(a);
    const QFileInfo right(b);
    if (!left.isFile() || !right.isFile() || left.size() != right.size())
        return false;
    QFile one(a);
    QFile two(b);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly))
        return false;
    return one.readAll() == two.readAll();
}

} // namespace

QString QHBikedPackage::PackageError::errorDescription() const
{
    switch (m_kind) {
    case Kind::notAPackage:
        return u'"' + m_name + QStringLiteral("\" is not a Bike package.");
    case Kind::missingText:
        return u'"' + m_name + QStringLiteral("\" has no ") + innerName(m_name) + QStringLiteral(" inside it.");
    case Kind::tooLarge:
        // Whole decimal megabytes, rounded down: 2500000 bytes show as 2 MB.
        return QStringLiteral("File too large (%1 MB, max %2 MB).").arg(m_size / 1000000).arg(m_max / 1000000);
    case Kind::notAFile:
        return u'"' + m_name + QStringLiteral("\" is not a file and cannot be attached.");
    }
    return {};
}

QString QHBikedPackage::assetsPath(const QString &package)
{
    return QDir(package).filePath(assetsDirectory);
}

QString QHBikedPackage::textPath(const QString &package)
{
    return QDir(package).filePath(innerName(package));
}

QString QHBikedPackage::infoPath(const QString &package)
{
    return QDir(package).filePath(infoFilename);
}

QByteArray QHBikedPackage::defaultInfoJSON()
{
    return QByteArrayLiteral("{\n  \"creatorIdentifier\" : \"com.hogbaysoftware.Bike\",\n"
                             "  \"type\" : \"com.hogbaysoftware.bike.xml\",\n  \"version\" : 2\n}");
}

QByteArray QHBikedPackage::readText(const QString &package)
{
    // The two checks give a wrong path and a package without text their own errors; any other
    // failure to open is reported as EIO with Qt's message.
    if (!isPackagePath(package))
        throw PackageError::notAPackage(fileName(package));
    const QString text = textPath(package);
    if (!QFileInfo::exists(text))
        throw PackageError::missingText(fileName(package));
    QFile file(text);
    if (!file.open(QIODevice::ReadOnly))
        throw QHSystemError(QStringLiteral("POSIX"), EIO, file.errorString());
    return file.readAll();
}

void QHBikedPackage::writeText(const QByteArray &data, const QString &package)
{
    if (!isPackagePath(package))
        throw PackageError::notAPackage(fileName(package));
    // Creates the package folder on the first write; an existing one is kept with its contents.
    makeDirectory(package);
    QHFileWrite::atomically(data, textPath(package));
    const QString info = infoPath(package);
    // An existing info file is left as it is. The link test is needed because exists() is false
    // for a link whose target is gone, and such a link counts as present here.
    if (!QFileInfo::exists(info) && !QFileInfo(info).isSymLink())
        QHFileWrite::atomically(defaultInfoJSON(), info);
}

// Takes a package or a single file alike. Unlike readText() it does not throw: whatever is no
// readable regular file gives none.
std::optional<QByteArray> QHBikedPackage::documentData(const QString &path)
{
    const QString file = isPackagePath(path) ? textPath(path) : path;
    QFile handle(file);
    if (!QFileInfo(file).isFile() || !handle.open(QIODevice::ReadOnly))
        return std::nullopt;
    return handle.readAll();
}

// Copies a package's entries into another one, except the name that holds the destination's text,
// so this cannot overwrite text already written there. Does nothing when either path is no package
// or the source is missing. Entries found only in the destination stay.
void QHBikedPackage::carryForward(const QString &fromPackage, const QString &toPackage)
{
    if (!isPackagePath(fromPackage) || !isPackagePath(toPackage) || !QFileInfo::exists(fromPackage))
        return;
    makeDirectory(toPackage);
    const QString skipped = innerName(toPackage);
    std::error_code error;
    const fs::path destination = nativePath(toPackage);
    for (const auto &entry : fs::directory_iterator(nativePath(fromPackage), error)) {
        const QString name = QFile::decodeName(entry.path().filename().c_str());
        if (name == skipped)
            continue;
        const fs::path target = destination / entry.path().filename();
        std::error_code ignored;
        // Removed first because copying onto an existing file would fail and an existing folder
        // would be merged with the old one instead of replaced.
        fs::remove_all(target, ignored);
        std::error_code copyError;
        fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, copyError);
        // Stops at the first entry that fails; those copied before it remain in the destination.
        if (copyError)
            throwSystem(copyError);
        setPackagePermissions(target);
    }
}

QStringList QHBikedPackage::assetPaths(const QString &package)
{
    const QDir assets(assetsPath(package));
    QStringList names = assets.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Names starting with a dot are not listed; assetFilename() sees to it that stored attachments
    // do not get such a name.
    names.removeIf([](const QString &name) { return name.startsWith(u'.'); });
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString &name : names)
        paths.append(assets.filePath(name));
    return paths;
}

std::optional<QString> QHBikedPackage::assetPath(const QString &reference, const QString &package)
{
    // The fragment is cut before decoding, so an encoded "#" stays part of the name: "a%23b.png#x"
    // becomes "a#b.png".
    QString ref = reference.section(u'#', 0, 0);
    ref = percentDecoded(ref);
    if (ref.isEmpty() || ref.startsWith(u'/'))
        return std::nullopt;
    const QString candidate = QDir::cleanPath(package + u'/' + ref);
    // Compared on canonical paths, so that a link inside "assets" cannot lead out of it.
    const QString assets = QFileInfo(assetsPath(package)).canonicalFilePath();
    const QString resolved = canonical(candidate);
    // The added "/" keeps out a sibling folder whose name merely begins the same way, such as
    // "assets-old". The result need not exist as a file, so callers have to check that.
    if (assets.isEmpty() || resolved.isEmpty() || !resolved.startsWith(assets + u'/'))
        return std::nullopt;
    return candidate;
}

// Makes a name that can stand unquoted in a Markdown link, where a space or ")" would end the
// target: "My Photo (1).PNG" becomes "my-photo--1-.png". A name that is only an extension, ".png",
// becomes "attachment.png".
QString QHBikedPackage::assetFilename(const QString &name)
{
    QString result = QFileInfo(name).fileName().toLower();
    for (QChar &c : result)
        if (c.isSpace() || c == u'(' || c == u')')
            c = u'-';
    if (result.isEmpty())
        return QStringLiteral("attachment");
    if (result.startsWith(u'.'))
        return QStringLiteral("attachment") + result;
    return result;
}

// Copies a file into the package and returns its reference relative to the package. A file with
// the same bytes under a candidate name is reused, so adding one file twice stores it once.
QString QHBikedPackage::addAsset(const QString &file, const QString &package, std::optional<qint64> maxSize)
{
    if (!isPackagePath(package))
        throw PackageError::notAPackage(fileName(package));
    std::error_code error;
    // A pipe or a device would block or never end the read: only regular files are attached.
    const fs::file_status status = fs::status(nativePath(file), error);
    // A missing file is let through here and reported below as ENOENT.
    if (error && error != std::errc::no_such_file_or_directory)
        throwSystem(error);
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw PackageError::notAFile(fileName(file));
    if (!fs::exists(status))
        throw QHSystemError::fromErrno(ENOENT);
    const QFileInfo source(file);
    // A file of exactly the maximum size is accepted.
    if (maxSize && source.size() > *maxSize)
        throw PackageError::tooLarge(source.size(), *maxSize);
    const QString assets = assetsPath(package);
    if (!QFileInfo(assets).isDir())
        makeDirectory(assets);

    const QString base = assetFilename(source.fileName());
    const qsizetype dot = base.lastIndexOf(u'.');
    const QString stem = dot >= 0 ? base.left(dot) : base;
    const QString extension = dot >= 0 ? base.mid(dot + 1) : QString();
    // Tries "photo.png", "photo-2.png", "photo-3.png" until a name is free or holds the same
    // contents. The number goes before the last dot, so "a.tar.gz" gives "a.tar-2.gz".
    for (int n = 1;; ++n) {
        const QString candidate
            = n == 1 ? base : stem + u'-' + QString::number(n) + (dot >= 0 ? u'.' + extension : QString());
        const QString target = QDir(assets).filePath(candidate);
        const QFileInfo existing(target);
        // A link with a missing target also occupies its name, though exists() is false for it.
        if (!existing.exists() && !existing.isSymLink()) {
            if (!QFile::copy(file, target))
                throw QHSystemError(QStringLiteral("POSIX"), EIO,
                    QStringLiteral("Could not copy \u201c%1\u201d into the outline.").arg(source.fileName()));
            return assetsDirectory + u'/' + candidate;
        }
        if (sameContents(file, target))
            return assetsDirectory + u'/' + candidate;
    }
}

QString QHBikedPackage::addAsset(
    const QByteArray &data, const QString &name, const QString &package, std::optional<qint64> maxSize)
{
    if (maxSize && data.size() > *maxSize)
        throw PackageError::tooLarge(data.size(), *maxSize);
    // The bytes go through a temporary file so that the other overload can do the naming and
    // copying. A folder of its own lets that file bear the original name, from which the stored
    // one is derived.
    const QString staging = QDir(QDir::tempPath())
                                .filePath(QStringLiteral("qh-asset-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    makeDirectory(staging);
    QString leaf = QFileInfo(name).fileName();
    if (leaf.isEmpty() || leaf == u"." || leaf == u"..")
        leaf = QStringLiteral("attachment");
    const QString file = QDir(staging).filePath(leaf);
    // Set up before the file is written, so the folder also goes when something below throws. The
    // file object is declared later and is therefore closed first.
    const auto cleanUp = qScopeGuard([&] { QDir(staging).removeRecursively(); });
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        throw QHSystemError(QStringLiteral("POSIX"), EIO, out.errorString());
    // Flushes buffered bytes; addAsset() copies by path and would otherwise miss them.
    out.close();
    return addAsset(file, package, maxSize);
}

QString QHBikedPackage::markdownReference(const QString &asset, const QString &originalName)
{
    QString label = originalName;
    // A "]" would end the label early, and the pattern in packagingAttachments() would then not
    // find the reference. The asset path is written as given, so it must already be free of spaces
    // and parentheses.
    label.replace(u'[', u'(').replace(u']', u')');
    return QStringLiteral("![") + label + QStringLiteral("](") + asset + QStringLiteral(")");
}

QHBikedPackage::Packaged QHBikedPackage::packagingAttachments(const QString &markdown, const QString &package,
    const std::function<std::optional<QString>(const QString &)> &resolve)
{
    Packaged result { markdown, {}, {} };
    if (!markdown.contains(u"]("))
        return result;
    // Captures the optional "!", the label and the target. Web and "data:" targets are passed
    // over, and so is a link with a title, because ")" has to follow the target directly.
    static const QRegularExpression pattern(QStringLiteral(R"((!?)\[([^\]]*)\]\((?!https?://|data:)([^)\s]+)\))"));
    QString out;
    qsizetype last = 0;
    bool replaced = false;
    for (auto it = pattern.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The decoded target serves only to judge the extension; resolve() gets the target as the
        // Markdown writes it.
        const QString target = percentDecoded(m.captured(3).section(u'#', 0, 0));
        if (!QHAttachmentTypes::all().contains(QHAttachmentTypes::extensionOf(target)))
            continue;
        const std::optional<QString> file = resolve(m.captured(3));
        // "last" is not moved for a skipped reference, so its original text is copied along with
        // the next stretch.
        if (!file) {
            result.unresolved.append(m.captured(3));
            continue;
        }
        QString stored;
        try {
            stored = addAsset(*file, package, std::nullopt);
        } catch (const QHError &) {
            result.unresolved.append(m.captured(3));
            continue;
        }
        result.modes.insert(stored, QStringLiteral("actual"));
        out += QStringView(markdown).mid(last, m.capturedStart() - last);
        // Plain links come out as pictures too. In "see [a](x.pdf) end" the match runs from 4 to
        // 14: "see " is copied, the new reference follows, "last" becomes 14, and " end" is added
        // after the loop.
        out += QStringLiteral("![") + m.captured(2) + QStringLiteral("](") + stored + QStringLiteral(")");
        last = m.capturedEnd();
        replaced = true;
    }
    if (replaced) {
        out += QStringView(markdown).mid(last);
        result.text = out;
    }
    return result;
}

QString QHBikedPackage::absoluteReferences(const QString &markdown, const std::optional<QString> &package)
{
    if (!package || !markdown.contains(u"]("))
        return markdown;
    // Starts at "](", so the label and any "!" before it stay untouched. Targets beginning with
    // "/" are already absolute and are passed over.
    static const QRegularExpression pattern(QStringLiteral(R"(\]\((?!https?://|data:|/)([^)\s]+)\))"));
    QString out;
    qsizetype last = 0;
    bool replaced = false;
    for (auto it = pattern.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const std::optional<QString> asset = assetPath(m.captured(1), *package);
        // References that lead out of the assets folder or name no existing file stay as written.
        if (!asset || !QFileInfo(*asset).isFile())
            continue;
        out += QStringView(markdown).mid(last, m.capturedStart() - last);
        // The angle brackets let the full path contain spaces and parentheses, which a bare
        // Markdown target cannot.
        out += QStringLiteral("](<") + *asset + QStringLiteral(">)");
        last = m.capturedEnd();
        replaced = true;
    }
    if (!replaced)
        return markdown;
    out += QStringView(markdown).mid(last);
    return out;
}
