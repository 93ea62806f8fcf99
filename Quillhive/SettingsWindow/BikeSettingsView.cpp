/*
 * Shows one switch per badge, in groups, and saves the set of hidden badge ids when a switch is
 * turned. The constructor first builds the groups that need no stored properties; reload then
 * reads the properties off the main thread and has build replace the switches if the groups
 * differ. m_hidden is shared by these steps and holds what is hidden, so a switch is on when its
 * id is absent from it.
 */
#include "BikeSettingsView.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Commands/QHMenuText.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Sidebar/QHExternalFoldersStore.h"
#include "Quillhive/SettingsWindow/QHSettingsForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

using namespace QHSettingsForm;

namespace {

QLabel *caption(QGroupBox *section, const QString &text)
{
    return addHelp(section, text);
}

} // namespace

// Keeps the first control for an id across all groups, so that no two switches stand for one id,
// and drops a group left with none. With x and y in the first group and only y in the second, the
// result is the first group alone.
BikeSettingsView::Groups BikeSettingsView::distinct(const Groups &groups)
{
    QSet<QString> seen;
    Groups kept;
    for (const auto &[group, controls] : groups) {
        QList<QHBikeSettings::BadgeControl> first;
        for (const QHBikeSettings::BadgeControl &control : controls) {
            if (seen.contains(control.id))
                continue;
            seen.insert(control.id);
            first.append(control);
        }
        if (!first.isEmpty())
            kept.append({ group, first });
    }
    return kept;
}

bool BikeSettingsView::isAvailable()
{
    // Without an active collection the second argument below is false.
    const std::optional<QHCollectionRecord> active = QHCollectionStore::shared().activeCollection();
    return QHBikeSettings::isAvailable(
        !QHExternalFoldersStore::shared().folders().isEmpty(), active && active->isDefault);
}

BikeSettingsView::BikeSettingsView(const QHPreferencesContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    QVBoxLayout *form = column(this);
    QGroupBox *opening = section(form, QString());
    opening->setFlat(true);
    caption(opening,
        QStringLiteral("Which attributes appear as badges after a row's text. Hiding one changes only what is DRAWN "
                       "— the attribute stays in the file."));
    // The group sections stand in a column of their own, made again when the properties change.
    auto *holder = new QWidget(this);
    m_groupsColumn = new QVBoxLayout(holder);
    m_groupsColumn->setContentsMargins(0, 0, 0, 0);
    m_groupsColumn->setSpacing(12);
    form->insertWidget(form->count() - 1, holder);
    QGroupBox *closing = section(form, QString());
    closing->setFlat(true);
    caption(closing,
        QStringLiteral("Bike has its own badge settings under Bike ▸ Settings ▸ Extensions ▸ Attributes. The two are "
                       "separate: Quillhive cannot read Bike's preferences, so a row hidden here may still show a "
                       "badge in Bike, and the other way round."));

    // Until the properties are read, the switches every collection has.
    m_hidden = QHEditorSettings::hiddenBikeBadges(m_context.defaults);
    // m_hidden has to be read before this call, since build sets each switch from it.
    build(distinct(QHBikeSettings::grouped({})));
    reload();
}

void BikeSettingsView::registerPane()
{
    QHPreferencesWindowController::registerPane(QHPreferencesTab::bike,
        [](const QHPreferencesContext &context) -> QWidget * { return new BikeSettingsView(context); });
}

void BikeSettingsView::showEvent(QShowEvent *event)
{
    // Picks up badges and properties that changed while the pane was out of sight.
    reload();
    QWidget::showEvent(event);
}

void BikeSettingsView::reload(std::function<void()> loaded)
{
    m_hidden = QHEditorSettings::hiddenBikeBadges(m_context.defaults);
    // The existing switches follow the stored set at once, without waiting for the properties.
    for (const auto &[id, box] : std::as_const(m_switches))
        setChecked(box, !m_hidden.contains(id));
    // Only the newest reload may rebuild. If reload 5 starts while 4 is still reading, the result
    // of 4 finds 5 in m_generation and is dropped, whichever finishes first.
    const int generation = ++m_generation;
    qhOffMain(
        this, [] { return distinct(QHBikeSettings::grouped(QHPropertySchemaStore::shared().loadAll())); },
        [this, generation, loaded = std::move(loaded)](const Groups &groups) {
            // Equal groups keep their widgets, whose states were already set above.
            if (generation == m_generation && groups != m_groups)
                build(groups);
            // Runs for a dropped or unchanged result too, so a caller waiting on it still hears
            // back.
            if (loaded)
                loaded();
        });
}

void BikeSettingsView::build(const Groups &groups)
{
    m_groups = groups;
    // The list holds plain pointers to check boxes that the delete below destroys with their
    // parent, so it is emptied along with them.
    m_switches.clear();
    delete m_groupsBox;
    m_groupsBox = new QWidget;
    auto *column = new QVBoxLayout(m_groupsBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const auto &[group, controls] : groups) {
        auto *box = new QGroupBox(QHBikeSettings::title(group), m_groupsBox);
        new QVBoxLayout(box);
        for (const QHBikeSettings::BadgeControl &control : controls) {
            // The handler outlives this loop and the groups passed in, so it captures a copy of
            // the id.
            const QString id = control.id;
            // Property names show as they are written: no mnemonic is made of them.
            QCheckBox *toggle = addSwitch(box, QHMenuText::escaped(control.label), {}, [this, id](bool on) {
                toggled(id, on);
            });
            toggle->setAccessibleName(control.label);
            setChecked(toggle, !m_hidden.contains(id));
            m_switches.append({ id, toggle });
            if (control.detail)
                caption(box, *control.detail);
        }
        caption(box, QHBikeSettings::footer(group));
        column->addWidget(box);
    }
    // The box was made without a parent; adding it to the layout gives it to the widget that holds
    // the column.
    m_groupsColumn->addWidget(m_groupsBox);
}

void BikeSettingsView::toggled(const QString &id, bool on)
{
    if (on)
        m_hidden.remove(id);
    else
        m_hidden.insert(id);
    // Writes the whole set, so hidden ids that have no switch at present are kept: with a and b
    // hidden and a switch only for a, turning a on stores b alone.
    QHEditorSettings::setHiddenBikeBadges(m_context.defaults, m_hidden);
}
