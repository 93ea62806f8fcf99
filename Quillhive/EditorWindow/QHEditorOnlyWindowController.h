#pragma once
// A note of the collection, or an outside Markdown file or outline, in a window of its own: an
// editor, an inspector pane beside it (hidden at first) and a toolbar with the title, Back,
// Forward, Preview, Search and Inspector. Links followed in the window replace its note in place
// and are kept in a history of its own with each entry's caret and scroll place. A class-wide
// registry keeps one note or outside file from showing in two such windows; the window's content
// size is remembered for the next one. Main thread only.

#include "QHCore/NoteFiles/NotePresentation.h"
#include "Quillhive/Documents/QHBaseDocument.h"
#include "Quillhive/Documents/QHWindowController.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUuid>

#include <optional>

class QAction;
class QHDocument;
class QHError;
class QHEditorViewController;
class QHInspectorViewController;
class QHNoteRenamePopover;
class QHPopover;
class QHToolbarModel;
class QMainWindow;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;

namespace QHEditorOnlyToolbarItems {
inline const QString toolbar = QStringLiteral("QHEditorOnlyToolbar");
inline const QString title = QStringLiteral("qhEOTitle");
inline const QString back = QStringLiteral("qhEOBack");
inline const QString forward = QStringLiteral("qhEOForward");
inline const QString preview = QStringLiteral("qhEOPreview");
inline const QString search = QStringLiteral("qhEOSearch");
inline const QString inspector = QStringLiteral("qhEOInspector");
const QStringList &defaultList();
const QStringList &allowedList();
} // namespace QHEditorOnlyToolbarItems

class QHEditorOnlyWindowController : public QHWindowController {
    Q_OBJECT

public:
    // What a window shows: a note by its id, or an outside file by its standardized path.
    struct WindowKey {
        enum class Kind { note, external };
        Kind kind = Kind::note;
        QUuid noteID;
        QString path;

        static WindowKey note(const QUuid &id) { return { Kind::note, id, {} }; }
        static WindowKey external(const QString &path) { return { Kind::external, {}, path }; }
        friend bool operator==(const WindowKey &, const WindowKey &) = default;
    };

    // One step of the window's history: a note with the file it had then, or an outside file; and
    // the caret and scroll place the window left it at.
    struct NavigationEntry {
        struct Target {
            WindowKey::Kind kind = WindowKey::Kind::note;
            QUuid noteID;
            QString fileURL;

            static Target note(const QUuid &id, const QString &fileURL)
            {
                return { WindowKey::Kind::note, id, fileURL };
            }
            static Target external(const QString &path) { return { WindowKey::Kind::external, {}, path }; }
            friend bool operator==(const Target &, const Target &) = default;
        };
        Target target;
        std::optional<QHEditorPosition> position;
    };

    static inline const QString lastContentSizeKey = QStringLiteral("QHEditorOnlyWindowLastContentSize3");
    static constexpr QSize defaultContentSize { 1000, 700 };
    static constexpr int initialInspectorWidth = 260;
    static constexpr int minimumEditorWidth = 300;
    static constexpr int minimumInspectorWidth = 200;

    ~QHEditorOnlyWindowController() override;

    // ---- Opening ----
    // Brings the note's window to the front, or shows the note in a new one. Nothing when the
    // note's document cannot be made.
    static void open(const QUuid &noteID, const QString &fileURL);
    // Shows an outside file in a window of its own; refuses a file inside a collection.
    static void openExternal(const QString &path);
    // The window of an outside document the document controller opened; path is standardized.
    static QHEditorOnlyWindowController *openWindow(QHDocument &document, const QString &path);
    static void closeWindows(const QSet<QUuid> &noteIDs);
    // Every open window under the key it shows now.
    static const QHash<WindowKey, QHEditorOnlyWindowController *> &openWindows();
    static QHEditorOnlyWindowController *windowFor(const WindowKey &key);

    // The stored content size when it is usable (wider than 200, higher than 150).
    static std::optional<QSize> storedContentSize();
    // "{w, h}" and back; an unreadable text gives an empty size.
    static QString sizeText(const QSize &size);
    static QSize sizeFromText(const QString &text);

    QMainWindow *mainWindow() const;
    WindowKey key() const { return m_key; }
    QHDocument *shownDocument() const;
    QHEditorViewController *editorVC() const;
    QHInspectorViewController *inspectorVC() const;
    QSplitter *splitView() const;

    // ---- Toolbar and inspector ----
    QToolBar *toolbar() const { return m_toolbar; }
    QHToolbarModel *toolbarModel() const { return m_toolbarModel; }
    QAction *toolbarItem(const QString &identifier) const { return m_items.value(identifier); }
    QPushButton *titleButton();
    QToolButton *inspectorToggleButton() const;
    QToolButton *searchToolbarButton() const;
    QHPopover *searchPopover() const;
    QHNoteRenamePopover *renamePopover() const { return m_renamePopover; }
    bool inspectorVisible() const { return m_inspectorVisible; }
    int lastInspectorWidth() const { return m_lastInspectorWidth; }
    bool openedAtDefaultSize() const { return m_openedAtDefaultSize; }

    void hideInspector(bool animated);
    void showInspector(bool animated);
    void toggleInspector();
    void titleClicked();
    void renameNote();
    void showNoteSearch();
    void toggleSearchPopover(QWidget *button);
    // Whether the action's menu or toolbar item is enabled (Back, Forward, Rename; all others are).
    bool validate(const QString &action) const;
    bool isRenamable() const;
    void updateTitle();
    // Once, at the first activation with a status bar: the width that shows the whole bar.
    void applyToolbarSizing();

    // ---- History and switching ----
    using Target = NavigationEntry::Target;
    const QList<NavigationEntry> &navigationStack() const { return m_navigationStack; }
    int navigationIndex() const { return m_navigationIndex; }
    const QSet<QString> &titlesBeingCreated() const { return m_titlesBeingCreated; }
    void recordNavigation(const Target &target);
    void saveCurrentPosition();
    void navigateBack();
    void navigateForward();
    void showNote(const QUuid &id, const QString &fileURL, const NotePresentation &presentation, bool editMode);
    void showExternal(const QString &path, const NotePresentation &presentation);
    void attach(QHDocument *document, const WindowKey &key, const Target &target, const NotePresentation &presentation,
        bool editMode);
    // The note of the title, made when the collection has none. Runs on a later turn.
    void createAndOpenNote(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit QHEditorOnlyWindowController(const WindowKey &key);
    static QHEditorOnlyWindowController *make(const WindowKey &key);
    static QHDocument *noteDocument(const QUuid &noteID, const QString &fileURL);
    static void refuseCollectionFile(const QString &path);
    static void showOpenError(const QHError &error);
    static void bringToFront(QWidget *window);
    void goToEntry(int index);
    void buildWindow();
    void buildToolbar();
    QAction *makeItem(const QString &identifier);
    void updateInspectorButton();
    void validateToolbarItems();
    void applyTheme();
    void placeWindow();
    void storeContentSize();
    void connectInspector(QHDocument &document);
    void registerUnder(const WindowKey &key);
    void windowWillClose();
    void leaveDocument(QHDocument *document);
    void observeNotifications();
    void observeRequests();
    void noteEvent(const QString &name, const QUuid &noteID);
    bool isKeyWindow() const;

    WindowKey m_key;
    QPointer<QHEditorViewController> m_editor;
    QPointer<QHInspectorViewController> m_inspector;
    QPointer<QSplitter> m_splitView;
    bool m_inspectorVisible = false;
    int m_lastInspectorWidth = initialInspectorWidth;
    QList<NavigationEntry> m_navigationStack;
    int m_navigationIndex = -1;
    bool m_isNavigating = false;
    QSet<QString> m_titlesBeingCreated;
    QToolBar *m_toolbar = nullptr;
    QHToolbarModel *m_toolbarModel = nullptr;
    QHash<QString, QAction *> m_items;
    QPointer<QToolButton> m_inspectorButton;
    QPointer<QToolButton> m_searchButton;
    QPointer<QHPopover> m_searchPopover;
    QHNoteRenamePopover *m_renamePopover = nullptr;
    QPointer<QPushButton> m_titleButton;
    QString m_fullTitle;
    bool m_openedAtDefaultSize = false;
    int m_intendedContentWidth = 0;
    bool m_didApplyToolbarSizing = false;
    bool m_closed = false;
    QTimer *m_resizeEnd = nullptr;
};

size_t qHash(const QHEditorOnlyWindowController::WindowKey &key, size_t seed = 0);
