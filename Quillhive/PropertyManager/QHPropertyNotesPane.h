#pragma once
// The Property Manager's right pane: above, the notes that hold one property, grouped by value
// ("Breaks the rules" first), each group open unless the user folded it while the property is
// shown; below, the selected note previewed: its title with "Open", its properties block (edited
// in place, the change going to the open document or the note's file) above the start of its
// text. Open, Return or a double-click opens the note in the main window at the place shown. Its
// list height is kept under "QHPropertyManagerNotesListHeight".

#include "QHCore/NoteFiles/NotePresentation.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Properties/QHPropertyRewriter.h"
#include "Quillhive/Editor/QHPropertiesBlock.h"

#include <QSet>
#include <QTextEdit>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <optional>

class QHPropertiesBlockView;
class QLabel;
class QPushButton;
class QSplitter;
class QStandardItemModel;

class QHPropertyNotesOutlineView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    std::function<void()> onReturn;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The preview's text, read-only, with an accessory (the properties block) laid out above it.
class QHPropertyNotePreviewTextView : public QTextEdit {
public:
    static constexpr int topInset = 12;
    static constexpr int sideInset = 14;
    static constexpr int topAccessoryGap = 12;

    explicit QHPropertyNotePreviewTextView(QWidget *parent = nullptr);
    // Called on a double-click, with the character index under it, in place of selecting a word.
    std::function<void(int)> onDoubleClick;
    void setTopAccessoryView(QWidget *view);
    QWidget *topAccessoryView() const { return m_accessory; }
    int topAccessoryHeight() const { return m_accessoryHeight; }
    // Lays the accessory out for the width and keeps the room it needs above the text; a hidden
    // accessory takes none.
    void fitTopAccessory();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QWidget *m_accessory = nullptr;
    int m_accessoryHeight = 0;
};

class QHPropertyNotesPane : public QWidget, public QHPropertiesBlockDelegate {
    Q_OBJECT
public:
    static inline const QString listHeightKey = QStringLiteral("QHPropertyManagerNotesListHeight");
    using Kind = QHPropertyRewriter::NoteGroup::Kind;
    // The longest text the preview renders, in user-perceived characters.
    static constexpr qsizetype previewLimit = 100000;
    static inline const QString trailer = QStringLiteral("\n\nThe rest of this note is in the editor: Open shows it.");

    // How a note is opened in the main window at a place; set by the application. It answers a
    // sentence to show when the note cannot be opened now.
    using NoteOpening = std::function<std::optional<QString>(const QHPropertyRewriter::NoteUse &, const NotePresentation &)>;
    static void setNoteOpening(NoteOpening open);
    // Whether the main window leaves the list it shows for All Notes before opening the note: from
    // the Trash always, from the Archive for a note that is not archived.
    static bool opensInAllNotes(const QHPropertyRewriter::NoteUse &use, bool viewingTrash, bool viewingArchived);

    explicit QHPropertyNotesPane(QWidget *parent = nullptr);
    ~QHPropertyNotesPane() override;

    // The only way the list changes.
    void show(const std::optional<QHPropertyDefinition> &definition, const QList<QHPropertyRewriter::NoteUse> &uses,
        bool fetched);
    void preview(const std::optional<QHPropertyRewriter::NoteUse> &use);
    // Opens the previewed note at the place; a beep without one or for a note in the Trash.
    void openPreviewed(const NotePresentation &presentation);
    // The place at the top of the preview's visible part: the note's top while the text's start
    // shows.
    NotePresentation visiblePresentation() const;
    // The source line of a character of the preview; none past the note's rendered text.
    std::optional<NotePresentation> presentation(qsizetype characterIndex) const;
    // The first previewLimit characters, cut back to the last line feed when the text is longer;
    // second: whether it was cut.
    static std::pair<QString, bool> limitedText(const QString &text);
    void refreshPropertiesBlock();
    // The note's user properties and those kept as written: from its open document, else its
    // index row.
    std::pair<QMap<QString, QString>, QMap<QString, QHFileFrontMatter::PreservedProperty>> currentProperties(
        const QHPropertyRewriter::NoteUse &use) const;
    // When a note's properties changed elsewhere.
    void propertiesChanged(const QUuid &noteID);
    void reloadPreviewKeepingScroll();
    // Asked before every write from the block; the manager explains a refusal itself.
    std::function<bool()> canChangeNotes = [] { return true; };

    // ---- The block's requests ----
    void propertiesBlockDidSetValue(QHPropertiesBlock *block, const QString &value, const QString &key) override;
    void propertiesBlockDidRemoveKey(QHPropertiesBlock *block, const QString &key) override;
    void propertiesBlockDidAddKey(QHPropertiesBlock *block, const QString &key, const QString &value) override;
    void propertiesBlockDidSetCollapsed(QHPropertiesBlock *block, bool collapsed) override;
    void propertiesBlockDidChangeHeight(QHPropertiesBlock *block) override;
    void propertiesBlockWantsPropertyManager(QHPropertiesBlock *block) override;
    void propertiesBlockDidFinishEditing(QHPropertiesBlock *block) override;
    void propertiesBlockDidCloseAddList(QHPropertiesBlock *block, bool chosen) override;
    void propertiesBlockDidEndEditingKey(QHPropertiesBlock *block, const QString &key) override;

    // A property added in the block that the note does not hold yet; no value until one is committed.
    struct PendingProperty {
        QUuid noteID;
        QString key;
        std::optional<QString> value;
    };
    const std::optional<PendingProperty> &pendingProperty() const { return m_pendingProperty; }
    // The divider at the stored height (0.4 of the split without one), at least 90 and leaving
    // 160 for the preview.
    void applyListHeight();

    const QList<QHPropertyRewriter::NoteGroup> &groups() const { return m_groups; }
    const QSet<Kind> &collapsedGroups() const { return m_collapsed; }
    const std::optional<QHPropertyRewriter::NoteUse> &previewed() const { return m_previewed; }
    QHPropertyNotesOutlineView *outline() const { return m_outline; }
    QStandardItemModel *model() const { return m_model; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *listEmptyLabel() const { return m_listEmptyLabel; }
    QLabel *previewTitle() const { return m_previewTitle; }
    QLabel *previewEmptyLabel() const { return m_previewEmptyLabel; }
    QPushButton *openButton() const { return m_openButton; }
    QSplitter *split() const { return m_split; }
    QHPropertyNotePreviewTextView *previewText() const { return m_previewText; }
    QHPropertiesBlockView *block() const { return m_block; }
    const QStringList &previewedLines() const { return m_previewedLines; }
    qsizetype previewedTextLength() const { return m_previewedTextLength; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Edit = std::function<void(QMap<QString, QString> &)>;
    void reloadOutlineKeepingSelection();
    void selectionChanged();
    void activated(const QModelIndex &index);
    void loadPreviewText(const QUuid &noteID);
    void appearanceChanged();
    void previewDoubleClicked(int index);
    void showMessage(const QString &message);
    void changePreviewedNote(bool force, const Edit &edit);
    void previewWriteFinished(bool succeeded, const QHPropertyRewriter::NoteUse &use);

    std::optional<QHPropertyDefinition> m_definition;
    QList<QHPropertyRewriter::NoteGroup> m_groups;
    QSet<Kind> m_collapsed;
    std::optional<QHPropertyRewriter::NoteUse> m_previewed;
    QStringList m_previewedLines;
    // The rendered note without the trailer, in UTF-16 code units.
    qsizetype m_previewedTextLength = 0;
    QString m_previewedRendered;
    std::optional<PendingProperty> m_pendingProperty;
    bool m_listHeightApplied = false;
    bool m_reloading = false;

    QLabel *m_countLabel;
    QSplitter *m_split;
    QHPropertyNotesOutlineView *m_outline;
    QStandardItemModel *m_model;
    QLabel *m_listEmptyLabel;
    QLabel *m_previewTitle;
    QLabel *m_previewEmptyLabel;
    QPushButton *m_openButton;
    QHPropertyNotePreviewTextView *m_previewText;
    QHPropertiesBlockView *m_block;
};
