/*
 * Reads the note's text in a background job, works out from it what else the deletion would take
 * along and then shows the warning with its buttons. ask hands copies of the item to both steps,
 * as the caller's item may be gone by the time they run. When the text cannot be had, the warning
 * is made without extras and the question is still asked. Whatever is not clearly delete or skip
 * ends as keep.
 */
#include "QHTaskDeletionPrompt.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/TaskLists/QHTaskDeletion.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {

// The note's text as the index holds it; none when it has no such note or cannot be read. Pool.
std::optional<QString> indexedText(const QUuid &noteID)
{
    // Any failure of the index becomes none here, so that the job always has a result to pass on
    // to the alert.
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("id"), noteID);
        descriptor.fetchLimit = 1;
        const QList<std::shared_ptr<QHNote>> rows = context->fetch(descriptor);
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first()->text();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Return, Enter and Escape pressed anywhere in the alert click its first button, whichever button
// has the focus; keys of other windows pass.
class FirstButtonKeys : public QObject {
public:
    // Owned by the box and removed with it, so m_box stays valid for as long as the filter runs.
    // It sits on the application because key events go to the focused button, not to the box.
    FirstButtonKeys(QMessageBox *box, QAbstractButton *first) : QObject(box), m_box(box), m_first(first)
    {
        qApp->installEventFilter(this);
    }
    ~FirstButtonKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_box)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return false;
        // Qt sends a ShortcutOverride before the press of the same key. Both are taken, but one
        // stroke clicks once.
        if (event->type() == QEvent::KeyPress && m_first)
            m_first->click();
        return true;
    }

private:
    QMessageBox *m_box;
    QPointer<QAbstractButton> m_first;
};

} // namespace

void QHTaskDeletionPrompt::ask(const QHTaskListItem &item, QWidget *window, std::function<void(Choice)> completion)
{
    // The window can close while the text is being read; the pointer is then null and the alert is
    // presented without a view.
    QPointer<QWidget> shownOn(window);
    const bool hadWindow = window != nullptr;
    qhOffMain(
        qApp,
        [item]() -> std::optional<QHTaskDeletion::Extras> {
            const std::optional<QString> text = indexedText(item.noteID);
            return text ? QHTaskDeletion::extras(item, *text) : std::nullopt;
        },
        [item, shownOn, hadWindow, completion = std::move(completion)](std::optional<QHTaskDeletion::Extras> extras) {
            const QHTaskDeletion::Warning warning = QHTaskDeletion::warning(item, extras);
            auto *box = new QMessageBox;
            box->setIcon(QMessageBox::Warning);
            box->setText(warning.title);
            box->setInformativeText(warning.message);
            // One role for all keeps the buttons in the order they are added.
            QPushButton *keep = box->addButton(warning.keepTitle, QMessageBox::ActionRole);
            QPushButton *remove = box->addButton(warning.deleteTitle, QMessageBox::ActionRole);
            QPushButton *skip
                = warning.skipTitle ? box->addButton(*warning.skipTitle, QMessageBox::ActionRole) : nullptr;
            box->setDefaultButton(keep);
            box->setEscapeButton(keep);
            if (hadWindow && shownOn)
                new FirstButtonKeys(box, keep);
            QWidget *view = hadWindow ? shownOn.data() : nullptr;
            QHAlert::present(box, view, [remove, skip, completion](QAbstractButton *chosen) {
                // skip is null when the warning offers no skipping. Without the test of chosen, an
                // alert closed without a button would match that null and answer skip.
                if (chosen && chosen == remove)
                    completion(Choice::deleteTask);
                else if (chosen && chosen == skip)
                    completion(Choice::skip);
                else
                    completion(Choice::keep);
            });
        });
}
