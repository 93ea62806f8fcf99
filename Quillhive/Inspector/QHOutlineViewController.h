#pragma once
// The inspector's Outline tab: the headings of the editor's note, with the hoisted root row and
// folded list rows, each with its fold button and the count of the tasks below it. The row of the
// section holding the caret stays selected; a click reveals the row's paragraph in the editor,
// unfolding what hides it, and the fold button folds or unfolds the row. Typing rebuilds the list
// 0.3 s after the last character edit. Main thread only.

#include "QHCore/DocumentModel/QHParagraphList.h"
#include "Quillhive/Inspector/QHInspectorTab.h"

#include <QMetaObject>

class QLabel;
class QListWidget;
class QTimer;

struct QHOutlineItem {
    QUuid paragraphID;
    qsizetype paragraphIndex = 0;
    int level = 1;
    QString text;
    bool isHeading = false;
    bool hasChildren = false;
    bool isFolded = false;
    int taskCount = 0;
    int doneTaskCount = 0;
    bool isHoistRoot = false;
};

class QHOutlineViewController : public QHInspectorTabController {
    Q_OBJECT

public:
    static constexpr int refreshDelayMilliseconds = 300;

    explicit QHOutlineViewController(QWidget *parent = nullptr);
    ~QHOutlineViewController() override;

    // The rows of the paragraphs: headings, the hoist root and folded rows outside code and tables.
    static QList<QHOutlineItem> buildItems(
        const QHParagraphList &paragraphs, const QString &storageText, const std::optional<QUuid> &hoistRoot);
    // The row of the section holding the caret: the last row starting at or before it, else 0.
    static int rowForCaret(const QList<QHOutlineItem> &items, const QHParagraphList &paragraphs, qsizetype caret);

    void startObserving() override;
    void stopObserving() override;
    void refresh() override;

    const QList<QHOutlineItem> &items() const { return m_items; }
    QListWidget *tableView() const { return m_table; }
    QLabel *emptyLabel() const { return m_emptyLabel; }
    bool refreshPending() const;

    void rowClicked(int row);
    // completely: the row and every folded row under it.
    void foldToggled(int row, bool completely);
    void followCaret();

private:
    void applyTheme();
    QWidget *makeCell(int row) const;

    QListWidget *m_table = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QList<QHOutlineItem> m_items;
    QMetaObject::Connection m_textObserver;
    QMetaObject::Connection m_selectionObserver;
    QMetaObject::Connection m_hoistObserver;
};
