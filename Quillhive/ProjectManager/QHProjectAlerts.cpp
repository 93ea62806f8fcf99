/*
 * Builds warning boxes and shows them on a view's window. The caller of warningBox owns the box
 * until presentOn takes it, which either hands it to QHAlert or deletes it.
 */
#include "QHProjectAlerts.h"

#include "Quillhive/Widgets/QHAlert.h"

#include <QMessageBox>

namespace QHProjectAlerts {

QMessageBox *warningBox(const QString &message, const QString &informative)
{
    auto *box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton);
    // Without this Qt may read a message containing markup as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(informative);
    return box;
}

bool presentOn(QWidget *view, QMessageBox *box, std::function<void(QAbstractButton *)> completion)
{
    // On false the completion never runs and the box pointer is dangling.
    if (!view || !view->window() || !view->window()->isVisible()) {
        delete box;
        return false;
    }
    QHAlert::present(box, view, std::move(completion));
    return true;
}

void showMessage(QWidget *view, const QString &message, const QString &informative)
{
    QMessageBox *box = warningBox(message, informative);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    presentOn(view, box);
}

} // namespace QHProjectAlerts
