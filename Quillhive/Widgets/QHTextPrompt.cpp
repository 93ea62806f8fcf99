/*
 * Builds a modal dialog on the stack, runs it and writes the field's content back into the prompt.
 * An installed presenter takes over the whole of run and gets the prompt itself to change.
 */
#include "QHTextPrompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QHTextPrompt::Presenter &presenter()
{
    // Created on first use, so a presenter can be installed whatever the order of static
    // initialisation.
    static QHTextPrompt::Presenter installed;
    return installed;
}

} // namespace

void QHTextPrompt::setPresenter(Presenter replacement)
{
    presenter() = std::move(replacement);
}

int QHTextPrompt::run()
{
    if (presenter())
        return presenter()(*this);
    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&box);
    auto *message = new QLabel(alert.messageText, &box);
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    layout->addWidget(message);
    if (!alert.informativeText.isEmpty()) {
        auto *informative = new QLabel(alert.informativeText, &box);
        informative->setTextFormat(Qt::PlainText);
        informative->setWordWrap(true);
        layout->addWidget(informative);
    }
    auto *field = new QLineEdit(text, &box);
    field->setPlaceholderText(placeholder);
    field->setFixedSize(fieldSize);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(&box);
    const QStringList labels = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    // Stays -1 when the dialog ends without a button click, as with Escape or the window's close
    // button.
    int chosen = -1;
    for (int index = 0; index < labels.size(); ++index) {
        QPushButton *button = buttons->addButton(
            labels.at(index), index == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
        button->setDefault(index == 0);
        // The references to locals hold because exec returns before run does.
        QObject::connect(button, &QPushButton::clicked, &box, [&box, &chosen, index] {
            chosen = index;
            box.done(index == 0 ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    layout->addWidget(buttons);
    field->setFocus();
    box.exec();
    // Copied back whichever button was chosen, so callers must check the index before using the
    // text as an answer.
    text = field->text();
    return chosen;
}
