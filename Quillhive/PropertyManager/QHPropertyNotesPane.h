#pragma once
// The Property Manager's right pane: above, the notes that hold one property, grouped by value
// ("Breaks the rules" first), each group open unless the user folded it while the property is
// shown; below, the selected note's title with "Open". Return or a double-click on a note opens it
// in the main window. Its list height is kept under "QHPropertyManagerNotesListHeight".

#include "QHCore/Properties/QHPropertyRewriter.h"

#include <QSet>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <optional>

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

class QHPropertyNotesPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString listHeightKey = QStringLiteral("QHPropertyManagerNotesListHeight");
    using Kind = QHPropertyRewriter::NoteGroup::Kind;

    // How a note is opened in the main window, at its top; set by the application.
    static void setNoteOpening(std::function<void(const QUuid &)> open);

    explicit QHPropertyNotesPane(QWidget *parent = nullptr);

    // The only way the list changes.
    void show(const std::optional<QHPropertyDefinition> &definition, const QList<QHPropertyRewriter::NoteUse> &uses,
        bool fetched);
    void preview(const std::optional<QHPropertyRewriter::NoteUse> &use);
    // Opens the previewed note; a beep without one or for a note in the Trash.
    void openPreviewed();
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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reloadOutlineKeepingSelection();
    void selectionChanged();
    void activated(const QModelIndex &index);

    std::optional<QHPropertyDefinition> m_definition;
    QList<QHPropertyRewriter::NoteGroup> m_groups;
    QSet<Kind> m_collapsed;
    std::optional<QHPropertyRewriter::NoteUse> m_previewed;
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
};
