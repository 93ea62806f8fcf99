#include "QHAlert.h"

#include <QMessageBox>

namespace QHAlert {

void present(QMessageBox *box, QWidget *view, std::function<void(QAbstractButton *)> completion)
{
    if (!view || !view->window()->isVisible()) {
        box->setWindowModality(Qt::ApplicationModal);
        box->exec();
        if (completion)
            completion(box->clickedButton());
        box->deleteLater();
        return;
    }
    if (box->parentWidget() != view->window())
        box->setParent(view->window(), box->windowFlags());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, completion = std::move(completion)](int) {
        if (completion)
            completion(box->clickedButton());
    });
    box->open();
}

} // namespace QHAlert
