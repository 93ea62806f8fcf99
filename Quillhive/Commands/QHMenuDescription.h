#pragma once
// A menu described as data, from which every window's menu bar is built: items with their titles,
// actions, shortcuts, tags and represented objects, separators, section headers, rows that are
// widgets, and submenus. The application's own menu bar is QHMainMenu::description().

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariant>

struct QHMenuEntry {
    enum class Kind { item, separator, header, view, submenu };
    Kind kind = Kind::item;
    QString title;
    // Empty: the item has no action (a submenu's item, a header, a fixed disabled item).
    QString action;
    // Alternate chords of one command are one item with several shortcuts; the first is the main one.
    QList<QKeySequence> shortcuts;
    // The desktop's chords of a standard command, ahead of the shortcuts above.
    QKeySequence::StandardKey standardKey = QKeySequence::UnknownKey;
    int tag = 0;
    QVariant representedObject;
    // The item goes to the application delegate only.
    bool applicationTarget = false;
    bool autoRepeat = true;
    // An item without action that is never enabled.
    bool disabled = false;
    // A name by which the built item or submenu is found again ("moveToDocuments", "bikeSection").
    QString id;
    QList<QHMenuEntry> children;

    static QHMenuEntry item(const QString &title, const QString &action, QList<QKeySequence> shortcuts = {})
    {
        QHMenuEntry entry;
        entry.title = title;
        entry.action = action;
        entry.shortcuts = std::move(shortcuts);
        return entry;
    }
    static QHMenuEntry standardItem(const QString &title, const QString &action, QKeySequence::StandardKey key,
        QList<QKeySequence> alsoShortcuts = {})
    {
        QHMenuEntry entry = item(title, action, std::move(alsoShortcuts));
        entry.standardKey = key;
        return entry;
    }
    static QHMenuEntry separator()
    {
        QHMenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
    static QHMenuEntry submenu(const QString &title, QList<QHMenuEntry> children, const QString &id = {})
    {
        QHMenuEntry entry;
        entry.kind = Kind::submenu;
        entry.title = title;
        entry.children = std::move(children);
        entry.id = id;
        return entry;
    }
    QHMenuEntry &withTag(int value)
    {
        tag = value;
        return *this;
    }
    QHMenuEntry &withObject(const QVariant &value)
    {
        representedObject = value;
        return *this;
    }
    QHMenuEntry &toApplication()
    {
        applicationTarget = true;
        return *this;
    }
    QHMenuEntry &withID(const QString &value)
    {
        id = value;
        return *this;
    }
    QHMenuEntry &withoutAutoRepeat()
    {
        autoRepeat = false;
        return *this;
    }
};
