#pragma once
// The tag icons of the active collection, kept in ".config/tag-icons.json" of its folder: one
// object whose members map a tag text to its symbol and tint names. The store caches the map,
// announces every change with "com.quillhive.tagIconsChanged" and is the icon source the index
// reads when it makes tag rows. Used from the main thread and from background work; a lock
// serialises them.

#include "QHCore/Properties/QHTagIconSource.h"

#include <QSet>

#include <mutex>

class QHTagIconStore final : public QHTagIconSource {
public:
    static QHTagIconStore &shared();
    // The shared store as the registered icon source (the application registers it at launch).
    static std::shared_ptr<QHTagIconStore> sharedPointer();

    // ".config/tag-icons.json" of the active collection.
    static QString fileURL();

    void invalidateCache() override;
    QHash<QString, QHTagIconEntry> loadAll() override;
    std::optional<QHTagIconEntry> entry(const QString &tagText);
    // Both names absent removes the tag's icon; an unchanged entry writes and posts nothing.
    void set(const QString &tagText, const std::optional<QString> &symbolName,
        const std::optional<QString> &tintColorName) override;
    void remove(const QString &tagText) { set(tagText, std::nullopt, std::nullopt); }
    void rename(const QString &from, const QString &to) override;
    // Moves the icons of the tag and of every tag below it ("from/…" to "to/…").
    void renamePrefix(const QString &from, const QString &to) override;
    // Drops the icons of tags not in the set; saves without announcing.
    void pruneOrphans(const QSet<QString> &liveTagTexts);

    // The file's text for a map: pretty-printed, keys sorted, "/" written as "\/".
    static QByteArray encode(const QHash<QString, QHTagIconEntry> &icons);
    // None when the bytes are not an object of entry objects.
    static std::optional<QHash<QString, QHTagIconEntry>> decode(const QByteArray &bytes);

private:
    QHTagIconStore() = default;
    QHash<QString, QHTagIconEntry> &loadedLocked();
    // Stores the changed map, saves it and, when asked, posts the change.
    void commitLocked(QHash<QString, QHTagIconEntry> map, bool announce, std::unique_lock<std::mutex> &lock);

    std::mutex m_lock;
    std::optional<QHash<QString, QHTagIconEntry>> m_cache;
    // The file exists but could not be read or decoded: it is never overwritten from memory.
    bool m_fileUnreadable = false;
};
