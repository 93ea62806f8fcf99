#pragma once
// The pop-up menus of the database window's editors: items that carry a raw key as their data
// (rows are read back by data, never by titles), disabled header items, and the reading of a
// typed number, which the editors share.

#include <QLabel>
#include <QMouseEvent>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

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

// The popovers' header: the title (13 pt semibold, the theme's body text) and the close "×"
// (14 pt medium, the theme's light text) that calls onClose.
QHBoxLayout *titleHeader(QWidget *owner, const QString &title, std::function<void()> onClose);
// A push button of the owner's at the end of the row, which Return does not press.
QPushButton *addButton(QWidget *owner, QHBoxLayout *row, const QString &title);
// Return and Enter anywhere in the owner run the action, as a default button's would.
void runOnReturn(QWidget *owner, std::function<void()> action);

// The whole text read as a number in the C locale: no surrounding spaces, and never an infinity
// or not-a-number, which no view file can hold.
std::optional<double> finiteNumber(const QString &text);

} // namespace QHEditorMenus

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
