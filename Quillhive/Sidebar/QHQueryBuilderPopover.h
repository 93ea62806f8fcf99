#pragma once
// The editor of saved queries, shown in a popover from the sidebar, empty for a new query or
// filled with an existing one: note rules combined with all or any, an optional group of task
// rules that one task must meet together, the name (a suggestion stands in while it is empty), a
// live count of the matching notes, a menu that loads another saved query, and New, Save Query and
// Cancel. Saving writes the query to the store, announces it, hands it to the caller and closes.

#include "QHCore/Queries/QHSavedQuery.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHQueryBuilderPopover;
class RuleRowView;
class TaskGroupBoxView;

class QHQueryBuilderViewController : public QWidget {
    Q_OBJECT
public:
    explicit QHQueryBuilderViewController(QWidget *parent = nullptr);

    QPointer<QHQueryBuilderPopover> popover;
    std::function<void(const QHSavedQuery &)> onSave;
    // The query being edited, or none for a new one. Read once, when the view is first shown.
    std::optional<QHSavedQuery> editingQuery;

    // The preferred content size.
    QSize sizeHint() const override { return QSize(460, 450); }

    // The phrase of one rule for the suggested name; none when the rule gives none.
    static std::optional<QString> ruleSummary(const QHQueryRule &rule);
    // The rules' phrases joined by " or " (any) or " + " (all); "Untitled Query" without any.
    QString suggestedName() const;
    QHSavedQuery buildQuery(const QString &name) const;

    // The controls and state, for the sidebar's tests and for the popover.
    QComboBox *combinerPopup() const { return m_combinerPopup; }
    QWidget *rulesStackView() const { return m_rulesStackView; }
    QLabel *previewLabel() const { return m_previewLabel; }
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *addRuleButton() const { return m_addRuleButton; }
    QPushButton *addTaskRuleButton() const { return m_addTaskRuleButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *newButton() const { return m_newButton; }
    QToolButton *loadQueryPopup() const { return m_loadQueryPopup; }
    const QList<RuleRowView *> &ruleRows() const { return m_ruleRows; }
    const QList<RuleRowView *> &taskGroupRows() const { return m_taskGroupRows; }
    TaskGroupBoxView *taskGroupBox() const { return m_taskGroupBox; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    // Whether a count of the matching notes is on its way.
    bool isCounting() const { return m_previewCountRunning; }
    // Whether Return presses New (after New, until a query is loaded).
    bool newHasReturnKey() const { return m_newHasReturnKey; }
    // The widgets of the rule list, top to bottom: note rows and the task group box.
    QList<QWidget *> arrangedRuleViews() const;

    // The actions of the controls.
    void combinerChanged();
    void addRuleClicked() { addRule(); }
    void addTaskRuleClicked();
    void loadQuerySelected(QAction *item);
    void newClicked();
    void cancelClicked();
    void saveClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildView();
    void showQuery(const QHSavedQuery &query);
    RuleRowView *makeRow(bool taskRow);
    void addRule();
    void removeRule(RuleRowView *row);
    void addTaskRule(const std::optional<QHQueryRule> &rule);
    void ensureTaskGroupBox();
    void removeTaskRule(RuleRowView *row);
    void removeTaskGroupBox();
    void clearRows();
    void refresh();
    void schedulePreviewCount();
    void finishPreviewCount(qint64 count);
    void reloadLoadQueryMenu();
    void applyLoadedQuery(const QHSavedQuery &query);
    void resetToNewQuery();
    void markChanged();
    void closePopover();
    QList<QHQueryRule> rulesOf(const QList<RuleRowView *> &rows) const;

    QComboBox *m_combinerPopup = nullptr;
    QWidget *m_rulesStackView = nullptr;
    QVBoxLayout *m_rulesStack = nullptr;
    QLabel *m_previewLabel = nullptr;
    QPushButton *m_addRuleButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_newButton = nullptr;
    QLineEdit *m_nameField = nullptr;
    QPushButton *m_addTaskRuleButton = nullptr;
    QList<RuleRowView *> m_ruleRows;
    TaskGroupBoxView *m_taskGroupBox = nullptr;
    QWidget *m_taskGroupRowsStack = nullptr;
    QList<RuleRowView *> m_taskGroupRows;
    bool m_hasUnsavedChanges = false;
    QToolButton *m_loadQueryPopup = nullptr;
    QMenu *m_loadQueryMenu = nullptr;
    bool m_previewCountRunning = false;
    bool m_previewCountPending = false;
    bool m_previewCountShown = false;
    bool m_newHasReturnKey = false;
    bool m_viewLoaded = false;
};

class QHQueryBuilderPopover : public QHPopover {
    Q_OBJECT
public:
    explicit QHQueryBuilderPopover(QWidget *parent = nullptr);

    // Told of the saved query, before the popover closes.
    std::function<void(const QHSavedQuery &)> onSave;
    QHQueryBuilderViewController *contentVC() const { return m_contentVC; }
    // Set on both the popover and its content before showing to edit a query.
    std::optional<QHSavedQuery> editingQuery;

private:
    QHQueryBuilderViewController *m_contentVC;
};
