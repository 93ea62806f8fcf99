#include "Quillhive/DatabaseViews/QHEditorMenus.h"

#include <QComboBox>
#include <QLocale>
#include <QStandardItemModel>

#include <cmath>

namespace QHEditorMenus {

void addItem(QComboBox *popup, const QString &title, const QVariant &data, int tag)
{
    popup->addItem(title, data);
    popup->setItemData(popup->count() - 1, tag, tagRole);
}

void addHeader(QComboBox *popup, const QString &title)
{
    popup->addItem(title);
    if (auto *model = qobject_cast<QStandardItemModel *>(popup->model())) {
        QStandardItem *item = model->item(popup->count() - 1);
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
}

bool selectData(QComboBox *popup, const QVariant &value)
{
    for (int i = 0; i < popup->count(); ++i) {
        const QVariant data = popup->itemData(i);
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
    return popup->currentIndex() < 0 ? 0 : popup->currentData(tagRole).toInt();
}

std::optional<double> finiteNumber(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    bool ok = false;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double value = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace QHEditorMenus
