#pragma once
// The floating panels the editor's text view opens while the user types: the tag helper, the note
// link helper, the date picker, the command palette and the project and context pickers. The
// panels' windows, lists and keys live with the panels; this header holds what the text view
// asks of them and what they tell it back; the project and context pickers are the task panes'
// own. The application installs the makers of the real panels (QHEditorPanelMakers); without a
// maker the text view opens no such panel.

#include "QHCore/StructuralEdits/QHEditorCapabilities.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/TaskWidgets/QHContextPickerPanel.h"
#include "Quillhive/TaskWidgets/QHProjectPickerPanel.h"

#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QWidget;

// ---- What the panels tell the text view ----

class QHTagHelperDelegate {
public:
    virtual ~QHTagHelperDelegate() = default;
    // A path with children: it goes into the text and the helper offers its children.
    virtual void tagHelperDidComplete(const QString &path) = 0;
    // The final path: it goes into the text followed by a space and the helper closes.
    virtual void tagHelperDidCommit(const QString &path) = 0;
    virtual void tagHelperDidDismiss() = 0;
};

class QHBacklinkHelperDelegate {
public:
    virtual ~QHBacklinkHelperDelegate() = default;
    virtual void backlinkHelperDidChooseNote(const QString &title, const QUuid &id) = 0;
    virtual void backlinkHelperDidChooseExternalFile(const QHExternalFileEntry &entry) = 0;
    // Return with no row chosen and a search that is not empty.
    virtual void backlinkHelperDidCommitText(const QString &text) = 0;
    virtual void backlinkHelperDidDismiss() = 0;
};

class QHDatePickerDelegate {
public:
    virtual ~QHDatePickerDelegate() = default;
    virtual void datePickerDidPick(const QDate &date) = 0;
    virtual void datePickerDidDismiss() = 0;
};

enum class QHCommandContext { task, general };

// What a palette command does in the text.
struct QHCommandAction {
    enum class Kind {
        insertMetadata,
        schedule,
        insertLinePrefix,
        openDatePicker,
        insertDoneDate,
        openSchedulePicker,
        insertCodeFence,
        insertCommentBlock,
        insertTable,
        insertHorizontalRule,
        insertLink,
        insertFootnote,
        insertTodayDate,
        insertTodayDailyNoteLink,
        pickProject,
        pickContext,
        saveSnapshot,
        showVersionHistory,
        openBikeRowAttributes,
        addProperty,
        toggleProperties,
    };

    QHCommandAction(Kind kind = Kind::insertLink)
        : kind(kind)
    {
    }

    Kind kind;
    // insertMetadata
    QString key;
    QString value;
    // schedule: none removes the scheduled day.
    std::optional<int> daysFromToday;
    // insertLinePrefix
    QString prefix;

    static QHCommandAction insertMetadata(const QString &key, const QString &value)
    {
        QHCommandAction action { Kind::insertMetadata };
        action.key = key;
        action.value = value;
        return action;
    }
    static QHCommandAction schedule(std::optional<int> daysFromToday)
    {
        QHCommandAction action { Kind::schedule };
        action.daysFromToday = daysFromToday;
        return action;
    }
    static QHCommandAction insertLinePrefix(const QString &prefix)
    {
        QHCommandAction action { Kind::insertLinePrefix };
        action.prefix = prefix;
        return action;
    }
};

struct QHCommandItem {
    QString id;
    QString label;
    QString icon;
    QHCommandContext context = QHCommandContext::general;
    QHCommandAction action;
};

class QHCommandPaletteDelegate {
public:
    virtual ~QHCommandPaletteDelegate() = default;
    virtual void commandPaletteDidSelect(const QHCommandItem &item) = 0;
    // Every close of the palette, whoever closes it.
    virtual void commandPaletteDidDismiss() = 0;
    // Whether the command would run now; the palette lists only those that would.
    virtual bool commandPaletteCanRun(const QHCommandItem &item) const { return true; }
};

// ---- What the text view asks of the panels ----
// Rectangles are in global (screen) coordinates. detach() stops tying a panel to its parent
// window; orderOut() hides it without telling its delegate.

class QHEditorPanel {
public:
    virtual ~QHEditorPanel() = default;
    virtual bool isVisible() const = 0;
    virtual void detach() = 0;
    virtual void orderOut() = 0;
    // Whether the panel used the key.
    virtual bool handleKeyDown(QKeyEvent *event) = 0;
};

class QHTagHelperPanel : public QHEditorPanel {
public:
    QHTagHelperDelegate *helperDelegate = nullptr;
    // All tag paths from the index.
    virtual void reloadPaths() = 0;
    // Keeps the paths whose lower-cased text starts with the lower-cased filter (at most 20).
    virtual void applyFilter(const QString &filter) = 0;
    virtual QStringList filteredPaths() const = 0;
    virtual void show(const QRect &anchorRect, QWidget *parentWindow) = 0;
    // Detaches, orders out and tells the delegate.
    virtual void dismiss() = 0;
};

class QHBacklinkHelperPanel : public QHEditorPanel {
public:
    // The outside folder a document lies in, for links to its other files.
    struct ExternalContext {
        QHExternalFolder folder;
        QString currentRelativePath;
    };

    QHBacklinkHelperDelegate *helperDelegate = nullptr;
    virtual void show(const std::optional<QUuid> &excluding, const std::optional<ExternalContext> &externalContext,
        const QRect &anchorRect, QWidget *parentWindow)
        = 0;
    virtual void setSearchText(const QString &text) = 0;
    virtual void updateResults(const QString &query) = 0;
    virtual void dismiss() = 0;
};

class QHDatePickerPanel : public QHEditorPanel {
public:
    QHDatePickerDelegate *pickerDelegate = nullptr;
    // latest: the latest day that can be picked; the caption is shown above the days.
    virtual void show(
        const std::optional<QDate> &latest, const QString &caption, const QRect &anchorRect, QWidget *parentWindow)
        = 0;
    virtual void dismiss() = 0;
};

class QHCommandPalettePanel : public QHEditorPanel {
public:
    QHCommandPaletteDelegate *paletteDelegate = nullptr;
    virtual bool hasCommands(QHCommandContext context, const QHEditorCapabilities &capabilities) const = 0;
    virtual void show(QHCommandContext context, const QHEditorCapabilities &capabilities, const QRect &anchorRect,
        QWidget *parentWindow)
        = 0;
    virtual void updateFilter(const QString &filter) = 0;
};

// The makers of the real panels and the few services of other parts of the application that the
// panels' picks and commands reach; the application installs them at start, tests install fakes.
struct QHEditorPanelMakers {
    std::function<std::unique_ptr<QHTagHelperPanel>()> tagHelper;
    std::function<std::unique_ptr<QHBacklinkHelperPanel>()> backlinkHelper;
    std::function<std::unique_ptr<QHDatePickerPanel>()> datePicker;
    std::function<std::unique_ptr<QHCommandPalettePanel>()> commandPalette;
    std::function<std::unique_ptr<QHProjectPickerPanel>()> projectPicker;
    std::function<std::unique_ptr<QHContextPickerPanel>()> contextPicker;
    // The root id of an indexed outline file (by path); none when the outline index does not know it.
    std::function<std::optional<QString>(const QString &path)> outlineRootID;
    // Opens the attribute popover of the row at a character index of the view (given as a widget).
    std::function<void(QWidget *view, qsizetype at)> showBikeRowAttributes;

    static QHEditorPanelMakers &installed();
};
