/*
 * Builds one constant list of palette commands and answers questions about it by walking that list
 * in order. Each entry pairs what the palette shows with an action, and the action's kind alone
 * decides both the capability it needs and the menu command it maps to. A listing passes each
 * entry through the context, then the capabilities, then the typed filter, so the order of the
 * list is the order on screen. Nothing is kept between calls except the list itself.
 */
#include "QHCommandCatalogue.h"

#include "QHPlatform/QHUnicode.h"

namespace {

using Kind = QHCommandAction::Kind;

// The id and the icon name go through fromLatin1, so they must stay within Latin-1. The label
// arrives as a QString because some labels hold characters outside it, such as the "…" in
// "Schedule…".
QHCommandItem item(
    const char *id, const QString &label, const char *icon, QHCommandContext context, QHCommandAction action)
{
    return { QString::fromLatin1(id), label, QString::fromLatin1(icon), context, action };
}

// For commands that need nothing beyond their kind. Wrapping the kind in a QHCommandAction picks
// the overload above; passing the bare kind on would call this function again without end.
QHCommandItem item(const char *id, const QString &label, const char *icon, QHCommandContext context, Kind kind)
{
    return item(id, label, icon, context, QHCommandAction { kind });
}

} // namespace

// The row attributes command stands here twice, under two ids, because an item belongs to exactly
// one context and this one is offered in both. For the schedule entries the number is days from
// today: 0 is today, 7 a week ahead, while nullopt clears the day and so must not be confused with
// 0.
const QList<QHCommandItem> &QHCommandCatalogue::allCommands()
{
    constexpr auto task = QHCommandContext::task;
    constexpr auto general = QHCommandContext::general;
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid and callers may hold on to it.
    static const QList<QHCommandItem> commands {
        item("done-date", QStringLiteral("Done Date"), "checkmark.circle", task, Kind::insertDoneDate),
        item("due-date", QStringLiteral("Due Date"), "calendar", task, Kind::openDatePicker),
        item("priority-high", QStringLiteral("Priority: High"), "exclamationmark.3", task,
            QHCommandAction::insertMetadata(QStringLiteral("priority"), QStringLiteral("high"))),
        item("priority-low", QStringLiteral("Priority: Low"), "exclamationmark", task,
            QHCommandAction::insertMetadata(QStringLiteral("priority"), QStringLiteral("low"))),
        item("priority-medium", QStringLiteral("Priority: Medium"), "exclamationmark.2", task,
            QHCommandAction::insertMetadata(QStringLiteral("priority"), QStringLiteral("medium"))),
        item("project", QStringLiteral("Project"), "folder", task, Kind::pickProject),
        item("schedule-today", QStringLiteral("Schedule: Today"), "calendar.badge.clock", task,
            QHCommandAction::schedule(0)),
        item("schedule-tomorrow", QStringLiteral("Schedule: Tomorrow"), "calendar.badge.clock", task,
            QHCommandAction::schedule(1)),
        item("schedule-week", QStringLiteral("Schedule: Next Week"), "calendar.badge.clock", task,
            QHCommandAction::schedule(7)),
        item("schedule-pick", QStringLiteral("Schedule…"), "calendar.badge.clock", task, Kind::openSchedulePicker),
        item("schedule-clear", QStringLiteral("Clear Schedule"), "calendar.badge.minus", task,
            QHCommandAction::schedule(std::nullopt)),
        item("context", QStringLiteral("Context"), "at", task, Kind::pickContext),
        item("bike-row-attributes-task", QStringLiteral("Row Attributes…"), "at", task, Kind::openBikeRowAttributes),
        item("bike-row-attributes", QStringLiteral("Row Attributes…"), "at", general, Kind::openBikeRowAttributes),
        item("add-property", QStringLiteral("Add Property"), "plus.rectangle.on.rectangle", general, Kind::addProperty),
        item("quote", QStringLiteral("Block Quote"), "text.quote", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("> "))),
        item("bullet", QStringLiteral("Bullet List"), "list.bullet", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("- "))),
        item("code-block", QStringLiteral("Code Block"), "chevron.left.forwardslash.chevron.right", general,
            Kind::insertCodeFence),
        item("comment", QStringLiteral("Comment"), "text.bubble", general, Kind::insertCommentBlock),
        item("footnote", QStringLiteral("Footnote"), "text.append", general, Kind::insertFootnote),
        item("heading1", QStringLiteral("Heading 1"), "number", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("# "))),
        item("heading2", QStringLiteral("Heading 2"), "number", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("## "))),
        item("heading3", QStringLiteral("Heading 3"), "number", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("### "))),
        item("horizontal-rule", QStringLiteral("Horizontal Rule"), "minus", general, Kind::insertHorizontalRule),
        item("link", QStringLiteral("Link"), "link", general, Kind::insertLink),
        item("numbered-list", QStringLiteral("Numbered List"), "list.number", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("1. "))),
        item("save-snapshot", QStringLiteral("Save Snapshot"), "camera.circle", general, Kind::saveSnapshot),
        item("toggle-properties", QStringLiteral("Show or Hide Properties"), "list.bullet.rectangle", general,
            Kind::toggleProperties),
        item("table", QStringLiteral("Table"), "tablecells", general, Kind::insertTable),
        item("task", QStringLiteral("Task"), "circle", general,
            QHCommandAction::insertLinePrefix(QStringLiteral("- [ ] "))),
        item("today-daily", QStringLiteral("Today's Daily Note"), "calendar.badge.clock", general,
            Kind::insertTodayDailyNoteLink),
        item("today-date", QStringLiteral("Today's Date"), "calendar", general, Kind::insertTodayDate),
        item("version-history", QStringLiteral("Version History"), "clock.arrow.circlepath", general,
            Kind::showVersionHistory),
    };
    return commands;
}

// Looks only at the action's kind, never at the id or context. The two schedule kinds and the due
// and done dates share one capability with inserted metadata, so "Priority: High" and "Schedule:
// Today" come and go together. The switch has no default, which lets a compiler warn when a new
// kind is added but not sorted into a group here.
bool QHCommandCatalogue::isAvailable(const QHCommandItem &item, const QHEditorCapabilities &capabilities)
{
    switch (item.action.kind) {
    case Kind::insertMetadata:
    case Kind::schedule:
    case Kind::openDatePicker:
    case Kind::insertDoneDate:
    case Kind::openSchedulePicker:
        return capabilities.taskDueAndPriority;
    case Kind::insertCommentBlock:
    case Kind::insertFootnote:
        return capabilities.footnotesAndComments;
    case Kind::insertTable:
        return capabilities.tables;
    case Kind::insertTodayDailyNoteLink:
    case Kind::pickProject:
    case Kind::pickContext:
    case Kind::saveSnapshot:
    case Kind::showVersionHistory:
    case Kind::addProperty:
    case Kind::toggleProperties:
        return capabilities.collectionFeatures;
    case Kind::openBikeRowAttributes:
        return capabilities.nativeTaskAttributes;
    case Kind::insertLinePrefix:
    case Kind::insertCodeFence:
    case Kind::insertHorizontalRule:
    case Kind::insertLink:
    case Kind::insertTodayDate:
        return true;
    }
    // Reached only by a value outside the cases above; such a command counts as available.
    return true;
}

// These four kinds are also among those that isAvailable ties to collectionFeatures. Here a kind
// that isn't named falls to the default and yields an empty string, so a new menu command needs
// its own case or it will be taken for one without a menu action.
QString QHCommandCatalogue::menuAction(const QHCommandItem &item)
{
    switch (item.action.kind) {
    case Kind::saveSnapshot:
        return QStringLiteral("saveSnapshot:");
    case Kind::showVersionHistory:
        return QStringLiteral("showVersionHistory:");
    case Kind::addProperty:
        return QStringLiteral("addPropertyFromPalette:");
    case Kind::toggleProperties:
        return QStringLiteral("toggleNoteProperties:");
    default:
        return QString();
    }
}

// Stops at the first hit and builds no list. It weighs context and capabilities only, not the
// palette delegate's own test of whether a command can run now.
bool QHCommandCatalogue::hasAvailableCommands(QHCommandContext context, const QHEditorCapabilities &capabilities)
{
    for (const QHCommandItem &item : allCommands()) {
        if (item.context == context && isAvailable(item, capabilities))
            return true;
    }
    return false;
}

// The filter is compared with the start of each word of the label, not only the first: "hi" finds
// "Priority: High" through its second word. Labels are split at spaces, so a filter that itself
// contains a space equals no word's beginning and lists nothing. The items are returned as copies.
QList<QHCommandItem> QHCommandCatalogue::listing(
    const QString &filter, QHCommandContext context, const QHEditorCapabilities &capabilities)
{
    const QString lowered = filter.toLower();
    // Counted in whole user-visible characters rather than UTF-16 units, so that cutting a word to
    // the filter's length never splits a combined character.
    const qsizetype filterCharacters = QHUnicode::graphemeCount(lowered);
    QList<QHCommandItem> listed;
    for (const QHCommandItem &item : allCommands()) {
        if (item.context != context || !isAvailable(item, capabilities))
            continue;
        // An empty filter keeps the item at once, and the loop below then stops before comparing a
        // word.
        bool keep = lowered.isEmpty();
        for (const QString &word : item.label.toLower().split(u' ', Qt::SkipEmptyParts)) {
            if (keep)
                break;
            keep = QHUnicode::leftGraphemes(word, filterCharacters) == lowered;
        }
        if (keep)
            listed.append(item);
    }
    return listed;
}
