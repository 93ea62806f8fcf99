#pragma once
// The pop-up menus of the database window's editors: items that carry a raw key as their data
// (rows are read back by data, never by titles), disabled header items, and the reading of a
// typed number, which the editors share.

#include <QString>
#include <QVariant>

#include <optional>

class QComboBox;

namespace QHEditorMenus {

// The role of an item's tag, a number some editors tell items apart by besides their data.
constexpr int tagRole = Qt::UserRole + 1;

void addItem(QComboBox *popup, const QString &title, const QVariant &data, int tag = 0);
// Disabled, carrying nothing.
void addHeader(QComboBox *popup, const QString &title);
// The first item whose data equals the value; false (the selection kept) when none does.
bool selectData(QComboBox *popup, const QVariant &value);
QVariant selectedData(const QComboBox *popup);
int selectedTag(const QComboBox *popup);

// The whole text read as a number in the C locale: no surrounding spaces, and never an infinity
// or not-a-number, which no view file can hold.
std::optional<double> finiteNumber(const QString &text);

} // namespace QHEditorMenus

#include <QLabel>
#include <QMouseEvent>

#include <functional>

// A label that reports a click, as the editors' close "×" does; the pointing hand shows over it
// when asked.
class QHClickLabel : public QLabel {
public:
    explicit QHClickLabel(const QString &text, QWidget *parent = nullptr)
        : QLabel(text, parent)
    {
    }
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
};
