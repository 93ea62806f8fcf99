#pragma once
// The column chooser of a database view over notes, shown in a popover: the built-in columns, one
// column per defined property and the computed columns, each section collapsible; computed columns
// are added, edited and removed through the computed column builder. Every change edits the
// chooser's own copy of the view and hands a copy to onChange; nothing is stored here.

#include "QHCore/DatabaseViews/QHDatabaseView.h"

#include "Quillhive/DatabaseViews/QHComputedColumnBuilderViewController.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

class QHDatabaseColumnsViewController : public QWidget {
    Q_OBJECT
public:
    QHDatabaseColumnsViewController(
        const QHDatabaseView &dbView, std::function<void(const QHDatabaseView &)> onChange, QWidget *parent = nullptr);

    QPointer<QHPopover> popover;
    const QHDatabaseView &dbView() const { return m_dbView; }

    // The content's fitting height + 80, within 200 to 500; 280 wide.
    QSize preferredContentSize() const;

    // The actions of the chooser's controls, with the control as sender.
    void builtInToggled(QCheckBox *sender);
    void propertyToggled(QCheckBox *sender);
    void computedToggled(QCheckBox *sender);
    void editComputedColumn(QAbstractButton *sender);
    void removeComputedColumn(QAbstractButton *sender);
    void addComputedColumn();
    void closePopover();
    void rebuildComputedList();

    QList<QCheckBox *> builtInBoxes() const { return m_builtInBoxes; }
    QList<QCheckBox *> propertyBoxes() const { return m_propertyBoxes; }
    QWidget *computedContent() const { return m_computedContent; }
    QWidget *propertiesContent() const { return m_propertiesContent; }
    // The builder last opened from the chooser, while it is open.
    QHComputedColumnBuilderViewController *openBuilder() const { return m_builder; }

private:
    QWidget *makeSection(const QString &symbol, const QString &title, QWidget *content, bool expanded);
    QWidget *makeAddComputedRow();
    QWidget *makeContentStack();
    void changed();
    void presentBuilder(QHComputedColumnBuilderViewController *builder, QWidget *anchor, Qt::Edge edge);

    QHDatabaseView m_dbView;
    std::function<void(const QHDatabaseView &)> m_onChange;
    QWidget *m_contentStack = nullptr;
    QWidget *m_builtInContent = nullptr;
    QWidget *m_propertiesContent = nullptr;
    QWidget *m_computedContent = nullptr;
    QVBoxLayout *m_computedStack = nullptr;
    QList<QCheckBox *> m_builtInBoxes;
    QList<QCheckBox *> m_propertyBoxes;
    QPointer<QHComputedColumnBuilderViewController> m_builder;
};
