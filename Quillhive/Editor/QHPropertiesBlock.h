#pragma once
// The properties block: the rows of a note's typed properties shown above its first line, which
// the editor installs as its text view's top accessory. The block's rows, pickers and layout, and
// the collection's property schema that decides which rows a note has, are the application's:
// main() registers them here. Until it does, the editor installs no block and its properties
// command is disabled. The editor learns of the user's edits through the block's delegate and
// writes them into the note's front matter. Main thread only.

#include "QHCore/NoteFormat/QHFileFrontMatter.h"

#include <QMap>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QHPropertiesBlock;

// What the block tells its owner, in the order the user meets it.
class QHPropertiesBlockDelegate {
public:
    virtual ~QHPropertiesBlockDelegate() = default;
    // A row's value was edited.
    virtual void propertiesBlockDidSetValue(QHPropertiesBlock *block, const QString &value, const QString &key) = 0;
    virtual void propertiesBlockDidRemoveKey(QHPropertiesBlock *block, const QString &key) = 0;
    // A property was chosen in the add list, with the value it starts with (often empty).
    virtual void propertiesBlockDidAddKey(QHPropertiesBlock *block, const QString &key, const QString &value) = 0;
    virtual void propertiesBlockDidSetCollapsed(QHPropertiesBlock *block, bool collapsed) = 0;
    virtual void propertiesBlockDidChangeHeight(QHPropertiesBlock *block) = 0;
    // The add list's footer asks for the property manager.
    virtual void propertiesBlockWantsPropertyManager(QHPropertiesBlock *block) = 0;
    // A row's typing finished (after the block applied a model that waited meanwhile).
    virtual void propertiesBlockDidFinishEditing(QHPropertiesBlock *block) = 0;
    // The add list closed; chosen tells whether a property was picked.
    virtual void propertiesBlockDidCloseAddList(QHPropertiesBlock *block, bool chosen) = 0;
    // On the next turn of the event loop after a row's field or picker was left.
    virtual void propertiesBlockDidEndEditingKey(QHPropertiesBlock *block, const QString &key) = 0;
};

// What a note's block shows: its properties, those its front matter keeps as written, and whether
// the rows may be edited.
struct QHPropertiesBlockContent {
    QMap<QString, QString> userProperties;
    QMap<QString, QHFileFrontMatter::PreservedProperty> preserved;
    bool isLocked = false;
    // The note the content is of; a change for a note no longer shown is dropped.
    QUuid noteID {};
};

class QHPropertiesBlock : public QWidget {
public:
    using QWidget::QWidget;

    QHPropertiesBlockDelegate *delegate() const { return m_delegate; }
    void setDelegate(QHPropertiesBlockDelegate *delegate) { m_delegate = delegate; }

    // Shows the content; while a row is being typed the new content waits until typing ends.
    virtual void update(const QHPropertiesBlockContent &content, bool collapsed) = 0;
    // The content shown has at least one row.
    virtual bool hasRows() const = 0;
    virtual bool isCollapsed() const = 0;
    // Closes the picker, flips the collapsed state and tells the delegate, then its new height.
    virtual void toggleCollapsed() = 0;
    // Opens the list of properties to add.
    virtual void showAddList() = 0;
    virtual bool hasOpenPicker() const = 0;
    virtual void closePicker() = 0;
    // Restyles and rebuilds every row (the theme or the editor's settings changed).
    virtual void rebuild() = 0;
    // The note whose content the rows show; null when the block does not tell.
    virtual QUuid shownNoteID() const { return {}; }

    // The notes whose block the user collapsed, kept in the user defaults.
    static inline const QString foldedNotesKey = QStringLiteral("QHPropertiesBlockFoldedNotes");
    static bool isFolded(const QUuid &noteID);
    static void setFolded(bool folded, const QUuid &noteID);

    // Posted on the default notification center when the collection's property schema changed.
    static inline const QString schemaChangedNotification = QStringLiteral("com.quillhive.propertySchemaChanged");

    // The application's block and schema: a new block, and how many rows a note's content has
    // under the active collection's schema.
    struct Services {
        std::function<QHPropertiesBlock *()> makeBlock;
        std::function<qsizetype(const QHPropertiesBlockContent &)> rowCount;
    };
    static void setServices(Services services);
    static const Services &services();
    static bool isAvailable();

private:
    QHPropertiesBlockDelegate *m_delegate = nullptr;
};
