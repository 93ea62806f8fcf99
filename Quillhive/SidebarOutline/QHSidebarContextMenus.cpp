#include "QHSidebarContextMenus.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHPredicate.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/Queries/QHQueryStore.h"
#include "QHCore/Queries/QHTagIconStore.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Sidebar/QHQueryBuilderPopover.h"
#include "Quillhive/SidebarOutline/QHContainerOutlineViewController.h"
#include "Quillhive/SidebarOutline/QHSidebarSources.h"
#include "Quillhive/SidebarOutline/QHSidebarTagActions.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace {

using Kind = SidebarItem::Kind;

QString quoted(const QString &before, const QString &name, const QString &after)
{
    return before + QStringLiteral("\u201c") + name + QStringLiteral("\u201d") + after;
}

void showIconPicker(QHContainerOutlineViewController *controller, const SidebarItem &item,
    const std::optional<QString> &symbol, const std::optional<QString> &tint, QHIconSelection onSelection)
{
    auto *picker = new QHIconPickerPopover(symbol, tint, controller);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->onSelection = std::move(onSelection);
    const QModelIndex index = controller->indexOf(item);
    picker->showRelativeTo(
        controller->outlineView()->visualRect(index), controller->outlineView()->viewport(), Qt::RightEdge);
}

} // namespace

QStringList QHSidebarContextMenus::titles(const SidebarItem &item, bool isBuiltInQuery, bool showsBindManuscript)
{
    const QString ellipsis = QStringLiteral("\u2026");
    switch (item.kind()) {
    case Kind::favourites:
        return { QStringLiteral("New Query") + ellipsis };
    case Kind::savedQuery: {
        QStringList titles { QStringLiteral("Choose Icon") + ellipsis,
            quoted(QStringLiteral("Duplicate "), item.name(), {}) };
        if (!isBuiltInQuery)
            titles << QString() << quoted(QStringLiteral("Edit "), item.name(), ellipsis)
                   << quoted(QStringLiteral("Rename "), item.name(), ellipsis) << QString()
                   << quoted(QStringLiteral("Delete "), item.name(), {});
        return titles;
    }
    case Kind::databaseViews:
        return { QStringLiteral("New Database View") + ellipsis };
    case Kind::databaseView:
        return { quoted(QStringLiteral("Delete "), item.name(), {}) };
    case Kind::whiteboards:
        return { QStringLiteral("New Whiteboard") + ellipsis };
    case Kind::whiteboard:
        return { QStringLiteral("Open"), QStringLiteral("Rename") + ellipsis, QStringLiteral("Delete") + ellipsis };
    case Kind::sampleWhiteboard:
        return { QStringLiteral("Open") };
    case Kind::tagNode: {
        QStringList titles { QStringLiteral("Choose Icon") + ellipsis,
            quoted(QStringLiteral("Rename "), item.path(), ellipsis) };
        if (showsBindManuscript)
            titles << QString() << QStringLiteral("Bind Manuscript") + ellipsis;
        return titles;
    }
    case Kind::sectionHeader:
        if (item.section() != SidebarSection::externalFiles)
            return {};
        return { QStringLiteral("Add Folder") + ellipsis };
    case Kind::externalAddFolder:
        return { QStringLiteral("Add Folder") + ellipsis };
    case Kind::externalFolder:
        return { QStringLiteral("New File") + ellipsis, QString(),
            quoted(QStringLiteral("Rename "), item.name(), ellipsis), QStringLiteral("Show in File Manager"),
            QStringLiteral("Refresh"), QString(),
            quoted(QStringLiteral("Remove "), item.name(), QStringLiteral(" from Sidebar")) };
    case Kind::externalDir:
        return { QStringLiteral("New File") + ellipsis, QStringLiteral("Show in File Manager") };
    case Kind::externalUnavailable:
        return { quoted(QStringLiteral("Remove "), item.name(), QStringLiteral(" from Sidebar")) };
    default:
        return {};
    }
}

bool QHSidebarContextMenus::showsBindManuscript(const QString &tagPath)
{
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    const QString below = tagPath + u'/';
    try {
        for (const auto &tag : context->fetch<QHTag>()) {
            if (tag->text().startsWith(below))
                return false;
        }
    } catch (const QHModelError &) {
    }
    try {
        for (const auto &note :
            context->fetch<QHNote>({ QHPredicate::equal(QStringLiteral("isTrashed"), false), {}, {} })) {
            if (note->tagRanks().contains(tagPath))
                return true;
        }
    } catch (const QHModelError &) {
    }
    return false;
}

void QHSidebarContextMenus::renameQuery(
    const SidebarItem &item, const QString &newName, QHContainerOutlineViewController *controller)
{
    auto query = QHQueryStore::shared().load(item.id());
    const QString name = QHUnicode::trimmedWhitespace(newName);
    if (!query || name.isEmpty())
        return;
    query->name = name;
    try {
        QHQueryStore::shared().save(*query);
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
    if (controller)
        controller->reloadSidebar();
}

void QHSidebarContextMenus::duplicateQuery(const SidebarItem &item, QHContainerOutlineViewController *controller)
{
    auto query = QHQueryStore::shared().load(item.id());
    if (!query)
        return;
    query->id = QUuid::createUuid();
    query->name += QStringLiteral(" copy");
    query->createdDate = QDateTime::currentDateTimeUtc();
    query->isBuiltIn.reset();
    try {
        QHQueryStore::shared().save(*query);
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
    if (controller)
        controller->revealSavedQuery(query->id);
}

void QHSidebarContextMenus::deleteQuery(const SidebarItem &item, QHContainerOutlineViewController *controller)
{
    Q_UNUSED(controller);
    QHAlert alert;
    alert.messageText = quoted(QStringLiteral("Delete "), item.name(), QStringLiteral("?"));
    alert.informativeText = QStringLiteral("This saved query will be permanently deleted.");
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("Delete"), QStringLiteral("Cancel") };
    if (alert.runModal() != 0)
        return;
    try {
        QHQueryStore::shared().remove(item.id());
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(qhQueriesChanged);
}

void QHSidebarContextMenus::setTagIcon(
    const QString &path, const std::optional<QString> &symbol, const std::optional<QString> &tint)
{
    QHTagIconStore::shared().set(path, symbol, tint);
    std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
    try {
        for (const auto &tag : context->fetch<QHTag>()) {
            if (tag->text() == path) {
                tag->setSymbolName(symbol);
                tag->setTintColorName(tint);
                context->save();
                break;
            }
        }
    } catch (const std::exception &) {
    }
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.tagsChanged"));
}

void QHSidebarContextMenus::fill(QMenu &menu, const SidebarItem &item, QHContainerOutlineViewController *controller)
{
    const bool builtIn = item.kind() == Kind::savedQuery && QHQueryStore::isBuiltIn(item.id());
    const bool bind = item.kind() == Kind::tagNode && showsBindManuscript(item.path());
    const QStringList entries = titles(item, builtIn, bind);
    const auto sources = QHSidebarSources::registered();
    QPointer<QHContainerOutlineViewController> self(controller);
    QWidget *window = controller->window();
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(entries[i]);
        std::function<void()> work;
        const QString &title = entries[i];
        switch (item.kind()) {
        case Kind::favourites:
            work = [self] {
                if (self)
                    self->presentNewQueryBuilder();
            };
            break;
        case Kind::savedQuery:
            if (i == 0) {
                work = [self, item] {
                    const auto query = QHQueryStore::shared().load(item.id());
                    if (!query || !self)
                        return;
                    showIconPicker(self, item, query->symbolName, query->tintColorName,
                        [self, item](const std::optional<QString> &symbol, const std::optional<QString> &tint) {
                            auto loaded = QHQueryStore::shared().load(item.id());
                            if (!loaded)
                                return;
                            loaded->symbolName = symbol;
                            loaded->tintColorName = tint;
                            try {
                                QHQueryStore::shared().save(*loaded);
                            } catch (const std::exception &) {
                            }
                            if (self)
                                self->reloadSidebar();
                        });
                };
            } else if (title.startsWith(QStringLiteral("Duplicate"))) {
                work = [self, item] { duplicateQuery(item, self); };
            } else if (title.startsWith(QStringLiteral("Edit"))) {
                work = [self, item] {
                    const auto query = QHQueryStore::shared().load(item.id());
                    if (!query || !self)
                        return;
                    auto *popover = new QHQueryBuilderPopover(self);
                    popover->setAttribute(Qt::WA_DeleteOnClose);
                    popover->editingQuery = query;
                    QPointer<QHContainerOutlineViewController> weak = self;
                    popover->onSave = [weak](const QHSavedQuery &saved) {
                        if (weak)
                            weak->revealSavedQuery(saved.id);
                    };
                    popover->showRelativeTo(self->outlineView()->visualRect(self->indexOf(item)),
                        self->outlineView()->viewport(), Qt::RightEdge);
                };
            } else if (title.startsWith(QStringLiteral("Rename"))) {
                work = [self, item, window] {
                    if (!QHQueryStore::shared().load(item.id()) || !window)
                        return;
                    bool ok = false;
                    const QString text = QInputDialog::getText(window, QStringLiteral("Rename Query"),
                        QStringLiteral("Enter a new name:"), QLineEdit::Normal, item.name(), &ok);
                    if (ok)
                        renameQuery(item, text, self);
                };
            } else {
                work = [self, item] { deleteQuery(item, self); };
            }
            break;
        case Kind::tagNode:
            if (i == 0) {
                work = [self, item] {
                    if (!self)
                        return;
                    const auto record = self->tagRecordsByText.value(item.path());
                    const auto stored = QHTagIconStore::shared().entry(item.path());
                    std::optional<QString> symbol = record ? record->symbolName() : std::nullopt;
                    std::optional<QString> tint = record ? record->tintColorName() : std::nullopt;
                    if (!symbol && stored)
                        symbol = stored->symbolName;
                    if (!tint && stored)
                        tint = stored->tintColorName;
                    showIconPicker(self, item, symbol, tint,
                        [self, item](const std::optional<QString> &s, const std::optional<QString> &t) {
                            setTagIcon(item.path(), s, t);
                            if (self)
                                self->reloadSidebar();
                        });
                };
            } else if (i == 1) {
                work = [item, window] { QHSidebarTagActions::renameTag(item.path(), window); };
            }
            break;
        case Kind::databaseViews:
            work = [sources, window] { sources->promptNewDatabaseView(window); };
            break;
        case Kind::whiteboards:
            work = [sources, window] { sources->promptNewWhiteboard(window); };
            break;
        case Kind::whiteboard:
            if (i == 0)
                work = [sources, item] { sources->openWhiteboard({ item.path(), item.name() }); };
            break;
        case Kind::sampleWhiteboard:
            work = [sources, item] {
                if (const auto file = sources->sampleWhiteboard(item.name()))
                    sources->openWhiteboard(*file);
            };
            break;
        case Kind::sectionHeader:
        case Kind::externalAddFolder:
            work = [sources, window] { sources->addExternalFolder(window); };
            break;
        default:
            break;
        }
        // Work that belongs to a part not registered here stays disabled.
        action->setEnabled(bool(work));
        if (work)
            QObject::connect(action, &QAction::triggered, action, work);
    }
}
