#pragma once
// The icons the collection records for its tags, as the index reads them when it makes a tag row.
// The collection's icon store registers itself here; until one does, no tag has an icon.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

// Posted without an object when the tag icons may have changed.
inline const QString qhTagIconsChanged = QStringLiteral("com.quillhive.tagIconsChanged");

struct QHTagIconEntry {
    std::optional<QString> symbolName;
    std::optional<QString> tintColorName;

    friend bool operator==(const QHTagIconEntry &, const QHTagIconEntry &) = default;
};

class QHTagIconSource {
public:
    virtual ~QHTagIconSource() = default;
    // Tag text (without "#", exactly as written) to its icon.
    virtual QHash<QString, QHTagIconEntry> loadAll() = 0;
    // Forgets what was loaded, so that the next loadAll() reads the icons file again.
    virtual void invalidateCache() { }
    // Records the tag's icon; with neither name the tag has none. A source that knows no icons
    // keeps nothing.
    virtual void set(const QString &tagText, const std::optional<QString> &symbolName,
        const std::optional<QString> &tintColorName)
    {
        Q_UNUSED(tagText);
        Q_UNUSED(symbolName);
        Q_UNUSED(tintColorName);
    }

    // Moves the icon of a tag to a new text; renamePrefix also those of the tags below it.
    virtual void rename(const QString &from, const QString &to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
    }
    virtual void renamePrefix(const QString &from, const QString &to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
    }

    // The registered source; one that knows no icons when none is registered.
    static std::shared_ptr<QHTagIconSource> registered();
    static void setRegistered(std::shared_ptr<QHTagIconSource> source);
};
