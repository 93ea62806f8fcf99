/*
 * Builds the Repeat menu and reads a picked item back: each rule item holds its rule as item data,
 * so a handler given only the QAction can recover the choice through of().
 */
#include "QHRepeatChoice.h"

#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QAction>
#include <QMenu>

Q_DECLARE_METATYPE(std::optional<QHTaskRepeat>)

namespace {

QAction *addItem(QMenu *menu, const QString &title, const std::optional<QHTaskRepeat> &rule, bool ticked,
    const std::function<void(QAction *)> &choose)
{
    QAction *item = menu->addAction(title);
    item->setData(QVariant::fromValue(rule));
    item->setCheckable(true);
    item->setChecked(ticked);
    QObject::connect(item, &QAction::triggered, menu, [item, choose] {
        if (choose)
            choose(item);
    });
    return item;
}

} // namespace

QMenu *QHRepeatChoice::menu(const std::optional<QHTaskRepeat> &rule, const QDateTime &anchor,
    std::function<void(QAction *)> choose, std::function<void(QAction *)> custom)
{
    const QHCalendar calendar = QHCalendar::current();
    auto *menu = new QMenu(QStringLiteral("Repeat"));
    menu->setIcon(QIcon(QHSymbolImage::templateImage(QStringLiteral("repeat"), 16, menu->devicePixelRatioF())));
    bool matched = false;
    for (const QHTaskRepeat::Choice &choice : QHTaskRepeat::choices(anchor, calendar)) {
        // Two empty optionals compare equal, so with no current rule the choice without a rule is
        // the one ticked.
        const bool ticked = choice.rule == rule;
        matched = matched || ticked;
        addItem(menu, choice.title, choice.rule, ticked, choose);
        if (!choice.rule)
            menu->addSeparator();
    }
    menu->addSeparator();
    // A current rule that matched no listed choice gets its own ticked item, so the menu still
    // shows what is set.
    if (rule && !matched)
        addItem(menu, rule->summary(anchor, calendar), rule, true, choose);
    QAction *customItem = menu->addAction(QStringLiteral("Custom\u2026"));
    QObject::connect(customItem, &QAction::triggered, menu, [customItem, custom] {
        if (custom)
            custom(customItem);
    });
    return menu;
}

std::optional<QHRepeatChoice> QHRepeatChoice::of(const QAction *item)
{
    // The type is checked first because value() on an item without data, such as "Custom…", would
    // give an empty optional, which reads as no repeat.
    if (!item || item->data().metaType() != QMetaType::fromType<std::optional<QHTaskRepeat>>())
        return std::nullopt;
    return QHRepeatChoice(item->data().value<std::optional<QHTaskRepeat>>());
}
