/*
 * Derives the names of a drawing's files from one another by swapping the extension on a shared
 * stem. What is present comes from the caller's test or list of names. For a rename or a deletion
 * only the names are worked out here; moving and removing the files is left to the caller.
 */
#include "QHDrawingAttachment.h"

#include "QHAttachmentTypes.h"

#include <QUuid>

namespace QHDrawingAttachment {

namespace {

// The name without its extension and dot, by the same rule as QHAttachmentTypes::extensionOf.
QString stemOf(const QString &name)
{
    // The extra 1 is the dot: "sketch.png" has 10 characters, less 3 and 1 leaves "sketch".
    // Without an extension the whole name is the stem.
    const QString extension = QHAttachmentTypes::extensionOf(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

} // namespace

bool isSidecar(const QString &name)
{
    const QString extension = QHAttachmentTypes::extensionOf(name);
    return inkExtensions.contains(extension) && !stemOf(name).isEmpty();
}

QString renderedName(const QString &sidecar)
{
    return stemOf(sidecar) + u'.' + renderedExtension;
}

QString sidecarName(const QString &rendered)
{
    return stemOf(rendered) + u'.' + sidecarExtension;
}

QString paperKitName(const QString &rendered)
{
    return stemOf(rendered) + u'.' + paperKitExtension;
}

QString inkName(const QString &rendered, Ink ink)
{
    return ink == Ink::paperKit ? paperKitName(rendered) : sidecarName(rendered);
}

QStringList sidecarNames(const QString &rendered)
{
    return { sidecarName(rendered), paperKitName(rendered) };
}

bool canHaveSidecar(const QString &name)
{
    // The extension arrives lower-cased, so "Sketch.PNG" qualifies too.
    return QHAttachmentTypes::extensionOf(name) == renderedExtension;
}

QString effectiveName(const QString &name)
{
    return isSidecar(name) ? renderedName(name) : name;
}

QString generatedStem()
{
    // The first group of a UUID's text is eight digits long, so the cut falls just before its
    // first hyphen.
    return generatedNamePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toLower();
}

// Judges the stem and accepts any extension. "drawing-1a2b3c4d.png" passes with a stem of 16
// characters; "drawing-1a2b3c4d-2.png" has 18 and fails. Upper-case digits pass, though
// generatedStem() writes lower-case ones.
bool hasGeneratedName(const QString &name)
{
    const QString stem = stemOf(name);
    if (!stem.startsWith(generatedNamePrefix) || stem.size() != generatedNamePrefix.size() + 8)
        return false;
    for (const QChar c : QStringView(stem).mid(generatedNamePrefix.size())) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return false;
    }
    return true;
}

std::optional<Ink> liveInk(const QString &rendered, const NameTest &isHere)
{
    if (!canHaveSidecar(rendered))
        return std::nullopt;
    if (isHere(paperKitName(rendered)))
        return Ink::paperKit;
    if (isHere(sidecarName(rendered)))
        return Ink::pencilKit;
    return std::nullopt;
}

std::optional<QPair<QString, Ink>> liveInkFile(const QString &picture, const NameTest &isHere)
{
    // Without a slash this is -1, which makes the folder empty and the name the whole text, so a
    // bare name works as well.
    const qsizetype slash = picture.lastIndexOf(u'/');
    const QString folder = picture.left(slash + 1);
    const QString name = picture.mid(slash + 1);
    const auto ink = liveInk(name, [&](const QString &candidate) { return isHere(folder + candidate); });
    if (!ink)
        return std::nullopt;
    return QPair<QString, Ink>(folder + inkName(name, *ink), *ink);
}

QSet<QString> hiddenSidecars(const QStringList &names)
{
    const QSet<QString> all(names.begin(), names.end());
    QSet<QString> hidden;
    for (const QString &name : names) {
        if (isSidecar(name) && all.contains(stemOf(name) + QStringLiteral(".png")))
            hidden.insert(name);
    }
    return hidden;
}

QMap<QString, int> propagatingSidecarCounts(const QMap<QString, int> &counts, const QStringList &names)
{
    QMap<QString, int> result = counts;
    for (const QString &name : names) {
        // Replaces any count the sidecar had of its own. The picture's count is read from the
        // input, not from the result, so the order of the names does not matter.
        if (isSidecar(name))
            result.insert(name, counts.value(stemOf(name) + QStringLiteral(".png"), 0));
    }
    return result;
}

std::optional<QList<Move>> sidecarMoves(const QString &oldName, const QString &newName, const NameTest &exists)
{
    if (!canHaveSidecar(oldName))
        return QList<Move> {};
    QStringList present;
    for (const QString &sidecar : sidecarNames(oldName)) {
        if (exists(sidecar))
            present.append(sidecar);
    }
    // Tested before the new name, so a PNG without sidecars may be renamed to any extension.
    if (present.isEmpty())
        return QList<Move> {};
    if (!canHaveSidecar(newName))
        return std::nullopt;
    QList<Move> moves;
    const QString newStem = stemOf(newName);
    for (const QString &sidecar : present) {
        // Each sidecar keeps its own extension: renaming "a.png" to "b.png" moves "a.drawing" to
        // "b.drawing".
        const QString target = newStem + u'.' + QHAttachmentTypes::extensionOf(sidecar);
        // One taken target refuses the whole rename. As nothing has been moved yet, there is
        // nothing to undo.
        if (exists(target))
            return std::nullopt;
        moves.append({ sidecar, target });
    }
    return moves;
}

// The given name comes first, and the others are listed without checking that they exist:
// "a.drawing" gives "a.drawing", "a.png" and "a.paperkit". A caller must expect names with no file
// behind them.
QStringList pairedNames(const QString &deleting)
{
    if (isSidecar(deleting)) {
        const QString picture = renderedName(deleting);
        QStringList names { deleting, picture };
        for (const QString &other : sidecarNames(picture)) {
            if (other != deleting)
                names.append(other);
        }
        return names;
    }
    if (canHaveSidecar(deleting))
        return QStringList { deleting } + sidecarNames(deleting);
    return { deleting };
}

} // namespace QHDrawingAttachment
