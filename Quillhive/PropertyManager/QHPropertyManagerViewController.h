#pragma once
// The Property Manager's content: three panes side by side. On the left the collection's
// properties (Name, Type, Notes, Created; sortable, the order kept), in the middle the selected
// property's definition, saved as it is edited, on the right the notes that hold it, grouped by
// value. The counts come from one fetch of every note's property uses off the main thread; only
// the newest fetch is applied. Main thread only.

#include "QHCore/Properties/QHPropertyDefinition.h"
#include "QHCore/Properties/QHPropertyTidyUp.h"
#include "QHCore/PropertyStores/QHPropertyRewriterIndex.h"
#include "Quillhive/PropertyManager/QHPropertyTidyUpView.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHError;
class QHPropertyNotesPane;
class QHPropertyOptionsEditor;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QTableView;
class QToolButton;

// The rows of the property list.
class QHPropertyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { nameColumn, typeColumn, notesColumn, createdColumn, columnCount_ };

    using QAbstractTableModel::QAbstractTableModel;
    void setDefinitions(const QList<QHPropertyDefinition> &definitions);
    const QList<QHPropertyDefinition> &definitions() const { return m_definitions; }
    // Tells the view that only the Notes column changed.
    void countsChanged();
    void setCounts(const QHash<QUuid, int> *counts) { m_counts = counts; }
    // What the name cells mark: the rule dot and the tidy dot, with their lines in the tool tip.
    struct Marks {
        QStringList rules;
        QStringList tidy;
        friend bool operator==(const Marks &, const Marks &) = default;
    };
    enum Role { ruleDotRole = Qt::UserRole + 40, tidyDotRole };
    void setMarks(const QHash<QString, Marks> *marks) { m_marks = marks; }
    // Tells the view that the name cells' marks changed.
    void marksChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<QHPropertyDefinition> m_definitions;
    const QHash<QUuid, int> *m_counts = nullptr;
    const QHash<QString, Marks> *m_marks = nullptr;
};

class QHPropertyManagerViewController : public QWidget {
    Q_OBJECT
public:
    static inline const QString paneWidthsKey = QStringLiteral("QHPropertyManagerPaneWidths");
    static inline const QString sortKey = QStringLiteral("QHPropertyManagerSort");

    // What the list's context menu does with a property beyond showing it. Until an action is
    // registered its item is shown disabled.
    struct PropertyActions {
        std::function<void(QHPropertyManagerViewController &, const QHPropertyDefinition &)> rename;
        std::function<void(QHPropertyManagerViewController &, const QHPropertyDefinition &)> merge;
        std::function<void(QHPropertyManagerViewController &, const QHPropertyDefinition &)> remove;
    };
    static void setPropertyActions(PropertyActions actions);
    static const PropertyActions &propertyActions();

    explicit QHPropertyManagerViewController(QWidget *parent = nullptr);
    ~QHPropertyManagerViewController() override;

    // ---- The schema and its counts ----
    // Reads the schema into the list, keeps the selection and starts a usage fetch.
    void reload();
    // Starts a fetch of every note's property uses; nothing while the window is hidden.
    void refreshUsageCounts();
    // The properties of the notes open in editors, unsaved edits included.
    static QHash<QUuid, QHPropertyRewriter::Properties> openNotesProperties();
    std::optional<QHPropertyDefinition> selectedDefinition() const;
    // The property the detail pane's fields show: until the pane follows a new selection, the one
    // selected before.
    std::optional<QHPropertyDefinition> shownDefinition() const;
    const QList<QHPropertyDefinition> &definitions() const;
    const QHash<QUuid, int> &usageCounts() const { return m_usageCounts; }
    const QHPropertyRewriter::NotesByProperty &notesByProperty() const { return m_notesByProperty; }
    bool notesFetched() const { return m_notesFetched; }
    int usageGeneration() const { return m_usageGeneration; }
    // "In no notes" without a count, else "In 1 note", "In 0 notes", "In 5 notes".
    static QString usageText(std::optional<int> count);
    // The error's sentence, on this window when it is shown and shows no other alert, else modal.
    void showErrorAlert(const QHError &error);
    void showErrorAlert(const QString &message);

    // ---- The list ----
    // The list's order: a key ("name", "type", "notes", "created") and its direction.
    struct Sort {
        QString key;
        bool ascending = true;
        friend bool operator==(const Sort &, const Sort &) = default;
    };
    // The stored order; none unless it is an array of a string and a Boolean.
    static std::optional<Sort> storedSort();
    const std::optional<Sort> &sort() const { return m_sort; }
    // As a click on a column's header does: its first direction, then the other.
    void clickColumn(int column);
    QList<QHPropertyDefinition> sortedDefinitions(QList<QHPropertyDefinition> definitions) const;
    void resortKeepingSelection();
    void selectDefinition(const QUuid &id);
    // The list's context menu for a row, as it opens.
    void fillContextMenu(QMenu *menu, int row);
    // Saves the option edits of the property shown; true only when that started a rewrite run.
    bool commitOptionChanges();
    // The list's definitions read again from the schema, the table left as it is.
    void refreshDefinitionsQuietly();

    // ---- The detail ----
    void updateDetailPane();
    void reloadKeepingSelection();
    void commitDescription();
    void requiredChanged(bool on);
    // 1 Min Value, 2 Max Value, 3 Max Length.
    void validationFieldChanged(int tag);

    // ---- Create ----
    void showCreateProperty(const std::optional<QString> &initialName, QWidget *anchor);
    void createProperty(const QString &name, QHPropertyType type, const std::optional<QString> &description);
    // Keys notes use that no definition names exactly, with their number of notes.
    QMap<QString, int> leftoverNameCounts() const;
    // "Date, in 3 notes · When it is due".
    QString definitionSummary(const QHPropertyDefinition &definition) const;

    // ---- Tidy up ----
    static inline const QString keptFindingsKey = QStringLiteral("QHPropertyTidyUpKept");
    using Finding = QHPropertyTidyUp::Finding;
    // The findings, the row's count, the list's marks and, while tidying up, the cards again.
    void refreshFindings();
    // The row's click: the mode goes on (a second click leaves it on).
    void tidyUpClicked();
    void selectFinding(const Finding &finding);
    void performTidyUpAction(const QHPropertyTidyUpView::Action &action, const Finding &finding, QWidget *sender);
    void addStrayValuesAsOptions(const Finding &finding);
    static QSet<QString> keptFindings();
    static void saveKeptFindings(const QSet<QString> &kept);
    // A text property standing for a key no property defines; the same one for a name while the
    // manager lives.
    QHPropertyDefinition leftoverDefinition(const QString &name);
    bool isTidyingUp() const { return m_isTidyingUp; }
    const QList<Finding> &findings() const { return m_findings; }
    const std::optional<QString> &selectedFindingID() const { return m_selectedFindingID; }
    const QHash<QString, QHPropertyListModel::Marks> &findingMarks() const { return m_findingMarks; }
    QHTidyUpRowView *tidyUpRow() const { return m_tidyUpRow; }
    QHPropertyTidyUpView *tidyUpView() const { return m_tidyUpView; }
    QLabel *middleHeaderLabel() const { return m_middleHeaderLabel; }

    // ---- The notes pane ----
    void updateNotesPane();
    void updateNotesPaneForFinding();
    // One refetch 0.3 s after the first of a burst of property changes.
    void scheduleNotesRefresh();

    // ---- The window ----
    void applySavedPaneWidths();
    void windowWillClose();
    // From the moment the window hides until it shows again.
    bool isDisappearing() const { return m_isDisappearing; }

    // The stored database views that name a property, from the last lookup, and the property whose
    // lookup runs; both cleared at the end of each edit of the name.
    struct ViewReferences {
        QUuid id;
        QStringList views;
    };
    std::optional<ViewReferences> referencesNoteViews;
    std::optional<QUuid> referencesNoteReading;

    QSplitter *splitView() const { return m_split; }
    QTableView *tableView() const { return m_table; }
    QHPropertyListModel *listModel() const { return m_model; }
    QToolButton *addButton() const { return m_addButton; }
    QLabel *countLabel() const { return m_countLabel; }
    QLineEdit *nameField() const { return m_nameField; }
    // Under the name field while a new name is typed: what it collides with and what else a
    // rename changes; hidden when there is nothing to say.
    QLabel *renameWarningLabel() const { return m_renameWarningLabel; }
    QPlainTextEdit *descriptionField() const { return m_descriptionField; }
    QLabel *typeLabel() const { return m_typeLabel; }
    QLabel *usageLabel() const { return m_usageLabel; }
    QLabel *createdLabel() const { return m_createdLabel; }
    QLabel *builtInBadge() const { return m_builtInBadge; }
    QLabel *emptyDetailLabel() const { return m_emptyDetailLabel; }
    QCheckBox *requiredCheckbox() const { return m_requiredCheckbox; }
    QLineEdit *minValueField() const { return m_minValueField; }
    QLineEdit *maxValueField() const { return m_maxValueField; }
    QLineEdit *maxLengthField() const { return m_maxLengthField; }
    QHPropertyOptionsEditor *optionsEditor() const { return m_options; }
    QHPropertyNotesPane *notesPane() const { return m_notesPane; }

signals:
    // A usage fetch's result was applied.
    void usageApplied(int generation);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildListPane();
    QWidget *buildDetailPane();
    void usageFetched(int generation, QHPropertyRewriter::NotesByProperty notes);
    void selectionChanged();
    void paneDividerMoved(int position, int index);
    void saveDefinition(QHPropertyDefinition definition);
    // Selects the row of the property; false when the list has none.
    bool selectRowOf(const QUuid &id, bool scroll);
    void showSortIndicator();
    bool isWindowVisible() const;

    QList<QHPropertyDefinition> m_definitions;
    QHash<QUuid, int> m_usageCounts;
    QHPropertyRewriter::NotesByProperty m_notesByProperty;
    int m_usageGeneration = 0;
    QElapsedTimer m_notesRequestedAt;
    bool m_notesFetched = false;
    bool m_notesRefreshScheduled = false;
    std::optional<QUuid> m_lastSelectedDefinitionID;
    std::optional<Sort> m_sort;
    bool m_paneWidthsApplied = false;
    bool m_isApplyingPaneWidths = false;
    bool m_isDisappearing = false;
    bool m_isTidyingUp = false;
    QList<Finding> m_findings;
    std::optional<QString> m_selectedFindingID;
    QHash<QString, QHPropertyListModel::Marks> m_findingMarks;
    QHash<QString, QHPropertyDefinition> m_leftoverDefinitions;

    QSplitter *m_split = nullptr;
    QHPropertyListModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QToolButton *m_addButton = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_middleHeaderLabel = nullptr;
    QScrollArea *m_detailScroll = nullptr;
    QLabel *m_emptyDetailLabel = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_renameWarningLabel = nullptr;
    QPlainTextEdit *m_descriptionField = nullptr;
    QLabel *m_typeLabel = nullptr;
    QLabel *m_usageLabel = nullptr;
    QLabel *m_createdLabel = nullptr;
    QLabel *m_builtInBadge = nullptr;
    QWidget *m_optionsEditor = nullptr;
    QHPropertyOptionsEditor *m_options = nullptr;
    QCheckBox *m_requiredCheckbox = nullptr;
    QWidget *m_minValueRow = nullptr;
    QWidget *m_maxValueRow = nullptr;
    QWidget *m_maxLengthRow = nullptr;
    QLineEdit *m_minValueField = nullptr;
    QLineEdit *m_maxValueField = nullptr;
    QLineEdit *m_maxLengthField = nullptr;
    QHPropertyNotesPane *m_notesPane = nullptr;
    QHTidyUpRowView *m_tidyUpRow = nullptr;
    QHPropertyTidyUpView *m_tidyUpView = nullptr;
};

// The pane header: the title in capitals, a spacer, then the accessories; 32 high.
QWidget *qhPropertyManagerPaneHeader(const QString &title, const QList<QWidget *> &accessories, QLabel **titleLabel = nullptr);
// A label in the secondary label colour at the size.
QLabel *qhPropertyManagerSecondaryLabel(const QString &text = {}, qreal pointSize = 12);
