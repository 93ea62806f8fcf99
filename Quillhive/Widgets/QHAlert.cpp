/*
 * Puts an alert into a message box and reports the answer as the index of a button. runModal and
 * the sheet functions ask an installed presenter first; without one they build the box through
 * fill, whose list of buttons, in label order, later turns the clicked button into that index. The
 * sheet functions hand their box to present, which chooses between a window sheet and an
 * application-modal dialog and does not consult the presenter itself.
 */
#include "QHAlert.h"
#include "QHAlertSheet.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

QHAlert::Presenter &presenter()
{
    static QHAlert::Presenter installed;
    return installed;
}

QMessageBox::Icon iconFor(QHAlert::Style style)
{
    switch (style) {
    case QHAlert::Style::warning:
        return QMessageBox::Warning;
    case QHAlert::Style::critical:
        return QMessageBox::Critical;
    case QHAlert::Style::informational:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

void QHAlert::setPresenter(Presenter replacement)
{
    presenter() = std::move(replacement);
}

static QList<QAbstractButton *> fill(QMessageBox &box, const QHAlert &alert)
{
    box.setIcon(iconFor(alert.style));
    // Names and patterns the user typed show as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    const QStringList labels = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    QList<QAbstractButton *> added;
    // The first label gets the accept role and the others the reject role. Qt may arrange buttons
    // by role, so the index must come from the returned list and not from the place on screen.
    for (const QString &label : labels)
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    return added;
}

int QHAlert::runModal() const
{
    if (presenter())
        return presenter()(*this);
    QMessageBox box;
    const QList<QAbstractButton *> added = fill(box, *this);
    box.exec();
    // A null clicked button is not in the list and gives -1. Qt takes a lone button as the escape
    // button, so Escape on a plain "OK" alert gives 0.
    return int(added.indexOf(box.clickedButton()));
}

void qhBeginAlertSheet(const QHAlert &alert, QWidget *view, std::function<void(int)> completion)
{
    qhBeginAlertSheet(alert, view, {}, [completion = std::move(completion)](int answer, int) {
        if (completion)
            completion(answer);
    });
}

void qhBeginAlertSheet(const QHAlert &alert, QWidget *view, const QStringList &popUpItems,
    std::function<void(int answer, int popUpIndex)> completion)
{
    if (presenter()) {
        const int answer = presenter()(alert);
        // 0 stands for the item a real pop-up starts on, -1 for no pop-up, as in the completion
        // below.
        if (completion)
            completion(answer, popUpItems.isEmpty() ? -1 : 0);
        return;
    }
    auto *box = new QMessageBox;
    const QList<QAbstractButton *> added = fill(*box, alert);
    QPointer<QComboBox> popUp;
    if (!popUpItems.isEmpty()) {
        popUp = new QComboBox(box);
        popUp->addItems(popUpItems);
        popUp->setFixedSize(240, 26);
        // Under the texts, above the buttons.
        auto *grid = qobject_cast<QGridLayout *>(box->layout());
        QDialogButtonBox *buttons = box->findChild<QDialogButtonBox *>();
        if (grid && buttons) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // The position is read while the buttons are still in the grid, as indexOf finds
            // nothing after removal. With the buttons in row 3, the pop-up takes row 3 and the
            // buttons move to row 4.
            grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
            grid->removeWidget(buttons);
            grid->addWidget(popUp, row, 1, 1, 1, Qt::AlignLeft);
            grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
        }
    }
    QHAlert::present(box, view, [added, popUp, completion = std::move(completion)](QAbstractButton *chosen) {
        if (completion)
            completion(int(added.indexOf(chosen)), popUp ? popUp->currentIndex() : -1);
    });
}

bool qhWindowHasSheet(const QWidget *window)
{
    if (!window)
        return false;
    // present makes its box a direct child of the window, so a search one level deep finds it.
    const QList<QDialog *> dialogs = window->findChildren<QDialog *>(Qt::FindDirectChildrenOnly);
    return std::any_of(dialogs.cbegin(), dialogs.cend(),
        [](const QDialog *dialog) { return dialog->isVisible() && dialog->windowModality() != Qt::NonModal; });
}

void QHAlert::present(QMessageBox *box, QWidget *view, std::function<void(QAbstractButton *)> completion)
{
    if (!view || !view->window()->isVisible()) {
        box->setWindowModality(Qt::ApplicationModal);
        box->exec();
        if (completion)
            completion(box->clickedButton());
        box->deleteLater();
        return;
    }
    // The flags are passed along because setParent without them would turn the box into a widget
    // embedded in the window.
    if (box->parentWidget() != view->window())
        box->setParent(view->window(), box->windowFlags());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is also the connection's context, so the completion and what it captured go when the
    // box is deleted.
    QObject::connect(box, &QDialog::finished, box, [box, completion = std::move(completion)](int) {
        if (completion)
            completion(box->clickedButton());
    });
    box->open();
}
