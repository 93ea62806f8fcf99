#pragma once
// The check box list behind the board's status, project and context buttons: a button that
// clears the filter and one check box per choice, scrolling when long. It knows nothing of the
// filters: the board says which rows there are, which are ticked and what a click does, and shows
// it again, rebuilt, on every click of its button. Main thread only.

#include "Quillhive/Widgets/QHPopover.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

class QHBoardFilterPopover : public QObject {
    Q_OBJECT
public:
    struct Row {
        QString identifier;
        QString title;
    };

    static constexpr int smallestWidth = 200;
    static constexpr int largestWidth = 320;
    static constexpr int largestHeight = 360;

    explicit QHBoardFilterPopover(QObject *parent = nullptr);
    ~QHBoardFilterPopover() override;

    void show(QWidget *anchor, const QString &clearTitle, const QList<Row> &rows,
        const std::function<bool(const QString &)> &isSelected, std::function<void(const QString &)> onToggle,
        std::function<void()> onClearAll);
    // The popover of the last showing; none before the first.
    QHPopover *popover() const { return m_popover; }
    void close();

private:
    QPointer<QHPopover> m_popover;
    std::function<void(const QString &)> m_onToggle;
    std::function<void()> m_onClearAll;
};
