/*
 * Shows a flat list of project names as a tree, one level at a time: loadPaths adds the ancestors
 * that the names imply, m_drillPrefix holds the level on show, and reloadItems rebuilds the rows
 * after a change of level, filter or names. Return and clicks meet in activateSelectedRow, which
 * moves between levels, starts the prompt or makes a choice. A choice is reported to the delegate
 * before the panel is dismissed, so one choice brings two calls. Prompts run while the panel stays
 * open, and m_prompting holds off the closings from outside until they end.
 */
#include "QHProjectPickerPanel.h"

#include "QHCore/Properties/QHProjectDisplay.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHTextPrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int panelWidth = 280;

using Item = QHProjectPickerPanel::PickerItem;
using Kind = QHProjectPickerPanel::PickerItem::Kind;

QStringList pieces(const QString &path)
{
    // Empty pieces fall away, so "work//site/" gives "work" and "site".
    return path.split(u'/', Qt::SkipEmptyParts);
}

QString leafName(const QString &path)
{
    const QStringList parts = pieces(path);
    return parts.isEmpty() ? path : parts.last();
}

QString parentLabel(const QString &path)
{
    QStringList parts = pieces(path);
    // "work/site/blog" gives "work/site"; a path of one piece or none has no parent, so the top
    // level is named instead.
    if (parts.size() < 2)
        return QStringLiteral("all projects");
    parts.removeLast();
    return parts.join(u'/');
}

// Letters, marks, digits, punctuation, "_" and "-" start typing; a space, for one, does not.
bool typesIntoFilter(const QString &text)
{
    // Whole scalars, so a letter stored as a surrogate pair is judged as one. Only the first one
    // counts.
    const std::u32string scalars = QHUnicode::toScalars(text);
    if (scalars.empty())
        return false;
    const char32_t first = scalars.front();
    return QChar::isLetterOrNumber(first) || QChar::isMark(first) || QHUnicode::isPunctuation(first)
        || first == U'_' || first == U'-';
}

} // namespace

QHProjectPickerPanel::QHProjectPickerPanel()
    : QHPickerPanel(panelWidth)
{
    m_list->setIconSize(QSize(16, 16));
    // The press has already made the clicked row current, so the click can share the path of the
    // Return key.
    connect(m_list, &QListWidget::itemClicked, this, [this] { activateSelectedRow(); });
}

// ---- Loading and rows ----

void QHProjectPickerPanel::loadPaths(const QStringList &names)
{
    // Kept as they came for the duplicate test in promptForNewProject. An ancestor that is only
    // implied is not in here and can still be added as a project itself.
    m_leafProjects = names;
    QSet<QString> paths;
    m_childIndicator.clear();
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        paths.insert(name);
        const QStringList parts = pieces(name);
        // For "work/site/blog" this adds "work" and "work/site" and marks both as having children;
        // the full name is marked only if another name lies beneath it.
        for (qsizetype count = 1; count < parts.size(); ++count) {
            const QString ancestor = parts.first(count).join(u'/');
            paths.insert(ancestor);
            m_childIndicator.insert(ancestor);
        }
    }
    m_allPaths = QStringList(paths.cbegin(), paths.cend());
    const QCollator order = QHNameOrder::caseInsensitive();
    std::sort(m_allPaths.begin(), m_allPaths.end(),
        [&order](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
}

void QHProjectPickerPanel::reloadItems()
{
    QList<Item> items;
    const bool topLevel = m_drillPrefix.isEmpty();
    if (topLevel && showsAllProjectsOption)
        items.append({ Kind::allProjects, {}, false });
    if (topLevel && showsNoProjectOption)
        items.append({ Kind::noProject, {}, false });
    if (showsNewProjectOption)
        items.append({ Kind::newProject, {}, false });
    if (!topLevel) {
        items.append({ Kind::up, {}, false });
        items.append({ Kind::thisProject, {}, false });
    }
    // The slash keeps "workshop" out of "work". Inside "work", "work/site" is listed but
    // "work/site/blog" is not, because its remainder "site/blog" still holds a slash.
    const QString within = m_drillPrefix + u'/';
    const QString filter = m_filterText.toLower();
    for (const QString &path : std::as_const(m_allPaths)) {
        const bool atLevel = topLevel ? !path.contains(u'/')
                                      : path.startsWith(within) && !path.mid(within.size()).contains(u'/');
        // The filter narrows only the projects of this level: the fixed rows stay, and a deeper
        // match is not listed until its parent is opened.
        if (!atLevel || (!filter.isEmpty() && !path.toLower().contains(filter)))
            continue;
        items.append({ Kind::existing, path, m_childIndicator.contains(path) });
    }
    // The list's rows and m_filteredItems share their indexes, and the selected row is looked up
    // here by number, so both are rebuilt together.
    m_filteredItems = items;

    const QHTheme &theme = QHTheme::shared();
    const QString term = QHProjectTerms::current().singular;
    m_list->clear();
    for (const Item &item : std::as_const(m_filteredItems)) {
        QHPickerRow row;
        row.color = theme.bodyText();
        row.symbolColor = theme.lightText();
        switch (item.kind) {
        case Kind::newProject:
            row.title = QStringLiteral("New Project…");
            row.symbol = QStringLiteral("plus.circle");
            row.color = row.symbolColor = QHEditorColors::systemBlue();
            break;
        case Kind::allProjects:
            row.title = QStringLiteral("All ") + QHProjectDisplay::termsTitle();
            row.symbol = QStringLiteral("tray.full");
            break;
        case Kind::noProject:
            row.title = QStringLiteral("(no ") + term + u')';
            row.symbol = QStringLiteral("circle.dashed");
            break;
        case Kind::up:
            row.title = QStringLiteral("… up to ") + parentLabel(m_drillPrefix);
            row.color = theme.lightText();
            row.symbol = QStringLiteral("arrow.uturn.backward");
            break;
        case Kind::thisProject:
            row.title = leafName(m_drillPrefix) + QStringLiteral(" — this ") + term;
            row.symbol = QStringLiteral("checkmark.circle");
            break;
        case Kind::existing:
            row.title = leafName(item.path);
            row.symbol = item.hasChildren ? QStringLiteral("folder") : QStringLiteral("circle.fill");
            if (item.hasChildren)
                row.detail = QStringLiteral("›");
            break;
        }
        row.detailColor = theme.lightText();
        row.addTo(*m_list);
    }
    updateFilterLabel();
    resizeToRows(int(m_filteredItems.size()));
    selectFirstProject();
}

void QHProjectPickerPanel::selectFirstProject()
{
    if (m_filteredItems.isEmpty())
        return;
    // Skips the fixed rows, so Return acts on the first match: with all three options on at the
    // top level that is row 3. With no match row 0 is highlighted.
    const auto existing = std::find_if(m_filteredItems.cbegin(), m_filteredItems.cend(),
        [](const Item &item) { return item.kind == Kind::existing; });
    select(existing == m_filteredItems.cend() ? 0 : int(existing - m_filteredItems.cbegin()), true);
}

void QHProjectPickerPanel::updateFilterLabel()
{
    const QString crumb = m_drillPrefix.isEmpty() ? QString() : m_drillPrefix + QStringLiteral("/  ");
    const QHTheme &theme = QHTheme::shared();
    QColor color = theme.bodyText();
    // The light colour is kept for the bare hint; inside a project the label also carries the path
    // and takes the body colour.
    if (m_filterText.isEmpty()) {
        m_filterLabel->setText(crumb + QStringLiteral("Type to filter…"));
        if (m_drillPrefix.isEmpty())
            color = theme.lightText();
    } else {
        m_filterLabel->setText(crumb + m_filterText);
    }
    QPalette palette = m_filterLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    m_filterLabel->setPalette(palette);
}

QString QHProjectPickerPanel::filterLabelText() const
{
    return m_filterLabel->text();
}

QStringList QHProjectPickerPanel::rowTitles() const
{
    return QHPickerRow::titles(*m_list);
}

QStringList QHProjectPickerPanel::rowDetails() const
{
    return QHPickerRow::details(*m_list);
}

// ---- Showing and closing ----

void QHProjectPickerPanel::show(const QRect &anchor, QWidget *parent)
{
    const quint64 generation = ++m_generation;
    m_loaded = false;
    m_filterText.clear();
    // Until the names arrive, the rows come from the last read and the level last open; only the
    // filter starts empty.
    reloadItems();
    // The registry is fetched here, on the calling thread; only the reading of its names runs off
    // it.
    qhOffMain(
        this, [registry = QHProjectRegistry::registered()] { return registry->allKnownNames(); },
        [this, generation](const QStringList &names) {
            if (generation != m_generation)
                return;
            m_loaded = true;
            loadPaths(names);
            reloadItems();
        });
    placeAndShow(anchor, parent,
        QHPickerPanelPlacement::height(std::min(int(m_filteredItems.size()), QHPickerPanelPlacement::maximumRows)));
}

void QHProjectPickerPanel::dismiss()
{
    orderOut();
    if (pickerDelegate)
        pickerDelegate->projectPickerDidDismiss();
}

void QHProjectPickerPanel::closeFromOutside()
{
    // A click in the panel's own prompt lies outside the panel and must not close it.
    if (!m_prompting && isVisible())
        dismiss();
}

void QHProjectPickerPanel::choose(const QHProjectPickerChoice &choice)
{
    // The delegate may destroy the panel while it handles the choice, and then there is nothing
    // left to dismiss. Otherwise it hears the choice first and the dismissal second.
    QPointer self(this);
    if (pickerDelegate)
        pickerDelegate->projectPickerDidChoose(choice);
    if (!self)
        return;
    dismiss();
}

// ---- Keys and rows ----

bool QHProjectPickerPanel::handleKey(QKeyEvent *event)
{
    if (!isVisible())
        return false;
    const int rows = int(m_filteredItems.size());
    switch (event->key()) {
    case Qt::Key_Return:
        // With Control held a folder is chosen itself instead of opened, and the typed text is
        // used when no project is highlighted.
        if (event->modifiers() & Qt::ControlModifier)
            chooseTyped();
        else
            activateSelectedRow();
        return true;
    case Qt::Key_Backspace:
        if (!m_filterText.isEmpty()) {
            m_filterText.truncate(QHUnicode::graphemeBoundaryBefore(m_filterText, m_filterText.size()));
            reloadItems();
            return true;
        }
        // With no text left Backspace acts as Escape: up one level, and closing only from the top.
        [[fallthrough]];
    case Qt::Key_Escape:
        if (m_drillPrefix.isEmpty())
            dismiss();
        else
            moveUp();
        return true;
    case Qt::Key_Down:
        if (const int target = std::min(selectedRow() + 1, rows - 1); target >= 0)
            select(target, true);
        return true;
    case Qt::Key_Up:
        select(std::max(selectedRow() - 1, 0), true);
        return true;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    // A lone "/" opens the highlighted folder and is otherwise swallowed, so it is not typed into
    // the filter.
    if (text == QStringLiteral("/")) {
        const int row = selectedRow();
        if (row >= 0 && row < rows && m_filteredItems.at(row).kind == Kind::existing
            && m_filteredItems.at(row).hasChildren)
            drillInto(m_filteredItems.at(row).path);
        return true;
    }
    if (!typesIntoFilter(text))
        return false;
    m_filterText += text;
    reloadItems();
    return true;
}

void QHProjectPickerPanel::activateSelectedRow()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_filteredItems.size()) {
        dismiss();
        return;
    }
    // A copy, because going up or down rebuilds m_filteredItems while the item is still in use.
    const Item item = m_filteredItems.at(row);
    switch (item.kind) {
    case Kind::newProject:
        promptForNewProject();
        break;
    case Kind::allProjects:
        choose(QHProjectPickerChoice::allProjects());
        break;
    case Kind::noProject:
        choose(QHProjectPickerChoice::noProject());
        break;
    case Kind::up:
        moveUp();
        break;
    case Kind::thisProject:
        choose(QHProjectPickerChoice::project(m_drillPrefix));
        break;
    case Kind::existing:
        if (item.hasChildren)
            drillInto(item.path);
        else
            choose(QHProjectPickerChoice::project(item.path));
        break;
    }
}

void QHProjectPickerPanel::chooseTyped()
{
    const int row = selectedRow();
    // reloadItems highlights the first match, so the typed text counts only when nothing matches
    // or the highlight was moved to a fixed row: "blog" typed inside "work" without a match gives
    // "work/blog".
    if (row >= 0 && row < m_filteredItems.size() && m_filteredItems.at(row).kind == Kind::existing) {
        choose(QHProjectPickerChoice::project(m_filteredItems.at(row).path));
        return;
    }
    // A trailing "/" left by an empty filter inside a project names the project itself.
    const QString typed = m_drillPrefix.isEmpty() ? m_filterText : m_drillPrefix + u'/' + m_filterText;
    QString path = QHUnicode::trimmedWhitespace(typed);
    if (!m_drillPrefix.isEmpty() && m_filterText.trimmed().isEmpty())
        path = m_drillPrefix;
    // Unlike the prompt, this does not add the path to the registry. Nothing typed at the top
    // level leaves the panel open.
    if (!path.isEmpty())
        choose(QHProjectPickerChoice::project(path));
}

void QHProjectPickerPanel::drillInto(const QString &path)
{
    // Copied before the reload, since the "/" key passes a reference into the rows that the reload
    // replaces.
    m_drillPrefix = path;
    m_filterText.clear();
    reloadItems();
}

void QHProjectPickerPanel::moveUp()
{
    if (m_drillPrefix.isEmpty())
        return;
    // From "work/site" this goes to "work", and from "work" to the empty prefix, which is the top
    // level.
    QStringList parts = pieces(m_drillPrefix);
    if (!parts.isEmpty())
        parts.removeLast();
    m_drillPrefix = parts.join(u'/');
    m_filterText.clear();
    reloadItems();
}

void QHProjectPickerPanel::promptForNewProject()
{
    const bool topLevel = m_drillPrefix.isEmpty();
    QPointer self(this);
    // Only a name already taken goes round again; every other outcome returns.
    while (true) {
        QHTextPrompt prompt;
        prompt.alert.messageText = QStringLiteral("New ") + QHProjectDisplay::termTitle();
        prompt.alert.informativeText = topLevel
            ? QStringLiteral("Enter a project name (use `/` for sub-projects):")
            : QStringLiteral("Enter a sub-project name beneath `") + m_drillPrefix + QStringLiteral("/`:");
        prompt.alert.buttons = { QStringLiteral("Add"), QStringLiteral("Cancel") };
        prompt.placeholder = topLevel ? QStringLiteral("my-project") : QStringLiteral("sub-project");
        prompt.fieldSize = QSize(240, 22);
        m_prompting = true;
        const int answer = prompt.run();
        // The panel may be gone after a prompt or an alert, so m_prompting is reset only once self
        // has been checked.
        if (!self)
            return;
        m_prompting = false;
        if (answer != 0)
            return;
        // "My Site" becomes "My-Site", and inside "work" the full path is then "work/My-Site".
        const QString name = QHUnicode::trimmedWhitespace(prompt.text).replace(u' ', u'-');
        if (name.isEmpty())
            return;
        const QString full = topLevel ? name : m_drillPrefix + u'/' + name;
        const QString fold = full.toLower();
        // Case does not count: "Work" is refused when "work" is in the list.
        const bool known = std::any_of(m_leafProjects.cbegin(), m_leafProjects.cend(),
            [&fold](const QString &existing) { return existing.toLower() == fold; });
        if (!known) {
            // Added before it is chosen, so a failure ends with nothing reported to the delegate.
            try {
                QHProjectRegistry::registered()->add(full, QHProjectEntry::Origin::manual);
            } catch (const QHError &error) {
                // The project list keeps what it had; the task gets no project it cannot keep.
                QHAlert failed;
                failed.messageText = QStringLiteral("Couldn't Add ") + QHProjectDisplay::termTitle();
                failed.informativeText = error.errorDescription();
                failed.buttons = { QStringLiteral("OK") };
                m_prompting = true;
                failed.runModal();
                if (self)
                    m_prompting = false;
                return;
            }
            // The panel may be gone after this call, so nothing follows it but the return.
            choose(QHProjectPickerChoice::project(full));
            return;
        }
        QHAlert exists;
        exists.messageText = QHProjectDisplay::termTitle() + QStringLiteral(" Exists");
        exists.informativeText = QStringLiteral("A project named \"") + full
            + QStringLiteral("\" already exists. Choose a different name.");
        exists.buttons = { QStringLiteral("OK") };
        m_prompting = true;
        exists.runModal();
        if (!self)
            return;
        m_prompting = false;
    }
}
