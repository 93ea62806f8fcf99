// The project manager's rename, delete, strip and archive commands.

#include "QHProjectManagerViewController.h"

#include "QHCore/Projects/QHProjectStore.h"
#include "QHCore/Properties/QHProjectDisplay.h"
#include "Quillhive/ProjectManager/QHProjectAlerts.h"
#include "Quillhive/ProjectManager/QHProjectCommandTexts.h"
#include "Quillhive/ProjectManager/QHProjectRewriter.h"
#include "QHPlatform/QHError.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

namespace Texts = QHProjectCommandTexts;

using namespace QHProjectAlerts;

// Names are matched without regard to letter case, so rows named "Work" and "work" both add to the
// sum for either spelling. The loop passes over the rows once, which keeps a name listed twice
// from counting twice. It reads m_allRows, so sub-projects the filter hides still count.
QHProjectReferenceCounts QHProjectManagerViewController::subtreeCounts(
    const QString &name, const QStringList &subProjects) const
{
    QSet<QString> folds { name.toLower() };
    for (const QString &sub : subProjects)
        folds.insert(sub.toLower());
    QHProjectReferenceCounts sums;
    for (const QHProjectTree::Row &row : m_allRows)
        if (folds.contains(row.name.toLower()))
            sums = sums.adding(row.counts);
    return sums;
}

// The commands act on selectedNode(), not on the clicked index, so the row under the pointer is
// selected before the menu opens. A click below the last row has no valid index and opens nothing.
void QHProjectManagerViewController::showContextMenu(const QPoint &at)
{
    const QModelIndex index = m_outline->indexAt(at);
    if (!index.isValid())
        return;
    m_outline->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QMenu menu(this);
    const bool available = !QHProjectRewriter::isBusy();
    QAction *rename = menu.addAction(QStringLiteral("Rename…"), this, &QHProjectManagerViewController::renameSelected);
    QAction *remove = menu.addAction(QStringLiteral("Delete…"), this, &QHProjectManagerViewController::deleteSelected);
    rename->setEnabled(available);
    remove->setEnabled(available);
    menu.exec(m_outline->viewport()->mapToGlobal(at));
}

// The prompt answers later through a callback, and a reload may replace the tree while it is open.
// The callback therefore holds copies of the name and the sub-project list, not the node.
void QHProjectManagerViewController::renameSelected()
{
    const QHProjectTree::Node *node = selectedNode();
    if (!node || QHProjectRewriter::isBusy())
        return;
    const QString old = node->row.name;
    const QStringList subs = QHProjectTree::subProjectNames(m_allRows, old);
    QMessageBox *box = warningBox(QStringLiteral("Rename ") + QHProjectDisplay::termTitle(),
        Texts::renameInformative(old, node->row.isArchived, subs, subtreeCounts(old, subs)));
    QPushButton *renameButton = box->addButton(QStringLiteral("Rename"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(renameButton);
    auto *field = new QLineEdit(old, box);
    field->setObjectName(QStringLiteral("qh-rename-field"));
    field->setPlaceholderText(QStringLiteral("new-name"));
    field->setFixedSize(280, 22);
    field->selectAll();
    // The field sits below the texts, above the buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addWidget(field, grid->rowCount() - 1, 1, 1, grid->columnCount() - 1);
    QPointer<QHProjectManagerViewController> self = this;
    const bool shown = presentOn(this, box, [self, old, subs, field, renameButton](QAbstractButton *clicked) {
        if (!self || clicked != renameButton)
            return;
        self->performRename(old, Texts::cleanedName(field->text()), !subs.isEmpty());
    });
    if (shown)
        field->setFocus();
}

// An empty files list means a first run: the clash check applies and the registry entry is
// renamed. A filled list means a repeat over those notes alone. It skips the clash check too,
// since after the first run the new name is already registered and would be taken for a clash.
void QHProjectManagerViewController::performRename(
    const QString &from, const QString &to, bool includeSubtree, const QStringList &files)
{
    // An emptied field or an unchanged name ends here without a message. The comparison is exact,
    // so changing "work" to "Work" goes on as a real rename.
    if (to.isEmpty() || to == from || QHProjectRewriter::isBusy())
        return;
    if (!QHProjectTextRewrite::isValidName(to)) {
        showMessage(this, QHProjectTextRewrite::invalidNameMessage);
        return;
    }
    const bool again = !files.isEmpty();
    if (!again) {
        const QHProjectMap registry = QHProjectStore::shared().loadAll();
        for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
            // Keys are compared in lower case, so with "Home" registered, "home" is refused as a
            // new name for another project. The second test exempts the project's own entry;
            // without it, changing "work" to "Work" would clash with itself.
            if (it.key().toLower() == to.toLower() && it.key().toLower() != from.toLower()) {
                showMessage(this, Texts::existsMessage(), Texts::existsInformative(to));
                return;
            }
        }
    }
    // A second run over the files the first one left changes no registry entry: it has moved.
    std::function<void()> registry;
    if (!again)
        registry = [from, to, includeSubtree] {
            if (includeSubtree)
                QHProjectStore::shared().renameSubtree(from, to);
            else
                QHProjectStore::shared().rename(from, to);
        };
    // The pass may end after this widget has been destroyed. The pointer is then null and the
    // result is dropped without a report.
    QPointer<QHProjectManagerViewController> self = this;
    QHProjectRewriter::rename(from, to, includeSubtree, files, registry, window(),
        [self, from, to, includeSubtree](const QHProjectRewriter::Result &result) {
            if (!self)
                return;
            // A refusal shows its message, a cancelled pass shows nothing, and any other result
            // gets the report. The reload at the end runs in all three cases.
            if (result.refusal) {
                showMessage(self, *result.refusal);
            } else if (!result.cancelled) {
                QMessageBox *box = warningBox(Texts::renameReportMessage(from, to), Texts::renameReport(result));
                // The skipped files and those not downloaded are what a repeat has to visit. The
                // button is offered only when there are some, because performRename() takes an
                // empty list for a first run.
                const QStringList left = result.skippedFiles + result.notDownloaded;
                QPushButton *tryAgain
                    = left.isEmpty() ? nullptr : box->addButton(QStringLiteral("Try Again"), QMessageBox::ActionRole);
                box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
                presentOn(self, box, [self, from, to, includeSubtree, left, tryAgain](QAbstractButton *clicked) {
                    if (self && tryAgain && clicked == tryAgain)
                        self->performRename(from, to, includeSubtree, left);
                });
            }
            self->reload();
        });
}

// Sub-projects are tested first, so a project with both sub-projects and references takes the
// subtree path, whose sums include its own row. Only a project with neither goes straight to the
// registry delete.
void QHProjectManagerViewController::deleteSelected()
{
    const QHProjectTree::Node *node = selectedNode();
    if (!node || QHProjectRewriter::isBusy())
        return;
    const QHProjectTree::Row row = node->row;
    const QStringList subs = QHProjectTree::subProjectNames(m_allRows, row.name);
    if (!subs.isEmpty())
        confirmDeleteSubtree(row, subs);
    else if (row.counts.total() > 0)
        confirmStrip(row);
    else
        confirmRegistryDelete(row);
}

// The sub-projects play no part in the choice here, unlike in deleteSelected(). The row is looked
// up by its exact spelling in m_allRows, so a project the filter hides is found too; an unknown
// name does nothing.
void QHProjectManagerViewController::stripEverywhere(const QString &name)
{
    if (QHProjectRewriter::isBusy())
        return;
    for (const QHProjectTree::Row &row : std::as_const(m_allRows)) {
        if (row.name != name)
            continue;
        if (row.counts.total() > 0)
            confirmStrip(row);
        else
            confirmRegistryDelete(row);
        return;
    }
}

void QHProjectManagerViewController::afterRemoval(
    const QString &name, const QHProjectFileRewrite::Result &result, bool subtree)
{
    if (result.refusal) {
        showMessage(this, *result.refusal);
    } else if (!result.cancelled) {
        showMessage(this, subtree ? Texts::subtreeReportMessage(name) : Texts::stripReportMessage(name),
            Texts::removalReport(result, !subtree));
        // Clearing the selection updates the detail pane at once through selectionChanged and
        // leaves rowsGathered() no name to select again. A refused or cancelled pass keeps the
        // selection.
        m_outline->clearSelection();
    }
    reload();
}

// The sums are taken when the prompt opens and decide what the confirmation does. With no
// references, only the registry is changed; otherwise the project and its sub-projects go to the
// rewriter, with the registry removal passed along as a callable.
void QHProjectManagerViewController::confirmDeleteSubtree(const QHProjectTree::Row &row, const QStringList &subProjects)
{
    const QHProjectReferenceCounts sums = subtreeCounts(row.name, subProjects);
    QMessageBox *box = warningBox(Texts::subtreeDeleteMessage(row.name, int(subProjects.size())),
        Texts::subtreeDeleteInformative(subProjects, sums));
    QPushButton *remove = box->addButton(QStringLiteral("Delete Subtree"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    const QString name = row.name;
    const QStringList names = QStringList { name } + subProjects;
    QPointer<QHProjectManagerViewController> self = this;
    presentOn(this, box, [self, name, names, remove, referenced = sums.total() > 0](QAbstractButton *clicked) {
        if (!self || clicked != remove)
            return;
        const auto registry = [name] { QHProjectStore::shared().removeSubtree(name); };
        if (!referenced) {
            // This path calls the store directly, so its error is turned into a message here.
            // Clearing the selection and reloading follow either way, and the outline then shows
            // what the store holds.
            try {
                registry();
            } catch (const QHError &error) {
                showMessage(self, error.errorDescription());
            }
            self->m_outline->clearSelection();
            self->reload();
            return;
        }
        QHProjectRewriter::strip(names, registry, self->window(), [self, name](const QHProjectRewriter::Result &result) {
            if (self)
                self->afterRemoval(name, result, true);
        });
    });
}

// The row can be a reference into m_allRows, which rowsGathered() replaces when a reload ends. The
// callback outlives this call, so it captures a copy of the name instead.
void QHProjectManagerViewController::confirmStrip(const QHProjectTree::Row &row)
{
    QMessageBox *box = warningBox(Texts::stripMessage(row.name), Texts::stripInformative(row.name, row.counts));
    QPushButton *strip = box->addButton(QStringLiteral("Strip"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    const QString name = row.name;
    QPointer<QHProjectManagerViewController> self = this;
    presentOn(this, box, [self, name, strip](QAbstractButton *clicked) {
        if (!self || clicked != strip)
            return;
        const auto registry = [name] { QHProjectStore::shared().remove(name); };
        QHProjectRewriter::strip({ name }, registry, self->window(), [self, name](const QHProjectRewriter::Result &result) {
            if (self)
                self->afterRemoval(name, result, false);
        });
    });
}

// Once confirmed, the entry is removed even if this widget has gone in the meantime. Only the
// message, the selection and the reload need the widget, hence the later tests of self.
void QHProjectManagerViewController::confirmRegistryDelete(const QHProjectTree::Row &row)
{
    QMessageBox *box
        = warningBox(Texts::registryDeleteMessage(row.name), Texts::registryDeleteInformative(row.isArchived));
    QPushButton *remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    const QString name = row.name;
    QPointer<QHProjectManagerViewController> self = this;
    presentOn(this, box, [self, name, remove](QAbstractButton *clicked) {
        if (clicked != remove)
            return;
        try {
            QHProjectStore::shared().remove(name);
        } catch (const QHError &error) {
            if (self)
                showMessage(self, error.errorDescription());
        }
        if (!self)
            return;
        self->m_outline->clearSelection();
        self->reload();
    });
}

// Changes the registry and hands no notes to the rewriter, yet still does nothing while a pass
// runs. The target state is the opposite of the selected row's own, whatever state its
// sub-projects have.
void QHProjectManagerViewController::toggleArchive()
{
    const QHProjectTree::Node *node = selectedNode();
    if (!node || QHProjectRewriter::isBusy())
        return;
    const QString name = node->row.name;
    const bool archived = !node->row.isArchived;
    QPointer<QHProjectManagerViewController> self = this;
    const auto apply = [self, name, archived] {
        try {
            QHProjectStore::shared().setArchivedSubtree(name, archived);
        } catch (const QHError &error) {
            if (self)
                showMessage(self, error.errorDescription());
        }
        if (self)
            self->reload();
    };
    const QStringList subs = QHProjectTree::subProjectNames(m_allRows, name);
    // Without sub-projects the change is applied at once; only one that reaches further is
    // confirmed first.
    if (subs.isEmpty()) {
        apply();
        return;
    }
    const QString verb = Texts::archiveVerb(node->row.isArchived);
    QMessageBox *box = warningBox(Texts::archiveMessage(verb, name, int(subs.size())), Texts::archiveInformative(subs));
    QPushButton *confirm = box->addButton(verb, QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    presentOn(this, box, [self, apply, confirm](QAbstractButton *clicked) {
        if (self && clicked == confirm)
            apply();
    });
}
