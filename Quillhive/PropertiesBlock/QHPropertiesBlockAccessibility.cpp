/*
 * Gives Qt's accessibility layer an interface for the block's painted widgets, which draw their
 * own content and so have no standard control to describe them. Qt calls the factory with an
 * object; the factory picks an interface by the widget's class, and a press from assistive
 * technology then runs the same callback or method as the widget's own use.
 */
#include "QHPropertiesBlockAccessibility.h"

#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"
#include "Quillhive/PropertiesBlock/QHPropertyValueEditors.h"

#include <QAccessibleWidget>

namespace {

// A widget with a fixed role and at most one action. An empty press function means plain text: no
// action is listed, and doAction() does nothing.
class PaintedView : public QAccessibleWidget {
public:
    PaintedView(QWidget *widget, QAccessible::Role role, std::function<bool()> press)
        : QAccessibleWidget(widget, role)
        , m_press(std::move(press))
    {
    }
    QStringList actionNames() const override { return m_press ? QStringList { pressAction() } : QStringList(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && m_press)
            m_press();
    }

private:
    std::function<bool()> m_press;
};

class Stars : public QAccessibleWidget {
public:
    explicit Stars(QHPropertyStarsView *stars)
        : QAccessibleWidget(stars, QAccessible::Slider)
        , m_stars(stars)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        // Only the value is worded here; name, description and the rest come from the base class.
        if (kind == QAccessible::Value)
            return QStringLiteral("%1 of 5").arg(m_stars->rating());
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return { increaseAction(), decreaseAction() }; }
    void doAction(const QString &action) override
    {
        if (action == increaseAction())
            m_stars->increment();
        else if (action == decreaseAction())
            m_stars->decrement();
    }

private:
    QHPropertyStarsView *m_stars;
};

// Qt offers every kind of object to an installed factory, not just this block's. A null answer
// means "not mine" and lets Qt try elsewhere, so anything unknown must fall through to the end.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *header = dynamic_cast<QHPropertiesHeaderView *>(widget))
        return new PaintedView(header, QAccessible::Button, [header] {
            // The callback is looked up at the moment of the press, so one set or replaced after
            // the interface was made still works.
            if (header->onToggle)
                header->onToggle();
            return true;
        });
    if (auto *add = dynamic_cast<QHPropertiesAddRowView *>(widget))
        return new PaintedView(add, QAccessible::Button, [add] {
            if (add->onClick)
                add->onClick();
            return true;
        });
    if (auto *chips = dynamic_cast<QHPropertyChipsView *>(widget))
        return new PaintedView(chips, chips->enabled ? QAccessible::Button : QAccessible::StaticText,
            chips->enabled ? std::function<bool()>([chips] {
                chips->press();
                return true;
            })
                           : std::function<bool()>());
    if (auto *text = dynamic_cast<QHPropertyTextView *>(widget))
        return new PaintedView(text, text->clickable ? QAccessible::Button : QAccessible::StaticText,
            text->clickable ? std::function<bool()>([text] {
                text->press();
                return true;
            })
                            : std::function<bool()>());
    if (auto *stars = dynamic_cast<QHPropertyStarsView *>(widget))
        return new Stars(stars);
    // The block itself is a group, which gives the rows inside it a common container.
    if (dynamic_cast<QHPropertiesBlockView *>(widget))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void QHPropertiesBlockAccessibility::install()
{
    // A static local is initialised once, so making many blocks still installs a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}
