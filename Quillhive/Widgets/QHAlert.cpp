#include "QHAlert.h"

#include <QMessageBox>
#include <QPushButton>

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

int QHAlert::runModal() const
{
    if (presenter())
        return presenter()(*this);
    QMessageBox box;
    box.setIcon(iconFor(style));
    // Names and patterns the user typed show as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(messageText);
    box.setInformativeText(informativeText);
    const QStringList labels = buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : buttons;
    QList<QAbstractButton *> added;
    for (const QString &label : labels)
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    box.exec();
    return int(added.indexOf(box.clickedButton()));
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
