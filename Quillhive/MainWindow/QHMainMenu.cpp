/*
 * Builds a window's menu bar from a description made of plain entries and keeps its changing parts
 * up to date. description() returns the entries, with those registered through addEntries() merged
 * in; buildMenu() and addEntry() call each other to turn them into menus and actions, which the
 * command router connects to the window. Submenus with certain ids are filled by code instead of
 * by entries. The Bike section, the Experimental menu and the move item follow notifications,
 * settings and the active collection. Registered entries and the replaceable checks are shared by
 * all windows, and entries must be added before a window's menu is installed to appear in it.
 */
#include "QHMainMenu.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHCore/Rendering/QHPreviewTheme.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Commands/QHCommandRouter.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/DocList/QHDocListFilter.h"
#include "Quillhive/Editor/QHPartsOfSpeechController.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/Widgets/QHFillingMenuDelegate.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QWidgetAction>

// Name of the notification that makes each menu bar add or remove its Experimental menu. The
// handler reads the setting again, so post it after the setting has changed.
const QString QHMainMenu::experimentalFeaturesChanged = QStringLiteral("com.quillhive.experimentalFeaturesChanged");

namespace {

using Entry = QHMenuEntry;

// Dynamic property on the window that holds its QHMainMenu pointer; of() reads it back.
const char menuProperty[] = "qhMainMenu";
// Dynamic property with an entry's id. It is set on menus as well as actions, but itemWithID()
// looks at actions alone.
const char idProperty[] = "qhMenuID";
// The next two properties serve the dump: the name of the standard key, and the chords written in
// the entry itself.
const char standardKeyProperty[] = "qhStandardKey";
const char ownKeysProperty[] = "qhOwnKeys";

// Reads the chords as portable text, so "Ctrl+Shift+N" means the same in every language of the
// desktop. The strings must be Latin-1.
QList<QKeySequence> keys(std::initializer_list<const char *> chords)
{
    QList<QKeySequence> list;
    for (const char *chord : chords)
        list.append(QKeySequence(QString::fromLatin1(chord), QKeySequence::PortableText));
    return list;
}

// The name a standard command's chords are written under in the menu's dump, as they differ from
// desktop to desktop.
QString standardKeyName(QKeySequence::StandardKey key)
{
    static const QHash<int, QString> names {
        { QKeySequence::Quit, QStringLiteral("Quit") },
        { QKeySequence::Print, QStringLiteral("Print") },
        { QKeySequence::Undo, QStringLiteral("Undo") },
        { QKeySequence::Redo, QStringLiteral("Redo") },
        { QKeySequence::Cut, QStringLiteral("Cut") },
        { QKeySequence::Copy, QStringLiteral("Copy") },
        { QKeySequence::Paste, QStringLiteral("Paste") },
        { QKeySequence::SelectAll, QStringLiteral("SelectAll") },
        { QKeySequence::Find, QStringLiteral("Find") },
        { QKeySequence::Bold, QStringLiteral("Bold") },
        { QKeySequence::Italic, QStringLiteral("Italic") },
    };
    // A standard key that is not in the table is written as its enum number.
    return names.value(key, QString::number(key));
}

// Makes an item aimed at the application instead of the window; applyEntry() passes that mark on
// to the command router.
Entry applicationItem(const QString &title, const QString &action, QList<QKeySequence> shortcuts = {})
{
    return Entry::item(title, action, std::move(shortcuts)).toApplication();
}

// One registration made by addEntries(): the entries to place in the menu titled menuTitle, after
// the child whose action is afterAction, or at the end when that is empty or not found.
struct AddedEntries {
    QString menuTitle;
    QString afterAction;
    QList<QHMenuEntry> entries;
};

QList<AddedEntries> &addedEntries()
{
    // Built on first use, so a registration made while another file's static objects are being set
    // up finds the list ready.
    static QList<AddedEntries> list;
    return list;
}

QHMainMenu::ExportMenuFiller &exportMenuFiller()
{
    // Empty until setExportMenuFiller() is called; fillExportNoteMenu() tests for that before
    // calling it.
    static QHMainMenu::ExportMenuFiller filler;
    return filler;
}

// Decides whether the Bike section is shown. The built-in check asks the collection store anew on
// each call and answers false when no collection is active.
std::function<bool()> &defaultCollectionCheck()
{
    static std::function<bool()> check = [] {
        const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
        return active && active->isDefault;
    };
    return check;
}

// Differs from the check above in one case: with a synced default collection active, the Bike
// section is shown but the move item is hidden.
std::function<bool()> &defaultCollectionLocalCheck()
{
    // The default collection lives in the visible Documents folder: the move item shows while it
    // is active and not synced.
    static std::function<bool()> check = [] {
        const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
        return active && active->isDefault && !active->isCloudSynced;
    };
    return check;
}

// Quit names both the standard key and Ctrl+Q, so it has a chord even where the platform binds
// none to it. Where both give Ctrl+Q, applyEntry() keeps one.
QList<Entry> applicationMenu()
{
    return {
        applicationItem(QStringLiteral("About Quillhive"), QStringLiteral("showAboutPanel:")),
        applicationItem(QStringLiteral("Check for Updates…"), QStringLiteral("checkForUpdates:")),
        Entry::separator(),
        applicationItem(QStringLiteral("Settings…"), QStringLiteral("showPreferences:"), keys({ "Ctrl+," })),
        Entry::separator(),
        applicationItem(QStringLiteral("Install Command Line Tool…"), QStringLiteral("installCLI:")),
        Entry::separator(),
        Entry::standardItem(
            QStringLiteral("Quit Quillhive"), QStringLiteral("terminate:"), QKeySequence::Quit, keys({ "Ctrl+Q" }))
            .toApplication(),
    };
}

// Two ids matter here. "moveToDocuments" is how refreshMoveToDocumentsItem() finds its item, and
// "exportNote" tells buildMenu() to attach the code that fills this otherwise empty submenu.
QList<Entry> fileMenu()
{
    return {
        Entry::item(
            QStringLiteral("Open Collection…"), QStringLiteral("openCollectionAction:"), keys({ "Ctrl+Shift+O" })),
        applicationItem(QStringLiteral("Move Default Collection to Documents…"),
            QStringLiteral("moveDefaultCollectionToDocuments:"))
            .withID(QStringLiteral("moveToDocuments")),
        Entry::separator(),
        Entry::item(QStringLiteral("New Note"), QStringLiteral("newNote:"), keys({ "Ctrl+N" })),
        Entry::item(QStringLiteral("New Task…"), QStringLiteral("newTask:"), keys({ "Ctrl+Meta+N" })),
        Entry::item(QStringLiteral("New from Template…"), QStringLiteral("newFromTemplate:"), keys({ "Ctrl+Shift+N" })),
        Entry::item(QStringLiteral("New Daily Note"), QStringLiteral("newDailyNote:"), keys({ "Ctrl+D" })),
        Entry::item(QStringLiteral("New Whiteboard…"), QStringLiteral("newWhiteboard:")),
        Entry::item(QStringLiteral("Manage Templates…"), QStringLiteral("manageTemplates:")),
        Entry::separator(),
        applicationItem(QStringLiteral("Close"), QStringLiteral("closeKeyWindow:"), keys({ "Ctrl+W" })),
        Entry::item(QStringLiteral("Rename…"), QStringLiteral("renameNote:"), keys({ "Ctrl+Meta+R" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Import Files…"), QStringLiteral("importFiles:"), keys({ "Ctrl+Shift+I" })),
        Entry::item(QStringLiteral("Import from Bear…"), QStringLiteral("importFromBear:")),
        Entry::item(QStringLiteral("Import from Capacities…"), QStringLiteral("importFromCapacities:")),
        Entry::item(QStringLiteral("Import from Obsidian…"), QStringLiteral("importFromObsidian:")),
        Entry::separator(),
        Entry::submenu(QStringLiteral("Export Note"), {}, QStringLiteral("exportNote")),
        Entry::item(QStringLiteral("Export Collection…"), QStringLiteral("exportCollectionAction:")),
        Entry::item(QStringLiteral("Export All Collections…"), QStringLiteral("exportAllCollectionsAction:")),
        Entry::separator(),
        Entry::standardItem(QStringLiteral("Print…"), QStringLiteral("printPreview:"), QKeySequence::Print),
        Entry::separator(),
        Entry::item(QStringLiteral("Bind Manuscript…"), QStringLiteral("bindManuscript:"), keys({ "Ctrl+Meta+B" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Save Snapshot"), QStringLiteral("saveSnapshot:")),
        Entry::item(
            QStringLiteral("Show Version History"), QStringLiteral("showVersionHistory:"), keys({ "Ctrl+Alt+V" })),
        Entry::item(QStringLiteral("Compare Notes…"), QStringLiteral("compareNotes:")),
        Entry::separator(),
        Entry::item(QStringLiteral("Rebuild Note Index…"), QStringLiteral("rebuildCacheAction")),
        Entry::item(QStringLiteral("Rebuild Search Index"), QStringLiteral("reindexSpotlightAction")),
    };
}

QList<Entry> editMenu()
{
    // Find, Find Next and Find Previous send this same action and are told apart by their tags 1,
    // 2 and 3. Looking the action up with item() therefore gives the first of them, Find.
    const QString finder = QStringLiteral("performTextFinderAction:");
    return {
        Entry::standardItem(QStringLiteral("Undo"), QStringLiteral("undo:"), QKeySequence::Undo),
        Entry::standardItem(QStringLiteral("Redo"), QStringLiteral("redo:"), QKeySequence::Redo, keys({ "Ctrl+Y" })),
        Entry::separator(),
        Entry::standardItem(QStringLiteral("Cut"), QStringLiteral("cut:"), QKeySequence::Cut),
        Entry::standardItem(QStringLiteral("Copy"), QStringLiteral("copy:"), QKeySequence::Copy),
        Entry::standardItem(QStringLiteral("Paste"), QStringLiteral("paste:"), QKeySequence::Paste),
        Entry::standardItem(QStringLiteral("Select All"), QStringLiteral("selectAll:"), QKeySequence::SelectAll),
        Entry::separator(),
        Entry::standardItem(QStringLiteral("Find…"), finder, QKeySequence::Find).withTag(1),
        Entry::item(QStringLiteral("Search All Notes…"), QStringLiteral("showNoteSearch:"), keys({ "Ctrl+Shift+F" })),
        Entry::item(QStringLiteral("Find Next"), finder, keys({ "Ctrl+G", "F3" })).withTag(2),
        Entry::item(QStringLiteral("Find Previous"), finder, keys({ "Ctrl+Shift+G", "Shift+F3" })).withTag(3),
        Entry::separator(),
        Entry::item(QStringLiteral("Copy Bike Row Link"), QStringLiteral("copyBikeRowLink:")),
        Entry::item(QStringLiteral("Copy Note Link"), QStringLiteral("copyNoteLink:"), keys({ "Ctrl+Alt+C" })),
        Entry::item(QStringLiteral("Copy Task Link"), QStringLiteral("copyTaskLink:")),
        Entry::separator(),
        Entry::item(QStringLiteral("Refresh Activity Summary"), QStringLiteral("refreshActivitySummary:"),
            keys({ "Ctrl+Shift+R" })),
        Entry::item(QStringLiteral("Insert Overdue Tasks"), QStringLiteral("insertOverdueTasks:")),
    };
}

QList<Entry> foldMenu()
{
    QList<Entry> menu {
        Entry::item(QStringLiteral("Fold Row"), QStringLiteral("foldRow:"), keys({ "Ctrl+9" })),
        Entry::item(QStringLiteral("Unfold Row"), QStringLiteral("unfoldRow:"), keys({ "Ctrl+0" })),
        Entry::item(QStringLiteral("Fold Row Completely"), QStringLiteral("foldRowCompletely:"),
            keys({ "Ctrl+Meta+9", "Ctrl+Alt+9" })),
        Entry::item(QStringLiteral("Unfold Row Completely"), QStringLiteral("unfoldRowCompletely:"),
            keys({ "Ctrl+Meta+0", "Ctrl+Alt+0" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Fold All"), QStringLiteral("foldAll:"), keys({ "Ctrl+Shift+K" })),
        Entry::item(QStringLiteral("Unfold All"), QStringLiteral("unfoldAll:"), keys({ "Ctrl+Shift+L" })),
    };
    // Each level adds a separator, a fold item and an unfold item. Level 2 gives "Fold to Level 2
    // (##)", sending foldAllLevel2: on Ctrl+Alt+2, and "Unfold ## Headings", sending
    // unfoldAllLevel2: on Ctrl+Alt+Shift+2.
    for (int level = 1; level <= 6; ++level) {
        const QString hashes(level, QLatin1Char('#'));
        menu.append(Entry::separator());
        menu.append(Entry::item(QStringLiteral("Fold to Level %1 (%2)").arg(level).arg(hashes),
            QStringLiteral("foldAllLevel%1:").arg(level),
            { QKeySequence(QStringLiteral("Ctrl+Alt+%1").arg(level), QKeySequence::PortableText) }));
        menu.append(Entry::item(QStringLiteral("Unfold %1 Headings").arg(hashes),
            QStringLiteral("unfoldAllLevel%1:").arg(level),
            { QKeySequence(QStringLiteral("Ctrl+Alt+Shift+%1").arg(level), QKeySequence::PortableText) }));
    }
    menu.append(Entry::separator());
    menu.append(Entry::item(
        QStringLiteral("Hoist / Unhoist Heading"), QStringLiteral("toggleHoist:"), keys({ "Ctrl+Meta+H" })));
    return menu;
}

QList<Entry> formatMenu()
{
    QList<Entry> menu {
        Entry::standardItem(QStringLiteral("Bold"), QStringLiteral("toggleBold:"), QKeySequence::Bold),
        Entry::standardItem(QStringLiteral("Italic"), QStringLiteral("toggleItalic:"), QKeySequence::Italic),
        Entry::item(QStringLiteral("Highlight"), QStringLiteral("toggleHighlight:"), keys({ "Ctrl+Shift+H" })),
        Entry::item(QStringLiteral("Strikethrough"), QStringLiteral("toggleStrikethrough:"), keys({ "Ctrl+Alt+S" })),
        Entry::item(QStringLiteral("Inline Code"), QStringLiteral("toggleInlineCode:"), keys({ "Ctrl+Shift+E" })),
        Entry::item(QStringLiteral("Clear Formatting"), QStringLiteral("clearFormatting:"), keys({ "Ctrl+Shift+C" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Plain Text"), QStringLiteral("setHeadingPlain:"), keys({ "Ctrl+7" })),
    };
    // Level 3 gives "Heading 3", sending setHeading3: on Ctrl+3. With Plain Text on Ctrl+7 and the
    // Fold menu on Ctrl+9 and Ctrl+0, most digits are taken; a chord given to two enabled items of
    // a window is ambiguous to Qt and triggers neither.
    for (int level = 1; level <= 6; ++level) {
        menu.append(Entry::item(QStringLiteral("Heading %1").arg(level), QStringLiteral("setHeading%1:").arg(level),
            { QKeySequence(QStringLiteral("Ctrl+%1").arg(level), QKeySequence::PortableText) }));
    }
    menu += {
        Entry::separator(),
        Entry::item(QStringLiteral("Indent"), QStringLiteral("indentRow:"), keys({ "Alt+Shift+Right" })),
        Entry::item(QStringLiteral("Outdent"), QStringLiteral("outdentRow:"), keys({ "Alt+Shift+Left" })),
        Entry::item(QStringLiteral("Move Row Up"), QStringLiteral("moveRowUp:"), keys({ "Alt+Shift+Up" })),
        Entry::item(QStringLiteral("Move Row Down"), QStringLiteral("moveRowDown:"), keys({ "Alt+Shift+Down" })),
        Entry::item(QStringLiteral("Move To…"), QStringLiteral("moveRowsTo:"), keys({ "Ctrl+\\" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Code Block"), QStringLiteral("insertCodeBlock:"), keys({ "Ctrl+Shift+J" })),
        Entry::item(QStringLiteral("Comment"), QStringLiteral("insertCommentBlock:")),
        Entry::item(QStringLiteral("Insert Table"), QStringLiteral("insertGFMTable:"), keys({ "Ctrl+Alt+Shift+T" })),
        Entry::separator(),
        Entry::item(
            QStringLiteral("Row Attributes…"), QStringLiteral("showBikeRowAttributes:"), keys({ "Ctrl+Alt+A" })),
    };
    return menu;
}

// Some of these actions end in a colon and some do not. item() compares whole names, so they have
// to be written there exactly as here.
QList<Entry> tableMenu()
{
    return {
        Entry::item(QStringLiteral("Edit Table…"), QStringLiteral("editTable:"), keys({ "Ctrl+Shift+T" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Align Column Left"), QStringLiteral("alignColumnLeft"), keys({ "Alt+Meta+L" })),
        Entry::item(QStringLiteral("Align Column Center"), QStringLiteral("alignColumnCenter"), keys({ "Alt+Meta+C" })),
        Entry::item(QStringLiteral("Align Column Right"), QStringLiteral("alignColumnRight"), keys({ "Alt+Meta+R" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Insert Row Below"), QStringLiteral("addRowBelowFromToolbar")),
        Entry::item(QStringLiteral("Insert Column to the Right"), QStringLiteral("addColumnRightFromToolbar")),
        Entry::separator(),
        Entry::item(QStringLiteral("Delete Row"), QStringLiteral("deleteRowFromToolbar")),
        Entry::item(QStringLiteral("Delete Column"), QStringLiteral("deleteColumnFromToolbar")),
    };
}

QList<Entry> sortByMenu()
{
    // Each inner list becomes a block of the menu, in this order, with separators between blocks.
    // The eight orders in four groups give eight items and three separators.
    const QList<QList<QHDocSortOrder>> groups {
        { QHDocSortOrder::manual },
        { QHDocSortOrder::modifiedDate, QHDocSortOrder::modifiedDateOldest, QHDocSortOrder::creationDate,
            QHDocSortOrder::creationDateOldest },
        { QHDocSortOrder::titleAZ, QHDocSortOrder::titleZA },
        { QHDocSortOrder::dueDate },
    };
    QList<Entry> menu;
    for (const QList<QHDocSortOrder> &group : groups) {
        // No separator goes before the first group, as the menu is still empty then.
        if (!menu.isEmpty())
            menu.append(Entry::separator());
        // The items share one action, and the raw value of the order, kept as the represented
        // object, tells the receiver which was picked.
        for (QHDocSortOrder order : group) {
            menu.append(Entry::item(QHDocSort::title(order), QStringLiteral("changeSortOrder:"))
                            .withObject(QHDocSort::rawValue(order)));
        }
    }
    return menu;
}

// The id "taskBoard" marks the place where refreshBikeSection() inserts its items, and
// "previewTheme" makes buildMenu() attach the filler for that submenu. Increase Font Size has two
// chords because plus shares a key with the equals sign on many keyboards. The font size items do
// not auto-repeat, so a held chord counts once.
QList<Entry> viewMenu()
{
    return {
        applicationItem(
            QStringLiteral("Increase Font Size"), QStringLiteral("increaseFontSize:"), keys({ "Ctrl+=", "Ctrl++" }))
            .withoutAutoRepeat(),
        applicationItem(QStringLiteral("Decrease Font Size"), QStringLiteral("decreaseFontSize:"), keys({ "Ctrl+-" }))
            .withoutAutoRepeat(),
        Entry::separator(),
        Entry::item(QStringLiteral("Hide Tag List"), QStringLiteral("toggleContainerPane:"), keys({ "Ctrl+Meta+1" })),
        Entry::item(QStringLiteral("Hide Note List"), QStringLiteral("toggleDocListPane:"), keys({ "Ctrl+Meta+2" })),
        Entry::item(QStringLiteral("Show Gallery"), QStringLiteral("toggleBrowseMode:"), keys({ "Ctrl+Meta+G" })),
        Entry::submenu(QStringLiteral("Sort By"), sortByMenu()),
        Entry::separator(),
        Entry::item(QStringLiteral("Toggle Inspector"), QStringLiteral("toggleInspectorPane:"), keys({ "Ctrl+Alt+I" })),
        applicationItem(
            QStringLiteral("Show Collection Graph"), QStringLiteral("showVaultGraph:"), keys({ "Ctrl+Alt+G" })),
        applicationItem(
            QStringLiteral("Database View"), QStringLiteral("showNativeDatabaseView:"), keys({ "Ctrl+Shift+D" })),
        applicationItem(QStringLiteral("Task Board"), QStringLiteral("showTaskBoard:"), keys({ "Ctrl+Shift+B" }))
            .withID(QStringLiteral("taskBoard")),
        Entry::item(
            QStringLiteral("Show Properties"), QStringLiteral("toggleNoteProperties:"), keys({ "Ctrl+Alt+Meta+P" })),
        applicationItem(QStringLiteral("Manage Global Properties…"), QStringLiteral("showPropertyManager:"),
            keys({ "Ctrl+Alt+P" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Preview"), QStringLiteral("showPreview:"), keys({ "Ctrl+Shift+P" })),
        Entry::item(QStringLiteral("Preview Beside Editor"), QStringLiteral("togglePreviewBesideEditor:"),
            keys({ "Ctrl+Alt+Shift+P" })),
        Entry::submenu(QStringLiteral("Preview Theme"), {}, QStringLiteral("previewTheme")),
        applicationItem(
            QStringLiteral("Attachment Browser"), QStringLiteral("showAttachmentBrowser:"), keys({ "Ctrl+Shift+A" })),
        applicationItem(
            QStringLiteral("Project Manager"), QStringLiteral("showProjectManager:"), keys({ "Ctrl+Alt+J" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Hide Status Bar"), QStringLiteral("toggleStatusBar:"), keys({ "Ctrl+/" })),
        // No shortcut: Ctrl+Alt+T opens a terminal on the common desktops.
        Entry::item(QStringLiteral("Show Toolbar"), QStringLiteral("toggleToolbarShown:")),
        Entry::item(QStringLiteral("Customize Toolbar…"), QStringLiteral("runToolbarCustomizationPalette:")),
        Entry::item(QStringLiteral("Reset Toolbar to Default"), QStringLiteral("resetToolbar:")),
    };
}

QList<Entry> focusMenu()
{
    // This entry is put together field by field because it is of the view kind, which addEntry()
    // turns into the slider row instead of a plain item.
    Entry position;
    position.kind = Entry::Kind::view;
    position.title = QStringLiteral("Position");
    position.action = QStringLiteral("setTypewriterPosition:");
    position.id = QStringLiteral("typewriterPosition");
    // The submenu has no children here: its id makes buildMenu() add the tick rows.
    Entry partsOfSpeech = Entry::submenu(QStringLiteral("Parts of Speech"), {}, QStringLiteral("partsOfSpeech"));
    return {
        Entry::item(QStringLiteral("Typewriter Scrolling"), QStringLiteral("toggleTypewriterScrolling:"),
            keys({ "Ctrl+Meta+T" })),
        position,
        Entry::separator(),
        Entry::item(QStringLiteral("Zen Mode"), QStringLiteral("toggleZenMode:"), keys({ "Ctrl+Meta+Z" })),
        Entry::item(QStringLiteral("Show Markdown"), QStringLiteral("toggleShowMarkdown:"), keys({ "Ctrl+Meta+M" })),
        Entry::separator(),
        Entry::item(
            QStringLiteral("Focus on Paragraph"), QStringLiteral("setFocusParagraph:"), keys({ "Ctrl+Meta+P" })),
        Entry::item(QStringLiteral("Focus on Sentence"), QStringLiteral("setFocusSentence:"), keys({ "Ctrl+Meta+S" })),
        Entry::separator(),
        Entry::item(QStringLiteral("Spelling"), QStringLiteral("toggleSpelling:")),
        Entry::separator(),
        partsOfSpeech,
    };
}

QList<Entry> windowMenu()
{
    return {
        Entry::item(QStringLiteral("Minimise"), QStringLiteral("miniaturize:"), keys({ "Ctrl+M" })),
        Entry::item(QStringLiteral("Zoom"), QStringLiteral("zoom:")),
        Entry::separator(),
        applicationItem(
            QStringLiteral("Cycle Through Windows"), QStringLiteral("cycleToNextWindow:"), keys({ "Ctrl+`" })),
        applicationItem(QStringLiteral("Cycle Through Windows (Reverse)"), QStringLiteral("cycleToPreviousWindow:"),
            keys({ "Ctrl+Shift+`" })),
        Entry::separator(),
        applicationItem(QStringLiteral("Bring All to Front"), QStringLiteral("bringAllWindowsToFront:")),
    };
}

QList<Entry> helpMenu()
{
    return {
        Entry::item(QStringLiteral("Quillhive Documentation"), QStringLiteral("openDocsWebsite:")),
        Entry::item(QStringLiteral("Quillhive Website"), QStringLiteral("openWebsite:")),
        Entry::item(QStringLiteral("Keyboard Shortcuts"), QStringLiteral("openKeyboardShortcutsPage:")),
        Entry::separator(),
        Entry::item(QStringLiteral("Release Notes"), QStringLiteral("openReleaseNotes:")),
        Entry::item(QStringLiteral("Contact Support…"), QStringLiteral("openSupportEmail:")),
        Entry::separator(),
        Entry::item(QStringLiteral("Subscribe to Newsletter"), QStringLiteral("openNewsletter:")),
        Entry::separator(),
        Entry::item(QStringLiteral("Welcome to Quillhive…"), QStringLiteral("showOnboarding:")),
    };
}

QList<Entry> experimentalMenu()
{
    // A disabled line with no action, so that the menu is not empty. Entries registered for this
    // menu are placed after it, and the line stays.
    Entry none = Entry::item(QStringLiteral("No Experimental Features"), QString());
    none.disabled = true;
    return { none };
}

// Asked of the store on each call and not kept, so a refresh acts on the setting as it is at that
// moment.
bool experimentalFeaturesEnabled()
{
    return QHExternalFoldersStore::experimentalFeaturesEnabled();
}

// Copies what an entry describes onto an action: command, tag, data, target, chords, state and id.
// Plain items and the Position row both come through here, so a new entry field that should affect
// either belongs here.
void applyEntry(QAction *item, const QHMenuEntry &entry)
{
    QHCommandRouter::setAction(item, entry.action);
    // Zero stands for no tag, here as in the dump.
    if (entry.tag)
        QHCommandRouter::setTag(item, entry.tag);
    if (entry.representedObject.isValid())
        item->setData(entry.representedObject);
    if (entry.applicationTarget)
        QHCommandRouter::setTargetsApplicationDelegate(item);
    QList<QKeySequence> shortcuts;
    if (entry.standardKey != QKeySequence::UnknownKey) {
        // The platform may give several chords or none. They come before the entry's own, and the
        // first in the list is the primary one. On a desktop that binds Redo to Ctrl+Shift+Z
        // alone, Redo ends up with Ctrl+Shift+Z and Ctrl+Y.
        shortcuts = QKeySequence::keyBindings(entry.standardKey);
        item->setProperty(standardKeyProperty, standardKeyName(entry.standardKey));
    }
    QStringList also;
    for (const QKeySequence &chord : entry.shortcuts) {
        // Each own chord is noted, even one the platform already supplies, so that the dump does
        // not vary with the desktop. The list of working shortcuts takes it once.
        also.append(chord.toString(QKeySequence::PortableText));
        if (!shortcuts.contains(chord))
            shortcuts.append(chord);
    }
    // Set even when the list is empty: itemLine() takes the presence of the property as a sign
    // that the platform's chords are not to be written out.
    item->setProperty(ownKeysProperty, also);
    item->setShortcuts(shortcuts);
    item->setAutoRepeat(entry.autoRepeat);
    if (entry.disabled)
        item->setEnabled(false);
    if (!entry.id.isEmpty())
        item->setProperty(idProperty, entry.id);
}

// The Position row: a label and a four-step slider that sends setTypewriterPosition: with its value.
QWidgetAction *makePositionRow(const QHMenuEntry &entry, QMenu *menu, QWidget *window)
{
    auto *row = new QWidgetAction(menu);
    applyEntry(row, entry);
    auto *view = new QWidget(menu);
    // The row has no layout, so the places below are fixed numbers inside this size. The label
    // covers 14 to 70 across and the slider 74 to 206, which leaves 14 at the right, the same as
    // at the left.
    view->setFixedSize(220, 36);
    auto *label = new QLabel(entry.title, view);
    label->setGeometry(14, 10, 56, 16);
    label->setEnabled(false);
    auto *slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName(QStringLiteral("typewriterPositionSlider"));
    slider->setGeometry(74, 6, 132, 24);
    slider->setRange(0, 3);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(1);
    slider->setPageStep(1);
    // Set before the signal is connected, so that building the menu does not send the action. The
    // range comes earlier still, so that the stored step is held to 0 to 3.
    slider->setValue(int(QHEditorSettings::shared().typewriterPositionStep()));
    // The window is kept in a QPointer, which turns null if the window is destroyed first. A drag
    // across several steps reports each value it passes, so the action can be sent more than once
    // in a single drag.
    QObject::connect(slider, &QSlider::valueChanged, row, [row, window = QPointer<QWidget>(window)](int value) {
        // The step is stored before the action is sent, so that the receiver can read it from the
        // row.
        row->setData(value);
        QHCommandRouter::sendAction(row, window);
    });
    // The row takes ownership of the view here.
    row->setDefaultWidget(view);
    return row;
}

// A parts-of-speech row: a tick box with its title, sending its action in the window. The front
// editor's validation ticks the row each time the menu opens; nothing is ticked without an editor.
QWidgetAction *makeCheckRow(const QString &title, const QString &action, int tag, QMenu *menu, QWidget *window)
{
    auto *row = new QWidgetAction(menu);
    QHCommandRouter::setAction(row, action);
    if (tag)
        QHCommandRouter::setTag(row, tag);
    // The row's own checked state is the true one, set by validation; the tick box copies it
    // through the connections below.
    row->setCheckable(true);
    auto *box = new QCheckBox(title, menu);
    box->setContentsMargins(14, 2, 14, 2);
    row->setDefaultWidget(box);
    row->setText(title);
    // Carries validation's result over to the box. Setting the box from code does not emit
    // clicked, so this cannot send the action again.
    QObject::connect(row, &QAction::changed, box, [row, box] {
        box->setChecked(row->isChecked());
        box->setEnabled(row->isEnabled());
    });
    // A click has already flipped the box, while the row still has its old state. The action is
    // sent first, then validation reads the outcome into the row.
    QObject::connect(box, &QCheckBox::clicked, row, [row, box, window = QPointer<QWidget>(window)] {
        QHCommandRouter::sendAction(row, window);
        QHCommandRouter::validate(row, window);
        // Needed when the outcome equals the old state: the row then emits no change, and without
        // this line the box would keep the tick the click gave it.
        box->setChecked(row->isChecked());
    });
    return row;
}

// Adds the rows once, when the menu is built; afterwards only their ticks and the coloured dots
// change. This differs from the theme and export submenus, which are emptied and filled again.
void fillPartsOfSpeechMenu(QMenu *menu, QWidget *window)
{
    menu->addAction(
        makeCheckRow(QStringLiteral("Enabled"), QStringLiteral("togglePartsOfSpeechEnabled:"), 0, menu, window));
    menu->addSeparator();
    const QList<QHPartsOfSpeechController::Row> &rows = QHPartsOfSpeechController::partOfSpeechRows();
    QList<QCheckBox *> boxes;
    // The tag sent with the action is the row's position in the list, so the order of
    // partOfSpeechRows() decides what each row stands for. The tag stored in the row itself is
    // used for the colour.
    for (int tag = 0; tag < rows.size(); ++tag) {
        QWidgetAction *row = makeCheckRow(rows.at(tag).title, QStringLiteral("togglePartOfSpeech:"), tag, menu, window);
        // makeCheckRow() sets a QCheckBox as the row's widget, and the dots below are painted on
        // it without a null test. Another kind of widget there would break them.
        boxes.append(qobject_cast<QCheckBox *>(row->defaultWidget()));
        menu->addAction(row);
    }
    // Each class's row carries a dot in its colour, in the colours of the theme when the menu opens.
    const auto paintDots = [boxes, rows] {
        // The two lists run in step, box i belonging to row i. The lambda holds copies of both,
        // since it goes on being called after this function has returned.
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            QPixmap dot(8, 8);
            dot.fill(Qt::transparent);
            QPainter painter(&dot);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            // A class without a colour of its own gets a grey dot.
            painter.setBrush(QHPartsOfSpeechController::colour(rows.at(i).tag).value_or(Qt::gray));
            painter.drawEllipse(QRectF(0, 0, 8, 8));
            // Painting has to end before the pixmap is copied into the icon, as a pixmap must not
            // be copied while a painter is active on it.
            painter.end();
            boxes.at(i)->setIcon(QIcon(dot));
        }
    };
    // Painted once at building too, so that the boxes have their dots before the menu is first
    // opened.
    paintDots();
    QObject::connect(menu, &QMenu::aboutToShow, menu, paintDots);
    menu->addSeparator();
    menu->addAction(
        QHCommandRouter::makeItem(QStringLiteral("Clear All"), QStringLiteral("clearPartsOfSpeech:"), menu));
}

// Writes one action as a line of the dump: title, chords in brackets, action, tag, data and
// states, with two spaces of indent per level. At depth 1, an enabled Find Next reads "  Find Next
// [Ctrl+G | F3] performTextFinderAction: tag 2", and Redo reads "  Redo [<Redo> | Ctrl+Y] redo:".
QString itemLine(const QAction *item, int depth)
{
    const QString indent(depth * 2, QLatin1Char(' '));
    if (item->isSeparator())
        return indent + QStringLiteral("---");
    QStringList fields { item->text() };
    // A standard command's chords by its name, the rest as written.
    QStringList chords;
    if (const QString standard = item->property(standardKeyProperty).toString(); !standard.isEmpty())
        chords.append(QLatin1Char('<') + standard + QLatin1Char('>'));
    // Actions set up by applyEntry() have this property, even if empty, and are written with those
    // chords. Others, such as the fillers' items, have their actual shortcuts written.
    if (item->property(ownKeysProperty).isValid()) {
        chords += item->property(ownKeysProperty).toStringList();
    } else {
        for (const QKeySequence &chord : item->shortcuts())
            chords.append(chord.toString(QKeySequence::PortableText));
    }
    if (!chords.isEmpty())
        fields.append(QStringLiteral("[%1]").arg(chords.join(QStringLiteral(" | "))));
    const QString action = QHCommandRouter::action(item);
    if (!action.isEmpty())
        fields.append(action);
    if (const int tag = QHCommandRouter::tag(item))
        fields.append(QStringLiteral("tag %1").arg(tag));
    if (item->data().isValid())
        fields.append(QStringLiteral("= %1").arg(item->data().toString()));
    if (qobject_cast<const QWidgetAction *>(item))
        fields.append(QStringLiteral("(row)"));
    if (!item->isEnabled())
        fields.append(QStringLiteral("(disabled)"));
    if (item->isChecked())
        fields.append(QStringLiteral("(ticked)"));
    if (!item->isVisible())
        fields.append(QStringLiteral("(hidden)"));
    return indent + fields.join(QLatin1Char(' '));
}

void dumpMenu(QMenu *menu, QWidget *window, int depth, QStringList &lines)
{
    // What the user sees: the menu as it is just before it opens.
    emit menu->aboutToShow();
    // Validated after the signal above, so that items a filler has just made get their state as
    // well.
    QHCommandRouter::validateMenu(menu, window);
    // The list is read only now, because aboutToShow may have replaced the menu's actions.
    for (QAction *item : menu->actions()) {
        lines.append(itemLine(item, depth));
        if (QMenu *submenu = item->menu())
            dumpMenu(submenu, window, depth + 1, lines);
    }
    // Pairs with the aboutToShow above, so that listeners see the menu close again as after a real
    // opening.
    emit menu->aboutToHide();
}

} // namespace

// ---- The description ----

QList<QHMenuEntry> QHMainMenu::description()
{
    // Made afresh on each call. A menu bar reads it once in its constructor, so entries registered
    // later reach only bars made after that.
    QList<Entry> bar {
        Entry::submenu(QStringLiteral("Quillhive"), applicationMenu()),
        Entry::submenu(QStringLiteral("File"), fileMenu()),
        Entry::submenu(QStringLiteral("Edit"), editMenu()),
        Entry::submenu(QStringLiteral("Fold"), foldMenu()),
        Entry::submenu(QStringLiteral("Format"), formatMenu()),
        Entry::submenu(QStringLiteral("Table"), tableMenu()),
        Entry::submenu(QStringLiteral("Navigate"),
            { Entry::item(QStringLiteral("Back"), QStringLiteral("navigateBack:"), keys({ "Ctrl+[" })),
                Entry::item(QStringLiteral("Forward"), QStringLiteral("navigateForward:"), keys({ "Ctrl+]" })) }),
        Entry::submenu(QStringLiteral("View"), viewMenu()),
        Entry::submenu(QStringLiteral("Focus"), focusMenu()),
        Entry::submenu(QStringLiteral("Window"), windowMenu()),
        Entry::submenu(QStringLiteral("Help"), helpMenu()),
        Entry::submenu(QStringLiteral("Experimental"), experimentalMenu(), QStringLiteral("experimental")),
    };
    // Registrations are merged in the order they were made. One whose title matches no menu is
    // left out, and the anchor is sought among the menu's direct children, not inside its
    // submenus.
    for (const AddedEntries &added : addedEntries()) {
        for (Entry &menu : bar) {
            if (menu.title != added.menuTitle)
                continue;
            // The end of the menu is the place used when no anchor is given or none matches.
            qsizetype at = menu.children.size();
            for (qsizetype i = 0; i < menu.children.size(); ++i) {
                // Without the test for an empty anchor, it would match the first child that has no
                // action instead of meaning the end.
                if (!added.afterAction.isEmpty() && menu.children.at(i).action == added.afterAction) {
                    at = i + 1;
                    break;
                }
            }
            // The place moves on with each entry, which keeps their order: X and Y after A in A,
            // B, C give A, X, Y, B, C. A later registration with the same anchor lands between A
            // and X.
            for (const Entry &entry : added.entries)
                menu.children.insert(at++, entry);
        }
    }
    return bar;
}

void QHMainMenu::addEntries(const QString &menuTitle, const QString &afterAction, const QList<QHMenuEntry> &entries)
{
    addedEntries().append({ menuTitle, afterAction, entries });
}

// The filler is looked up at each opening of the submenu, so it may be set or replaced after menus
// were installed. An empty one leaves the item that offers to open the preview.
void QHMainMenu::setExportMenuFiller(ExportMenuFiller filler)
{
    exportMenuFiller() = std::move(filler);
}

// Replaces the built-in check for all windows. The Bike section is not refreshed here; it follows
// at the next collection switch. An empty function hides the section.
void QHMainMenu::setDefaultCollectionCheck(std::function<bool()> isDefaultActive)
{
    defaultCollectionCheck() = std::move(isDefaultActive);
}

// Takes effect when the File menu is next opened, as the move item is refreshed then. An empty
// function hides the item.
void QHMainMenu::setDefaultCollectionLocalCheck(std::function<bool()> isDefaultLocal)
{
    defaultCollectionLocalCheck() = std::move(isDefaultLocal);
}

// ---- Building ----

QHMainMenu *QHMainMenu::install(QWidget *window)
{
    // A window has one menu object, so a repeated call returns the one it has. The window must not
    // be null, because the constructor uses it at once.
    if (QHMainMenu *existing = of(window))
        return existing;
    auto *menu = new QHMainMenu(window);
    // A window of another kind gets the menu bar as a plain child widget, and placing it is up to
    // the caller.
    if (auto *main = qobject_cast<QMainWindow *>(window))
        main->setMenuBar(menu->menuBar());
    return menu;
}

QHMainMenu *QHMainMenu::of(const QWidget *window)
{
    // Null for a null window and for one without an installed menu.
    return window ? window->property(menuProperty).value<QHMainMenu *>() : nullptr;
}

// Builds the whole bar, then makes the Bike section, sets the changing parts to their present
// state and starts listening for changes. The window is the parent, so this object goes when the
// window does.
QHMainMenu::QHMainMenu(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    // Set before anything is built, so that of() already finds this object during the building.
    window->setProperty(menuProperty, QVariant::fromValue(this));
    m_menuBar = new QMenuBar(window);
    m_menuBar->setObjectName(QStringLiteral("QHMainMenuBar"));
    for (const QHMenuEntry &entry : description()) {
        QMenu *menu = buildMenu(entry, m_menuBar);
        QAction *item = m_menuBar->addMenu(menu);
        // Kept because the item may be taken out of the bar, after which the bar's own list no
        // longer leads to it.
        if (entry.id == QStringLiteral("experimental"))
            m_experimentalItem = item;
    }
    // The Bike section: made once, moved in and out of the View menu after "Task Board".
    QMenu *view = this->menu(QStringLiteral("View"));
    // The section brings its own separator at each end, so putting it in or taking it out leaves
    // no stray line. Its actions are children of the View menu and outlive their removal from it.
    auto *before = new QAction(view);
    before->setSeparator(true);
    auto *header = new QAction(QStringLiteral("Bike"), view);
    header->setEnabled(false);
    header->setProperty(idProperty, QStringLiteral("bikeHeader"));
    QAction *board = QHCommandRouter::makeItem(QStringLiteral("Bike Board"), QStringLiteral("showBikeBoard:"), view);
    QHCommandRouter::setTargetsApplicationDelegate(board);
    // Connected by hand: this item is not yet in the View menu when buildMenu() attaches that menu
    // to the router.
    QHCommandRouter::connectItem(board, window);
    auto *after = new QAction(view);
    after->setSeparator(true);
    // The order in the menu. The first one also serves refreshBikeSection() as the test for
    // whether the section is in place.
    m_bikeSection = { before, header, board, after };

    // Experimental first sits after Help; turned off and on it stands before Help.
    if (!experimentalFeaturesEnabled())
        m_menuBar->removeAction(m_experimentalItem);
    // The observers below report only changes, so the present state is applied here.
    refreshBikeSection();
    auto &center = QHNotificationCenter::defaultCenter();
    // Both observers ask for delivery on the main thread, since their handlers change widgets.
    center.addObserver(qhCollectionDidSwitch, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { refreshBikeSection(); });
    center.addObserver(experimentalFeaturesChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { refreshExperimentalMenu(); });
    if (QMenu *file = this->menu(QStringLiteral("File")))
        connect(file, &QMenu::aboutToShow, this, &QHMainMenu::refreshMoveToDocumentsItem);
    // Besides the refresh on opening, this gives the item the right visibility before the File
    // menu is first opened.
    refreshMoveToDocumentsItem();
}

// Makes a menu with all it contains. Submenus come back here through addEntry(), so the
// description may be nested to any depth, and each level is attached to the router on its own.
QMenu *QHMainMenu::buildMenu(const QHMenuEntry &entry, QWidget *parent)
{
    auto *menu = new QMenu(entry.title, parent);
    if (!entry.id.isEmpty())
        menu->setProperty(idProperty, entry.id);
    for (const QHMenuEntry &child : entry.children)
        addEntry(menu, child);
    if (entry.id == QStringLiteral("previewTheme")) {
        // The first two kinds are filled by a delegate that is a child of the menu and goes with
        // it; the parts of speech rows are put in right here. The match is on the id, so changing
        // an id in the description leaves that submenu without content.
        auto *filler = new QHFillingMenuDelegate([this](QMenu *menu) { fillPreviewThemeMenu(menu); }, menu);
        filler->attach(menu);
    } else if (entry.id == QStringLiteral("exportNote")) {
        auto *filler = new QHFillingMenuDelegate([this](QMenu *menu) { fillExportNoteMenu(menu); }, menu);
        filler->attach(menu);
    } else if (entry.id == QStringLiteral("partsOfSpeech")) {
        fillPartsOfSpeechMenu(menu, m_window);
    }
    // Comes last, once the menu's fixed items are in it.
    QHCommandRouter::attachMenu(menu, m_window);
    return menu;
}

// Adds one entry to the menu in the form its kind asks for. There is no default case, so a new
// kind adds nothing until it is handled here.
void QHMainMenu::addEntry(QMenu *menu, const QHMenuEntry &entry)
{
    switch (entry.kind) {
    case QHMenuEntry::Kind::separator:
        menu->addSeparator();
        return;
    case QHMenuEntry::Kind::header: {
        QAction *header = menu->addSection(entry.title);
        // The title line is for reading only and cannot be chosen.
        header->setEnabled(false);
        return;
    }
    case QHMenuEntry::Kind::view:
        menu->addAction(makePositionRow(entry, menu, m_window));
        return;
    case QHMenuEntry::Kind::submenu: {
        QMenu *submenu = buildMenu(entry, menu);
        QAction *item = menu->addMenu(submenu);
        // buildMenu() has put the id on the menu itself; it is needed on the item too, as
        // itemWithID() searches the items.
        if (!entry.id.isEmpty())
            item->setProperty(idProperty, entry.id);
        return;
    }
    case QHMenuEntry::Kind::item: {
        auto *item = new QAction(entry.title, menu);
        applyEntry(item, entry);
        menu->addAction(item);
        return;
    }
    }
}

void QHMainMenu::fillPreviewThemeMenu(QMenu *menu)
{
    // Deletes the items of the last filling, which belong to the menu, so that they do not pile
    // up.
    menu->clear();
    // With nothing stored, the default theme is the one ticked. A stored id that is no longer in
    // the list leaves all items unticked.
    const QString stored
        = QHUserDefaults::standard().stringForKey(QHPreviewTheme::settingsKey).value_or(QHPreviewTheme::defaultID);
    QList<std::pair<QString, QString>> themes { { QHPreviewTheme::defaultID, QStringLiteral("Default (matches editor)") } };
    for (const QHPreviewTheme &theme : QHPreviewTheme::all())
        themes.append({ theme.id, theme.name });
    for (const auto &[id, name] : themes) {
        // The name is escaped for use in a menu, where an ampersand would otherwise mark the next
        // letter as the access key.
        QAction *item
            = QHCommandRouter::makeItem(QHMenuText::escaped(name), QStringLiteral("selectPreviewThemeFromMenu:"), menu);
        QHCommandRouter::setTargetsApplicationDelegate(item);
        // The items share one action; the theme's id goes along as data to tell them apart.
        item->setData(id);
        item->setCheckable(true);
        item->setChecked(id == stored);
        menu->addAction(item);
        if (id == QStringLiteral("default"))
            menu->addSeparator();
    }
}

void QHMainMenu::fillExportNoteMenu(QMenu *menu)
{
    menu->clear();
    // The preview's export items come with the front preview pane; without one the editor offers
    // to open the preview.
    if (exportMenuFiller() && exportMenuFiller()(menu, m_window))
        return;
    // Cleared once more, since a filler that returns false may have added items before it gave up.
    menu->clear();
    menu->addAction(QHCommandRouter::makeItem(
        QStringLiteral("Open the Preview to Export"), QStringLiteral("openPreviewForExport:"), menu));
}

// ---- Lookups ----

QMenu *QHMainMenu::menu(const QString &title) const
{
    // Finds a top-level menu by its exact title; submenus are not searched, and an unknown title
    // gives null.
    for (QAction *item : m_menuBar->actions()) {
        if (item->menu() && item->menu()->title() == title)
            return item->menu();
    }
    // The Experimental menu is found even while it is out of the bar, through the item kept by the
    // constructor.
    if (m_experimentalItem && m_experimentalItem->menu()->title() == title)
        return m_experimentalItem->menu();
    return nullptr;
}

namespace {

// Searches depth first in the order of the menus and returns the first match. An item that opens a
// submenu is tested before what is inside it.
QAction *findItem(const QList<QAction *> &items, const std::function<bool(QAction *)> &matches)
{
    for (QAction *item : items) {
        if (matches(item))
            return item;
        if (item->menu()) {
            if (QAction *found = findItem(item->menu()->actions(), matches))
                return found;
        }
    }
    return nullptr;
}

} // namespace

// Sees only what is in the bar now: while the Bike section or the Experimental menu is taken out,
// their items give null. If several items share an action, the first is returned.
QAction *QHMainMenu::item(const QString &action) const
{
    return findItem(m_menuBar->actions(), [&action](QAction *item) { return QHCommandRouter::action(item) == action; });
}

// Items without an id read as having an empty one, so an empty id would match the first of those
// instead of giving null.
QAction *QHMainMenu::itemWithID(const QString &id) const
{
    return findItem(m_menuBar->actions(), [&id](QAction *item) { return item->property(idProperty).toString() == id; });
}

// ---- Changing parts ----

void QHMainMenu::refreshExperimentalMenu()
{
    if (!m_experimentalItem)
        return;
    const bool wanted = experimentalFeaturesEnabled();
    const QList<QAction *> items = m_menuBar->actions();
    // Acts only when the bar differs from the setting, so a repeated notification changes nothing.
    const bool present = items.contains(m_experimentalItem);
    if (wanted && !present) {
        // Stays null if no Help menu is found, and inserting before null puts the item at the end
        // of the bar.
        QAction *help = nullptr;
        for (QAction *item : items) {
            if (item->menu() && item->menu()->title() == QStringLiteral("Help")) {
                help = item;
                break;
            }
        }
        m_menuBar->insertAction(help, m_experimentalItem);
    } else if (!wanted && present) {
        // Takes the item out of the bar without deleting it, so the same menu can be put back
        // later.
        m_menuBar->removeAction(m_experimentalItem);
    }
}

// Puts the Bike section into the View menu or takes it out, as the check for the default
// collection decides. Calling it again with the same answer leaves the menu alone.
void QHMainMenu::refreshBikeSection()
{
    QMenu *view = menu(QStringLiteral("View"));
    if (!view || m_bikeSection.isEmpty())
        return;
    const bool wanted = defaultCollectionCheck() && defaultCollectionCheck()();
    // The four actions move together, so the first stands for all of them.
    const bool present = view->actions().contains(m_bikeSection.first());
    if (!wanted && present) {
        for (QAction *item : std::as_const(m_bikeSection))
            view->removeAction(item);
    } else if (wanted && !present) {
        // Right after "Task Board", before "Show Properties".
        QAction *next = nullptr;
        const QList<QAction *> items = view->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i)->property(idProperty).toString() == QStringLiteral("taskBoard")) {
                // With the plain description Task Board is at 11, so the section goes in before
                // the item at 12, Show Properties, which moves to 16. If Task Board is last or not
                // found, the section is added at the end.
                next = i + 1 < items.size() ? items.at(i + 1) : nullptr;
                break;
            }
        }
        view->insertActions(next, m_bikeSection);
    }
}

void QHMainMenu::refreshMoveToDocumentsItem()
{
    // Runs at construction and before each opening of the File menu. The item is hidden, not
    // removed, so the search by id finds it again.
    if (QAction *move = itemWithID(QStringLiteral("moveToDocuments")))
        move->setVisible(defaultCollectionLocalCheck() && defaultCollectionLocalCheck()());
}

// Returns the menus as text, one line per item, with the titles of the top-level menus at the left
// edge. It is more than a read: each menu gets its opening and closing signals, so fillers run and
// items are validated. An Experimental menu that is out of the bar is not included.
QString QHMainMenu::dump()
{
    QStringList lines;
    for (QAction *item : m_menuBar->actions()) {
        if (!item->menu())
            continue;
        lines.append(item->menu()->title());
        dumpMenu(item->menu(), m_window, 1, lines);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
