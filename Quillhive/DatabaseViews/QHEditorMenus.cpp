/*
 * Builds and reads the pop-up menus, headers and buttons the editors have in common. An item
 * stores its key under the combo box's default data role and its tag under tagRole, and the select
 * and read functions work on these two alone, so titles can change freely. The widgets made here
 * belong to the owner passed in.
 */
#include "Quillhive/DatabaseViews/QHEditorMenus.h"

#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHControlStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>

#include <cmath>

namespace QHEditorMenus {

void addItem(QComboBox *popup, const QString &title, const QVariant &data, int tag)
{
    popup->addItem(title, data);
    // The item just added is the last one, hence count() - 1.
    popup->setItemData(popup->count() - 1, tag, tagRole);
}

void addHeader(QComboBox *popup, const QString &title)
{
    popup->addItem(title);
    // Flags can be changed for a single item only in a standard item model, which a QComboBox has
    // by default; with another model the header would stay selectable.
    if (auto *model = qobject_cast<QStandardItemModel *>(popup->model())) {
        QStandardItem *item = model->item(popup->count() - 1);
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
}

bool selectData(QComboBox *popup, const QVariant &value)
{
    for (int i = 0; i < popup->count(); ++i) {
        const QVariant data = popup->itemData(i);
        // Headers carry no data. Skipping invalid data keeps an invalid value from selecting one
        // of them.
        if (data.isValid() && data == value) {
            popup->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

QVariant selectedData(const QComboBox *popup)
{
    return popup->currentIndex() < 0 ? QVariant() : popup->currentData();
}

int selectedTag(const QComboBox *popup)
{
    // 0 is also the tag of items added without one, so it does not prove that nothing is selected.
    return popup->currentIndex() < 0 ? 0 : popup->currentData(tagRole).toInt();
}

QHBoxLayout *titleHeader(QWidget *owner, const QString &title, std::function<void()> onClose)
{
    auto *label = new QLabel(title, owner);
    label->setFont(QHControlStyle::systemFont(owner, 13, QFont::DemiBold));
    QPalette titlePalette = label->palette();
    titlePalette.setColor(QPalette::WindowText, QHTheme::shared().color(QHColorRole::bodyText));
    label->setPalette(titlePalette);
    auto *close = new QHClickLabel(QStringLiteral("\u00D7"), owner);
    close->setObjectName(QStringLiteral("closeLabel"));
    close->setFont(QHControlStyle::systemFont(owner, 14, QFont::Medium));
    QPalette lightPalette = close->palette();
    lightPalette.setColor(QPalette::WindowText, QHTheme::shared().color(QHColorRole::lightText));
    close->setPalette(lightPalette);
    close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    close->onClick = std::move(onClose);
    // Made without a parent, so the caller has to put it into a layout of its own.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 4);
    header->addWidget(label, 1);
    header->addWidget(close);
    return header;
}

QPushButton *addButton(QWidget *owner, QHBoxLayout *row, const QString &title)
{
    auto *button = new QPushButton(title, owner);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

void runOnReturn(QWidget *owner, std::function<void()> action)
{
    // Qt treats the main Return key and the keypad's Enter as two keys, so each gets a shortcut.
    for (const QKeySequence &key : { QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter) }) {
        auto *shortcut = new QShortcut(key, owner);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, owner, action);
    }
}

std::optional<double> finiteNumber(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    QLocale c = QLocale::c();
    // Without this, "1,000" would be read as 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double value = c.toDouble(text, &ok);
    // The conversion also accepts words such as "inf" and "nan", which this turns away.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace QHEditorMenus
