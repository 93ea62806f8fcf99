/*
 * Builds the note picker's widgets, fills its list from the title index and hands the chosen note
 * to a callback. A change of the search text reaches updateResults, which rebuilds m_results and
 * the visible rows together, so a row's position is also its position in m_results. Up and Down
 * are caught in the search field and move the row while typing goes on there. Compare and a double
 * click go through confirmSelection, while the ways of cancelling empty the callback before the
 * dialog ends.
 */
#include "QHNotePickerPanel.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Links/QHTitleIndex.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

std::function<void()> &QHNotePickerPanel::beep()
{
    static std::function<void()> sound = [] { QApplication::beep(); };
    return sound;
}

QHNotePickerPanel::QHNotePickerPanel(const std::optional<QUuid> &excludedNoteID, Selection onSelect, QWidget *parent)
    : QDialog(parent)
    , m_excludedNoteID(excludedNoteID)
    , m_onSelect(std::move(onSelect))
{
    // The widgets must exist before updateResults writes to the list; the empty query fills it
    // before the user has typed.
    resize(400, 380);
    buildContent();
    updateResults(QString());
}

void QHNotePickerPanel::buildContent()
{
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(QStringLiteral("Search notes…"));
    m_searchField->setClearButtonEnabled(true);
    connect(m_searchField, &QLineEdit::textChanged, this, &QHNotePickerPanel::updateResults);
    m_searchField->installEventFilter(this);

    m_tableView = new QTreeWidget(this);
    m_tableView->setColumnCount(2);
    m_tableView->setHeaderHidden(true);
    m_tableView->setRootIsDecorated(false);
    m_tableView->setUniformRowHeights(true);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // With the last section's stretching off, the title column takes the free width and the date
    // column stays 77 wide; otherwise the date column would grow too.
    m_tableView->header()->setStretchLastSection(false);
    m_tableView->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tableView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    m_tableView->header()->resizeSection(1, 77);
    m_tableView->setTextElideMode(Qt::ElideRight);
    connect(m_tableView, &QTreeWidget::itemDoubleClicked, this, [this] { confirmSelection(); });

    m_confirmButton = new QPushButton(QStringLiteral("Compare"), this);
    m_confirmButton->setMinimumWidth(80);
    m_confirmButton->setDefault(true);
    m_confirmButton->setAutoDefault(true);
    connect(m_confirmButton, &QPushButton::clicked, this, &QHNotePickerPanel::confirmSelection);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setMinimumWidth(80);
    // Without auto-default, Cancel does not take over the Return key when it gets the focus.
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &QHNotePickerPanel::cancelClicked);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 16, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_confirmButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 12);
    layout->setSpacing(8);
    auto *search = new QHBoxLayout;
    search->setContentsMargins(16, 0, 16, 0);
    search->addWidget(m_searchField);
    layout->addLayout(search);
    layout->addWidget(m_tableView, 1);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    m_searchField->setFocus();
}

void QHNotePickerPanel::updateResults(const QString &query)
{
    m_results.clear();
    try {
        const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
        if (context) {
            for (const QHLinkSuggestion &suggestion :
                QHTitleIndex::linkSuggestions(query, m_excludedNoteID, resultLimit, true, *context)) {
                // The file check runs on what the lookup returned, so a suggestion dropped here is
                // not replaced by a further one.
                if (suggestion.fileURL && !suggestion.fileURL->isEmpty())
                    m_results.append({ suggestion.id, suggestion.title, suggestion.modified, *suggestion.fileURL });
            }
        }
    } catch (const std::exception &) {
        // A failure halfway through would leave part of a list; the panel then shows none.
        m_results.clear();
    }
    m_tableView->clear();
    const QLocale locale;
    for (const Result &result : std::as_const(m_results)) {
        auto *row = new QTreeWidgetItem(m_tableView);
        row->setText(0, result.title);
        row->setText(1,
            result.modified.isValid() ? locale.toString(result.modified.toLocalTime().date(), QLocale::ShortFormat)
                                      : QString());
        row->setForeground(1, palette().brush(QPalette::PlaceholderText));
        row->setSizeHint(0, QSize(0, 36));
    }
    // A selected first row lets Return confirm at once, without a move into the list.
    if (!m_results.isEmpty())
        m_tableView->setCurrentItem(m_tableView->topLevelItem(0));
}

void QHNotePickerPanel::confirmSelection()
{
    QTreeWidgetItem *current = m_tableView->currentItem();
    // A current item need not be selected, so both are checked; -1 stands for no choice and ends
    // in the beep.
    const int row = current && current->isSelected() ? m_tableView->indexOfTopLevelItem(current) : -1;
    if (row < 0 || row >= m_results.size()) {
        if (beep())
            beep()();
        return;
    }
    // The note and the callback are moved to locals, and the member is emptied, before done():
    // handlers of the dialog's end can then neither run the callback again nor change the choice.
    const Result chosen = m_results.at(row);
    Selection callback = std::move(m_onSelect);
    m_onSelect = nullptr;
    done(QDialog::Accepted);
    if (callback)
        callback(chosen.fileURL, chosen.title);
}

void QHNotePickerPanel::cancelClicked()
{
    // done() does not pass through reject(), so the callback is dropped here as well.
    m_onSelect = nullptr;
    done(QDialog::Rejected);
}

bool QHNotePickerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && !m_results.isEmpty()) {
            const int row = m_tableView->indexOfTopLevelItem(m_tableView->currentItem());
            // The ends do not wrap: with three results, Down on row 2 gives clamp(3, 0, 2) = 2.
            // Without a current row the index is -1, and either key leads to row 0.
            const int next = std::clamp(row + (key == Qt::Key_Down ? 1 : -1), 0, int(m_results.size()) - 1);
            m_tableView->setCurrentItem(m_tableView->topLevelItem(next));
            // The key stops here; the line edit does not see it and keeps the focus.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void QHNotePickerPanel::reject()
{
    // Escape and the window's close control cancel.
    m_onSelect = nullptr;
    QDialog::reject();
}
