#pragma once
// The content of the Outline tab's section peek as the tab drives it: the note's rows as one page,
// focused on a heading, telling its owner when the pointer enters or leaves it and which row a
// click named. The folder that renders the page registers how one is made; without that no peek
// opens. Main thread only.

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QHOutlinePeekContent : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    // Makes the content inside its parent, the popover that shows it: a web view is better made
    // in the window it renders in than moved into it.
    using Factory = std::function<QHOutlinePeekContent *(QWidget *parent)>;

    static void setFactory(Factory factory);
    static const Factory &factory();

    // Told true when the pointer enters the peek, false when it leaves it.
    std::function<void(bool)> onPointerInside;
    // Told the paragraph id of the row a click in the page named.
    std::function<void(const QUuid &)> onRowClicked;

    using QWidget::show;
    // Shows the page of the rows (markdown with a marker per row, rowIDs by marker number) with
    // the focused row banded; the same markdown again only moves the band.
    virtual void show(const QString &markdown, const QList<QUuid> &rowIDs, const QUuid &focus) = 0;
    // Forgets the page, so that the next show renders again.
    virtual void resetPage() = 0;
};
