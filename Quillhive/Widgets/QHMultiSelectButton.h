#pragma once
// A push button for choosing several values out of a fixed list. Its title is the chosen values in
// list order, joined with ", ", or "Select…" when none is chosen; a click opens a popover with one
// checkbox per value, and every tick takes effect at once while the popover stays open.

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringList>

#include <functional>

class QHPopover;

class QHMultiSelectButton : public QPushButton {
    Q_OBJECT
public:
    QHMultiSelectButton(const QStringList &options, const QSet<QString> &selected,
        const QSet<QString> &offListValues, QWidget *parent = nullptr);

    const QStringList &allOptions() const { return m_allOptions; }
    // Values outside the options stay in the set but never show.
    const QSet<QString> &selected() const { return m_selected; }
    const QSet<QString> &offListValues() const { return m_offListValues; }
    // The options that are chosen, in option order, and the same joined with ", ".
    QStringList orderedSelection() const;
    QString joinedSelection() const;

    // Told with the ordered selection after every tick in the popover.
    std::function<void(const QStringList &)> onSelectionChanged;

    // The popover last opened, while it exists.
    QHPopover *popover() const { return m_popover; }
    // Closes the popover when it is shown; otherwise opens a fresh one from the current choice.
    void toggleOptionsPopover();

private:
    void updateTitle();

    QStringList m_allOptions;
    QSet<QString> m_selected;
    QSet<QString> m_offListValues;
    QPointer<QHPopover> m_popover;
};
