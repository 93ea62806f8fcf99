/*
 * Holds the known contexts, the ticks and the typed filter as separate state and rebuilds the
 * visible rows from them when the filter or the set of contexts changes. Opening lists the ticked
 * contexts at once with the count 0 and fills in the real counts when the read off the main thread
 * returns, unless a later opening has begun. A key or a click on a row either toggles its context
 * or starts a new one, whose name passes a near-match question before it is ticked. Closing goes
 * through one guarded step, so the delegate hears at most one answer per opening.
 */
#include "QHContextPickerPanel.h"

#include "QHCore/Queries/QHTaskContextStore.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>

#include <algorithm>

namespace {

constexpr int panelWidth = 260;

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// The same order that the QMap in takeCounts gives, so a name added later lands where a reload
// would put it: "phone" goes between "home" and "work".
void sortByName(QList<QHContextPickerPanel::Context> &contexts)
{
    std::stable_sort(contexts.begin(), contexts.end(),
        [](const auto &a, const auto &b) { return a.name < b.name; });
}

} // namespace

QHContextPickerPanel::QHContextPickerPanel()
    : QHPickerPanel(panelWidth)
{
    // The item is turned into its row at once, because a rebuild of the list deletes its items
    // while the click is still being handled.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { activateRow(m_list->row(item)); });
}

// ---- Showing and the rows ----

void QHContextPickerPanel::show(const QRect &anchor, QWidget *parent, const QStringList &contexts)
{
    // Numbers this opening, so counts asked for by an earlier one are dropped when they arrive
    // late.
    const quint64 generation = ++m_generation;
    m_loaded = false;
    m_selected.clear();
    for (const QString &context : contexts) {
        if (const QString name = QHTaskContextStore::normalised(context); !name.isEmpty())
            m_selected.append(name);
    }
    m_allContexts.clear();
    // With no counts yet this lists just the ticked contexts, so the panel has rows before the
    // read returns.
    takeCounts({});
    m_filterText.clear();
    m_didClose = false;
    m_handlingSelection = false;
    reloadItems();
    qhOffMain(
        this, [] { return QHTaskContextStore::counts(); },
        [this, generation](const QMap<QString, qint64> &counts) {
            if (generation != m_generation)
                return;
            m_loaded = true;
            // A filter typed meanwhile is kept, and takeCounts merges in the ticks and names added
            // meanwhile, but reloadItems puts the highlight back on the first context.
            takeCounts(counts);
            reloadItems();
        });
    placeAndShow(anchor, parent,
        QHPickerPanelPlacement::height(
            std::clamp(int(m_filteredItems.size()), 1, QHPickerPanelPlacement::maximumRows)));
}

// The counted contexts, and with the count 0 the ticked ones and those added that no task carries.
void QHContextPickerPanel::takeCounts(const QMap<QString, qint64> &counts)
{
    // The map merges the sources without duplicates, and its key order becomes the order of
    // m_allContexts. With the counts "home" 3 and "work" ticked but not counted, the result is
    // "home" 3, "work" 0.
    QMap<QString, qint64> all = counts;
    for (const Context &context : std::as_const(m_allContexts))
        all.insert(context.name, counts.value(context.name));
    for (const QString &name : std::as_const(m_selected))
        all.insert(name, counts.value(name));
    m_allContexts.clear();
    for (auto entry = all.cbegin(); entry != all.cend(); ++entry)
        m_allContexts.append({ entry.key(), entry.value() });
}

void QHContextPickerPanel::reloadItems()
{
    // Row 0 stays whatever the filter says, so a typed name can be made into a context even when
    // nothing matches.
    m_filteredItems = { Item { true, {} } };
    const QString query = m_filterText.toLower();
    for (const Context &context : std::as_const(m_allContexts)) {
        if (query.isEmpty() || context.name.contains(query))
            m_filteredItems.append({ false, context });
    }
    m_filterLabel->setVisible(!m_filterText.isEmpty());
    m_filterLabel->setText(m_filterText);
    QPalette palette = m_filterLabel->palette();
    palette.setColor(QPalette::WindowText, QHTheme::shared().lightText());
    m_filterLabel->setPalette(palette);
    m_list->clear();
    for (int row = 0; row < m_filteredItems.size(); ++row) {
        new QListWidgetItem(m_list);
        fillRow(row);
    }
    select(m_filteredItems.size() >= 2 ? 1 : 0, false);
    resizeToRows(int(m_filteredItems.size()));
}

void QHContextPickerPanel::fillRow(int row)
{
    const Item &item = m_filteredItems.at(row);
    const QHTheme &theme = QHTheme::shared();
    QHPickerRow shown;
    shown.checkColor = theme.accentText();
    shown.detailColor = theme.lightText();
    if (item.newContext) {
        shown.title = m_filterText.isEmpty() ? QStringLiteral("New Context…")
                                             : QStringLiteral("New Context ") + quoted(m_filterText);
        shown.color = theme.accentText();
    } else {
        shown.title = item.context.name;
        shown.color = palette().color(QPalette::Text);
        // The two spaces are the gap to the title, since the row's painter starts the suffix right
        // at the title's end.
        shown.suffix = QStringLiteral("  ") + QString::number(item.context.count);
        if (m_selected.contains(item.context.name))
            shown.check = QStringLiteral("✓");
    }
    shown.updateIn(*m_list, row);
}

QStringList QHContextPickerPanel::rowTitles() const
{
    return QHPickerRow::titles(*m_list);
}

QStringList QHContextPickerPanel::rowChecks() const
{
    return QHPickerRow::checks(*m_list);
}

// ---- Keys and rows ----

bool QHContextPickerPanel::handleKey(QKeyEvent *event)
{
    if (!isVisible())
        return false;
    const int rows = int(m_filteredItems.size());
    const int row = selectedRow();
    switch (event->key()) {
    case Qt::Key_Return:
        // Return on a context row closes with the ticks as they are and does not tick the
        // highlighted row; that is left to Space.
        if (row == 0) {
            if (const QString name = QHTaskContextStore::normalised(m_filterText); !name.isEmpty())
                confirmNewContext(name);
            else
                promptForNewContext(QString());
        } else {
            dismiss();
        }
        return true;
    case Qt::Key_Space:
        // Caught before the event's text is read, so the space key adds nothing to the filter.
        activateRow(row);
        return true;
    case Qt::Key_Backspace:
        if (m_filterText.isEmpty()) {
            cancel();
        } else {
            // Takes off a whole grapheme, so a letter goes together with its combining accent.
            m_filterText.truncate(QHUnicode::graphemeBoundaryBefore(m_filterText, m_filterText.size()));
            reloadItems();
        }
        return true;
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Down:
        if (const int target = std::min(row + 1, rows - 1); target >= 0)
            select(target, true);
        return true;
    case Qt::Key_Up:
        select(std::max(row - 1, 0), true);
        return true;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    m_filterText += text;
    reloadItems();
    return true;
}

void QHContextPickerPanel::activateRow(int row)
{
    if (row < 0 || row >= m_filteredItems.size())
        return;
    if (m_filteredItems.at(row).newContext) {
        if (const QString name = QHTaskContextStore::normalised(m_filterText); !name.isEmpty())
            confirmNewContext(name);
        else
            promptForNewContext(QString());
        return;
    }
    toggleContext(m_filteredItems.at(row).context.name);
    // Only this row is drawn again; a full reload would put the highlight back on the first
    // context.
    fillRow(row);
}

void QHContextPickerPanel::toggleContext(const QString &name)
{
    // Ticks are kept by name, not by row, so they outlive filtering, and they stay in the order
    // they were made.
    if (const qsizetype at = m_selected.indexOf(name); at >= 0)
        m_selected.removeAt(at);
    else
        m_selected.append(name);
}

void QHContextPickerPanel::addContext(const QString &name)
{
    // Looked up again here, since counts that arrived during a prompt may have brought the name
    // in.
    const bool known = std::any_of(m_allContexts.cbegin(), m_allContexts.cend(),
        [&name](const Context &context) { return context.name == name; });
    if (!known) {
        m_allContexts.append({ name, 0 });
        sortByName(m_allContexts);
    }
    if (!m_selected.contains(name))
        m_selected.append(name);
    m_filterText.clear();
    reloadItems();
}

void QHContextPickerPanel::promptForNewContext(const QString &initial)
{
    QHTextPrompt prompt;
    prompt.alert.messageText = QStringLiteral("New Context");
    prompt.alert.informativeText = QStringLiteral(
        "A context is a free-form group that spans projects — a person, a client, a place, or a state like waiting. "
        "Use _ or / for multi-word names.");
    prompt.alert.buttons = { QStringLiteral("Add"), QStringLiteral("Cancel") };
    prompt.text = initial;
    prompt.placeholder = QStringLiteral("waiting_for");
    prompt.fieldSize = QSize(220, 24);
    // The panel can be destroyed while the prompt runs, so its members are touched again only
    // after self has been checked.
    QPointer self(this);
    // Clicks in the prompt fall outside the panel and would otherwise close it.
    m_handlingSelection = true;
    const int answer = prompt.run();
    if (!self)
        return;
    m_handlingSelection = false;
    if (answer != 0)
        return;
    if (const QString name = QHTaskContextStore::normalised(prompt.text); !name.isEmpty())
        confirmNewContext(name);
}

void QHContextPickerPanel::confirmNewContext(const QString &name)
{
    QStringList names;
    for (const Context &context : std::as_const(m_allContexts))
        names.append(context.name);
    if (names.contains(name)) {
        addContext(name);
        return;
    }
    const QStringList matches = QHTaskContextStore::nearMatches(name, names, 1);
    if (matches.isEmpty()) {
        addContext(name);
        return;
    }
    const QString match = matches.first();
    QHAlert alert;
    alert.messageText = QStringLiteral("Did you mean ") + quoted(match) + u'?';
    alert.informativeText = quoted(name) + QStringLiteral(" is very close to the existing context ") + quoted(match)
        + QStringLiteral(". Two spellings split the same list in two.");
    alert.buttons = { QStringLiteral("Use ") + quoted(match), QStringLiteral("Keep ") + quoted(name),
        QStringLiteral("Edit") };
    QPointer self(this);
    m_handlingSelection = true;
    const int answer = alert.runModal();
    if (!self)
        return;
    m_handlingSelection = false;
    // The answers follow the order of the buttons. Any past the first two goes back to the prompt
    // with the name filled in, and what is entered there passes this check again.
    if (answer == 0)
        addContext(match);
    else if (answer == 1)
        addContext(name);
    else
        promptForNewContext(name);
}

// ---- Closing ----

bool QHContextPickerPanel::closeOnce()
{
    // m_didClose starts as true, so a closing before the first show does nothing either.
    if (m_didClose)
        return false;
    m_didClose = true;
    orderOut();
    return true;
}

void QHContextPickerPanel::dismiss()
{
    if (closeOnce() && pickerDelegate)
        pickerDelegate->contextPickerDidChoose(m_selected);
}

void QHContextPickerPanel::cancel()
{
    if (closeOnce() && pickerDelegate)
        pickerDelegate->contextPickerDidCancel();
}

void QHContextPickerPanel::closeSilently()
{
    closeOnce();
}

void QHContextPickerPanel::closeFromOutside()
{
    if (!m_handlingSelection && isVisible())
        dismiss();
}
