/*
 * Builds one view item per scanned outline row. It first prepares two lookups, from row attribute
 * to property name and from root folder to path prefix, then walks the entries once and fills each
 * item from them. Paths and roots go through the same standardising step, which the prefix
 * comparison for the outline's label relies on.
 */
#include "QHBikeItemAdapter.h"

#include "QHCore/Bike/QHBikeAttributeName.h"
#include "QHCore/Bike/QHBikePropertyBridge.h"

#include <QHash>

#include <algorithm>

namespace QHBikeItemAdapter {

namespace {

// The path without the extension of its last component.
QString withoutExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must lie beyond the first character of the file name, so "/o/.plan" stays whole
    // while "/o/plan.bike" becomes "/o/plan".
    return dot > slash + 1 ? path.left(dot) : path;
}

// Strips the first matching prefix and joins the rest: with "/o/", the path "/o/work/plan.bike"
// gives "work / plan". A path under none of the roots falls back to its file name without
// extension.
QString outlineLabel(const QString &path, const QStringList &prefixes)
{
    const QString bare = withoutExtension(path);
    for (const QString &prefix : prefixes) {
        if (!bare.startsWith(prefix))
            continue;
        const QStringList pieces = bare.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            return pieces.join(QStringLiteral(" / "));
        break;
    }
    return withoutExtension(path.section(QLatin1Char('/'), -1));
}

std::optional<QString> nonEmpty(const QMap<QString, QString> &attributes, const QString &name)
{
    const auto found = attributes.constFind(name);
    if (found == attributes.cend() || found->isEmpty())
        return std::nullopt;
    return *found;
}

} // namespace

QList<QHItem> items(
    const QList<QHBikeTaskEntry> &entries, const QList<QHPropertyDefinition> &definitions, const QStringList &roots)
{
    QHash<QString, QString> propertyOfAttribute;
    for (const QHPropertyDefinition &definition : definitions) {
        // Definitions without an attribute name are passed over; if two share one attribute, the
        // later definition wins.
        if (const std::optional<QString> attribute = QHBikePropertyBridge::attributeName(definition.name))
            propertyOfAttribute.insert(*attribute, definition.name);
    }
    QStringList prefixes;
    for (const QString &root : roots) {
        QString prefix = QHBikeTaskScanner::standardisedPath(root);
        // The closing slash keeps the root "/o/work" from matching "/o/workshop/plan.bike".
        if (!prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('/');
        prefixes.append(prefix);
    }
    // Longest first, so the innermost of nested roots gives the label: with "/o/" and "/o/work/",
    // "/o/work/plan.bike" is labelled "plan".
    std::stable_sort(
        prefixes.begin(), prefixes.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });

    QList<QHItem> items;
    items.reserve(entries.size());
    for (const QHBikeTaskEntry &entry : entries) {
        const QString path = QHBikeTaskScanner::standardisedPath(entry.fileURL);
        QHItem &item = items.emplace_back();
        // The row's own id is preferred because a line index shifts when rows are added above it.
        item.id = entry.bikeRowID ? QStringLiteral("bike:") + path + u'#' + *entry.bikeRowID
                                  : QStringLiteral("line:") + path + u'#' + QString::number(entry.lineIndex);
        item.text = entry.text;
        item.status = entry.status;
        item.isTask = entry.isTask;
        item.due = entry.due();
        item.priority = entry.priority();
        item.estimate = entry.estimate();
        item.flagged = entry.flagged();
        // An empty attribute counts as missing, which lets the legacy date fill in.
        item.doneDate = nonEmpty(entry.attributes, QHBikeAttributeName::quillHiveDone);
        if (!item.doneDate && entry.legacyDoneDate && !entry.legacyDoneDate->isEmpty())
            item.doneDate = entry.legacyDoneDate;
        for (auto it = entry.attributes.cbegin(); it != entry.attributes.cend(); ++it) {
            const auto property = propertyOfAttribute.constFind(it.key());
            // Empty values do not become properties, though the item's raw attributes below still
            // hold them.
            if (!it.value().isEmpty() && property != propertyOfAttribute.cend())
                item.properties.insert(*property, it.value());
        }
        item.attributes = entry.attributes;
        item.source = QHItem::Source::bikeRow(entry.fileURL, entry.bikeRowID);
        for (const QString &ancestor : entry.ancestorPath)
            item.context.append(QHBikeTaskScanner::flatteningInlineMarkup(ancestor));
        item.outlineLabel = outlineLabel(path, prefixes);
        item.lineIndex = entry.lineIndex;
    }
    return items;
}

} // namespace QHBikeItemAdapter
