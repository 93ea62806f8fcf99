#pragma once
// The inspector's References tab: every note that holds a wiki link to the editor's note, once
// each, sorted by title, with the linking paragraph cleaned to one line beneath the title. A click
// opens that note at the paragraph. It reads the index's link rows and changes nothing. Main
// thread only.

#include "Quillhive/Inspector/QHInspectorTab.h"

#include <QAbstractListModel>
#include <QMetaObject>
#include <QStyledItemDelegate>

class QHModelContext;
class QLabel;
class QListView;

struct ReferenceItem {
    QUuid sourceNoteID;
    QString sourceNoteTitle;
    // The link paragraph trimmed and cleaned; may be empty.
    QString contextText;
    // The paragraph exactly as the link row stores it.
    QString paragraphHint;
    qint64 paragraphIndex = 0;

    friend bool operator==(const ReferenceItem &, const ReferenceItem &) = default;
};

// The rows of the list; each row's height depends on whether it has a context line.
class QHReferencesModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { contextRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setReferences(const QList<ReferenceItem> &references);
    const QList<ReferenceItem> &references() const { return m_references; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ReferenceItem> m_references;
};

// Draws a row: the note icon, the title and, when there is one, the context line, both cut with
// an ellipsis; 40 pixels high with a context line and 24 without.
class QHReferenceRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int heightWithContext = 40;
    static constexpr int heightWithoutContext = 24;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class QHReferencesViewController : public QHInspectorTabController {
    Q_OBJECT

public:
    explicit QHReferencesViewController(QWidget *parent = nullptr);
    ~QHReferencesViewController() override;

    // Makes the inspector offer this tab.
    static void registerWithInspector();

    // The link paragraph as one clean line: heading marks, a list or number prefix, a quote mark
    // and a task box at its start removed, in that order.
    static QString cleanedContext(const QString &paragraph);
    // "No References", "1 Reference", "3 References".
    static QString headerText(qsizetype count);
    // The notes linking to the note, one item per note (its first link row), sorted by title
    // with equal titles in the order the index gave them. A failed fetch gives none.
    static QList<ReferenceItem> references(const QUuid &noteID, QHModelContext &context);

    void startObserving() override;
    void stopObserving() override;
    void refresh() override { reload(); }
    void reload();

    // Opens the reference of the row; rows outside the list do nothing.
    void rowClicked(int row);

    const QList<ReferenceItem> &items() const { return m_model->references(); }
    QLabel *headerLabel() const { return m_headerLabel; }
    QListView *tableView() const { return m_tableView; }
    // The open note of the editor, or none.
    std::optional<QUuid> openNoteID() const;

private:
    void applyTheme();
    void linkRowsChanged(const QVariantMap &userInfo);

    QLabel *m_headerLabel = nullptr;
    QListView *m_tableView = nullptr;
    QHReferencesModel *m_model = nullptr;
    QMetaObject::Connection m_renameObserver;
    QMetaObject::Connection m_linkRowsObserver;
};
