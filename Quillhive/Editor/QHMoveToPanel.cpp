/*
 * Shows a search field over a list of targets and reports the chosen one to the opener. Each
 * change of the query runs refreshTargets, which asks the provider again and rebuilds the list so
 * that list row and index in m_targets agree; choose relies on that match. The keyboard focus
 * starts in the search field: eventFilter turns its Up and Down keys into list moves, and
 * keyPressEvent handles Return and Escape. Buttons, double click and Return all end in choose,
 * which gives up the handler before closing.
 */
#include "QHMoveToPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QHMoveToPanel::QHMoveToPanel(Provider provider, ChooseHandler onChoose, QWidget *parent)
    : QDialog(parent)
    , m_provider(std::move(provider))
    , m_onChoose(std::move(onChoose))
{
    setWindowTitle(QStringLiteral("Move To"));
    setWindowModality(Qt::WindowModal);
    resize(420, 400);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 12, 0, 12);
    content->setSpacing(8);

    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(QStringLiteral("Heading — type - to search all rows"));
    QFont font = m_searchField->font();
    font.setPixelSize(13);
    m_searchField->setFont(font);
    m_searchField->installEventFilter(this);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_searchField);
    content->addLayout(searchRow);

    m_list = new QListWidget(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The list takes no focus, so clicking a row leaves typing and the arrow keys with the search
    // field.
    m_list->setFocusPolicy(Qt::NoFocus);
    content->addWidget(m_list, 1);

    m_moveButton = new QPushButton(QStringLiteral("Move"), this);
    m_sendButton = new QPushButton(QStringLiteral("Send"), this);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_sendButton->setToolTip(QStringLiteral("Move the rows and leave the cursor where it is (Ctrl+Return)"));
    for (QPushButton *button : { m_moveButton, m_sendButton, m_cancelButton }) {
        button->setMinimumWidth(80);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return would then
        // click one of them instead of reaching keyPressEvent.
        button->setAutoDefault(false);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_sendButton);
    buttons->addWidget(m_moveButton);
    content->addLayout(buttons);

    connect(m_moveButton, &QPushButton::clicked, this, [this] { choose(QHMoveToMode::move); });
    connect(m_sendButton, &QPushButton::clicked, this, [this] { choose(QHMoveToMode::send); });
    connect(m_cancelButton, &QPushButton::clicked, this, &QHMoveToPanel::cancel);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { choose(QHMoveToMode::move); });
    connect(m_searchField, &QLineEdit::textChanged, this, &QHMoveToPanel::refreshTargets);
    refreshTargets();
    m_searchField->setFocus();
}

int QHMoveToPanel::indentation(int depth)
{
    // Depth 0 gives 12, depth 3 gives 60, and depth 12 or more gives 204; a negative depth counts
    // as 0.
    return 12 + 16 * std::clamp(depth, 0, 12);
}

void QHMoveToPanel::refreshTargets()
{
    m_targets = m_provider ? m_provider(m_searchField->text()) : QList<QHMoveTarget>();
    m_list->clear();
    for (const QHMoveTarget &target : m_targets) {
        auto *label = new QLabel(target.title);
        QFont font = label->font();
        font.setPixelSize(13);
        font.setWeight(target.isHeading ? QFont::DemiBold : QFont::Normal);
        label->setFont(font);
        label->setContentsMargins(indentation(target.depth), 0, 12, 0);
        // Titles are shown literally; a label left to detect the format could render markup in
        // them.
        label->setTextFormat(Qt::PlainText);
        auto *item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, 24));
        // The title is drawn by the label, not the item, so the item needs it separately for
        // accessibility.
        item->setData(Qt::AccessibleTextRole, target.title);
        m_list->setItemWidget(item, label);
    }
    // The first match is preselected, so Return works straight after typing.
    if (!m_targets.isEmpty())
        m_list->setCurrentRow(0);
    m_moveButton->setEnabled(!m_targets.isEmpty());
    m_sendButton->setEnabled(!m_targets.isEmpty());
}

void QHMoveToPanel::choose(QHMoveToMode mode)
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_targets.size()) {
        QApplication::beep();
        return;
    }
    // Taking the handler out first keeps a second call from running it again. Handler and id are
    // locals because nothing of the panel may be relied on once accept has closed it.
    ChooseHandler onChoose = std::exchange(m_onChoose, nullptr);
    const QUuid target = m_targets.at(row).id;
    accept();
    if (onChoose)
        onChoose(target, mode);
}

void QHMoveToPanel::cancel()
{
    m_onChoose = nullptr;
    reject();
}

bool QHMoveToPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (!m_targets.isEmpty()) {
                // The selection stops at both ends: with five targets, Down on row 4 stays at 4.
                // The list must not be empty here, since clamp needs an upper bound of at least 0.
                const int row = std::clamp(m_list->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0,
                    int(m_targets.size()) - 1);
                m_list->setCurrentRow(row);
                m_list->scrollToItem(m_list->item(row));
            }
            // The arrows are consumed even with no targets, so they never reach the field.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QHMoveToPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Return moves and Ctrl+Return sends, only while there is something to choose.
        const bool send = event->modifiers() & Qt::ControlModifier;
        if ((send ? m_sendButton : m_moveButton)->isEnabled())
            choose(send ? QHMoveToMode::send : QHMoveToMode::move);
        return;
    }
    case Qt::Key_Escape:
        // Goes through cancel rather than the dialog's own Escape handling so that the handler is
        // dropped too.
        cancel();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
