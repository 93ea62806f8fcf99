// The pending sync conflicts listed in the toolbar's popover, and the choices made for all of them.

#include "QHConflictListPanel.h"

#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/Sync/QHConflictResolver.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileVersions.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Widgets/QHControlStyle.h"
#include "Quillhive/Widgets/QHPopover.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Stands between the parts of the summary and meta lines alike, as in "+3 · ~1 · 2 props changed".
const QString separator = QStringLiteral(" \u00B7 ");

// One row: the title over the summary over the meta line.
class ConflictCellView : public QWidget {
public:
    explicit ConflictCellView(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Clicks go through to the table, which knows the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 6, 12, 0);
        layout->setSpacing(0);
        // The fonts are settled here because configure() measures the text with each label's own
        // font metrics; a font set after that would leave the cut in the wrong place.
        titleLabel->setFont(QHControlStyle::systemFont(this, 13, QFont::Medium));
        QHControlStyle::makeSecondaryLabel(summaryLabel, 11, QFont::Normal);
        QHControlStyle::makeSecondaryLabel(metaLabel, 10, QFont::Normal);
        layout->addWidget(titleLabel);
        layout->addSpacing(2);
        layout->addWidget(summaryLabel);
        layout->addSpacing(1);
        layout->addWidget(metaLabel);
        layout->addStretch(1);
        // With the Ignored policy a label's text width does not count in the layout, so a long
        // title cannot make the cell ask for more than the column gives it.
        for (QLabel *label : { titleLabel, summaryLabel, metaLabel })
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    void configure(const QHConflictManager::PendingConflict &conflict)
    {
        // The labels cut long lines at the end.
        const auto show = [](QLabel *label, const QString &text) {
            label->setToolTip(text);
            // The text is cut to the panel's width less the 12 pixel margins on both sides: 380 -
            // 24 = 356 pixels.
            label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, QHConflictListPanel::panelWidth - 24));
        };
        show(titleLabel, QHConflictListPanel::titleText(conflict));
        show(summaryLabel, QHConflictListPanel::summaryText(conflict));
        // The age is worked out when the row is built and does not tick on; the next
        // reloadConflicts() builds new rows with a new time.
        show(metaLabel, QHConflictListPanel::metaText(conflict, QDateTime::currentDateTimeUtc()));
    }

    QLabel *titleLabel = new QLabel(this);
    QLabel *summaryLabel = new QLabel(this);
    QLabel *metaLabel = new QLabel(this);
};

// Marks the file's conflict versions resolved and removes them.
void removeOtherVersions(const QString &fileURL)
{
    const QList<QHFileVersion> versions = QHFileVersions::unresolvedConflictVersions(fileURL);
    // A file with no unresolved versions is left alone, and the resolver is not called for it.
    if (versions.isEmpty())
        return;
    for (const QHFileVersion &version : versions)
        QHFileVersions::setResolved(version);
    QHConflictResolver::removeConflictVersionsOnly(fileURL);
}

// The chosen text goes into the note's file, and only once it is there do the other versions go,
// so that a failed write loses neither text. An open note that took the text from the resolution
// notice is saved after it has; any other note is written at once under the coordinator.
void publishChosenText(const QString &fileURL, const QString &text)
{
    // The document is looked up before the notification is posted and held through a QPointer,
    // which turns null if the document is destroyed in the meantime. With no controller, or no
    // open document for the file, the pointer is null and the text is written to the file below.
    QHDocumentController *controller = QHDocumentController::shared();
    const QPointer<QHDocument> open
        = qobject_cast<QHDocument *>(controller ? controller->documentForURL(fileURL) : nullptr);
    QHNotificationCenter::defaultCenter().post(QHDocument::conflictResolvedNotification, nullptr,
        { { QStringLiteral("fileURL"), fileURL }, { QStringLiteral("resolvedText"), text } });
    // Equal text is the sign that the open document holds the choice, whether it took it from the
    // notification or had it already. A document with other text fails the test and the note goes
    // the direct way.
    if (open && open->documentText == text) {
        // The document counts the change on its next turn; the save follows it.
        QTimer::singleShot(0, open, [open, fileURL] {
            // The timer is dropped if the document is destroyed first; this test also covers one
            // that is closed but still alive. In both cases nothing is saved here and the other
            // versions stay.
            if (!open || open->isClosed())
                return;
            // The save reports its result later, so the other versions are removed in its
            // callback, and only when it brings no error.
            open->autosave([fileURL](const std::shared_ptr<const QHError> &error) {
                if (!error)
                    removeOtherVersions(fileURL);
            });
        });
        // Returning here keeps the direct write below from running beside the document's own save.
        return;
    }
    try {
        // The transform ignores the text it is given and returns the chosen one, so the note's
        // current text is replaced, not merged.
        QHNoteFileService::updateNote(
            fileURL, [text](const QString &) { return text; }, {}, std::nullopt, std::nullopt);
    } catch (const QHError &) {
        // The error is caught here, so a note that cannot be written keeps its other versions and
        // the loop in keepAll() goes on to the next conflict.
        return;
    }
    removeOtherVersions(fileURL);
}

} // namespace

QHConflictListPanel::QHConflictListPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QHConflictListPanel"));
    resize(panelWidth, 300);

    m_headerLabel = new QLabel(QStringLiteral("Pending Conflicts"), this);
    m_headerLabel->setFont(QHControlStyle::systemFont(this, 13, QFont::DemiBold));

    m_tableView = new QTableWidget(0, 1, this);
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is fixed, so the cell's margins, spacings and three font sizes have to fit
    // into rowHeight, 56 pixels.
    m_tableView->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // A scroll bar that is always there keeps the column's width the same for two conflicts as for
    // twenty.
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_tableView, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openConflict(row); });

    m_emptyLabel = new QLabel(QStringLiteral("No pending conflicts"), this);
    QHControlStyle::makeSecondaryLabel(m_emptyLabel, 13, QFont::Normal);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();

    // The buttons are made without a parent; adding them to the footer's layout gives them to
    // m_footer, which then owns them.
    const auto button = [this](const QString &title, void (QHConflictListPanel::*action)()) {
        auto *made = new QPushButton(title);
        made->setFont(QHControlStyle::systemFont(this, 11));
        // Inside a dialog, Enter would otherwise be able to press one of these buttons, and each
        // acts on the whole queue.
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, action);
        return made;
    };
    m_keepMineButton = button(QStringLiteral("Keep All Mine"), &QHConflictListPanel::keepAllMine);
    m_keepTheirsButton = button(QStringLiteral("Keep All Theirs"), &QHConflictListPanel::keepAllTheirs);
    m_dismissAllButton = button(QStringLiteral("Dismiss All"), &QHConflictListPanel::dismissAll);
    m_footer = new QWidget(this);
    m_footer->setFixedHeight(24);
    auto *footerLayout = new QHBoxLayout(m_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(8);
    for (QPushButton *made : { m_keepMineButton, m_keepTheirsButton, m_dismissAllButton }) {
        // Ignored widths with equal stretch give the three buttons the same width whatever their
        // titles. At 380 pixels, the row's margins (2 × 12) and the gaps (2 × 8) leave 340, about
        // 113 for each.
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        footerLayout->addWidget(made, 1);
    }

    // The table and the empty message share the middle.
    auto *middle = new QWidget(this);
    auto *middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(m_tableView);
    middleLayout->addWidget(m_emptyLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 10);
    layout->setSpacing(8);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->addWidget(m_headerLabel);
    layout->addLayout(headerRow);
    // The middle takes the spare height, so it also fills the footer's place when
    // reloadConflicts() hides the footer.
    layout->addWidget(middle, 1);
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(12, 0, 12, 0);
    footerRow->addWidget(m_footer);
    layout->addLayout(footerRow);

    // The queue's changes refresh the panel; an emptied queue closes it.
    m_conflictsObserver
        = QHNotificationCenter::defaultCenter().addObserver(QHConflictManager::conflictsChangedNotification, this,
            QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
                // The reload comes first because the test below reads the copy, not the queue.
                reloadConflicts();
                if (m_conflicts.isEmpty())
                    dismiss();
            });
    // The first fill does not go through the observer, so a panel made while the queue is empty
    // shows the empty message instead of closing at once.
    reloadConflicts();
}

QHConflictListPanel::~QHConflictListPanel()
{
    QHNotificationCenter::defaultCenter().removeObserver(m_conflictsObserver);
}

void QHConflictListPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A panel off screen no longer follows the queue.
    if (m_conflictsObserver && window()->isHidden()) {
        // The window is tested, not the panel, so hiding the panel inside a visible window keeps
        // the observer. Only the constructor subscribes: once the observer is gone, the rows
        // change only through a direct call of reloadConflicts(). The cleared connection makes a
        // second hide skip this.
        QHNotificationCenter::defaultCenter().removeObserver(m_conflictsObserver);
        m_conflictsObserver = {};
    }
}

void QHConflictListPanel::reloadConflicts()
{
    // Snoozed conflicts are listed too.
    m_conflicts = QHConflictManager::shared().pending();
    // One count decides what shows: at 0 the empty message alone, otherwise the table and the
    // footer.
    const qsizetype count = m_conflicts.size();
    m_headerLabel->setText(QStringLiteral("Pending Conflicts (%1)").arg(count));
    m_tableView->setVisible(count != 0);
    m_emptyLabel->setVisible(count == 0);
    m_footer->setVisible(count != 0);
    m_tableView->clearContents();
    m_tableView->setRowCount(int(count));
    for (int row = 0; row < count; ++row) {
        // The table takes ownership of the cell. Row numbers are indexes into m_conflicts, which
        // openConflict() relies on, so the rows must stay in the list's order.
        auto *cell = new ConflictCellView;
        cell->configure(m_conflicts[row]);
        m_tableView->setCellWidget(row, 0, cell);
    }
}

void QHConflictListPanel::openConflict(int row)
{
    // The row may come from outside the table, so negative rows and rows past the current copy are
    // ignored.
    if (row < 0 || row >= m_conflicts.size())
        return;
    // The conflict stays queued; the viewer resolves or snoozes it.
    if (const auto &show = QHDocumentServices::shared().showConflict)
        show(m_conflicts[row], nullptr);
}

void QHConflictListPanel::keepAllMine()
{
    keepAll(true);
}

void QHConflictListPanel::keepAllTheirs()
{
    keepAll(false);
}

void QHConflictListPanel::keepAll(bool mine)
{
    QHConflictManager &queue = QHConflictManager::shared();
    // The queue hands back the conflicts it resolved, and the loop runs over that list, not over
    // m_conflicts, which a queue notification may replace with a newer copy. The loop uses no
    // member of the panel.
    const QList<QHConflictManager::PendingConflict> taken
        = mine ? queue.resolveAllKeepMine() : queue.resolveAllKeepTheirs();
    for (const QHConflictManager::PendingConflict &conflict : taken)
        publishChosenText(conflict.fileURL, mine ? conflict.myText : conflict.theirText);
}

void QHConflictListPanel::dismissAll()
{
    // Snoozed conflicts stay in the pending list, so the observer does not find it empty and close
    // the panel; it is closed explicitly.
    QHConflictManager::shared().snoozeAll();
    dismiss();
}

void QHConflictListPanel::dismiss()
{
    emit dismissRequested();
    // Outside a popover, only the signal above tells the host to close the panel.
    if (auto *popover = qobject_cast<QHPopover *>(window()))
        popover->close();
}

QString QHConflictListPanel::titleText(const QHConflictManager::PendingConflict &conflict)
{
    return conflict.noteTitle.isEmpty() ? QStringLiteral("Untitled") : conflict.noteTitle;
}

// Counts of zero are left out. With 3 lines added, none deleted, 1 modified and 2 properties
// changed the result is "+3 · ~1 · 2 props changed"; with a single changed property and no changed
// lines it is "1 prop changed".
QString QHConflictListPanel::summaryText(const QHConflictManager::PendingConflict &conflict)
{
    QStringList parts;
    const QHLineDiff::DiffSummary &lines = conflict.diffSummary;
    if (lines.linesAdded > 0)
        parts.append(QStringLiteral("+%1").arg(lines.linesAdded));
    if (lines.linesDeleted > 0)
        parts.append(QStringLiteral("-%1").arg(lines.linesDeleted));
    if (lines.linesModified > 0)
        parts.append(QStringLiteral("~%1").arg(lines.linesModified));
    const QHPropertyDiff::PropertyDiffSummary &properties = conflict.propertySummary;
    if (!properties.identical) {
        // Added, removed and modified properties are shown as one sum, unlike the lines, which
        // keep a sign for each kind.
        const int total = properties.added + properties.removed + properties.modified;
        parts.append(QStringLiteral("%1 prop%2").arg(total).arg(total == 1 ? QString() : QStringLiteral("s")));
    }
    if (parts.isEmpty())
        return QStringLiteral("No differences");
    return parts.join(separator) + QStringLiteral(" changed");
}

QString QHConflictListPanel::metaText(const QHConflictManager::PendingConflict &conflict, const QDateTime &now)
{
    QStringList parts;
    // A conflict without a device name shows its age alone.
    if (conflict.theirDevice)
        parts.append(QStringLiteral("From ") + *conflict.theirDevice);
    // Whole units are rounded down: 59 seconds is "just now", 319 is "5 min ago", 7199 is "1 hr
    // ago". There is no unit above hours, so two days read "48 hr ago". A detection time later
    // than now gives a negative number and also reads "just now".
    const qint64 seconds = conflict.dateDetected.secsTo(now);
    if (seconds < 60)
        parts.append(QStringLiteral("just now"));
    else if (seconds < 3600)
        parts.append(QStringLiteral("%1 min ago").arg(seconds / 60));
    else
        parts.append(QStringLiteral("%1 hr ago").arg(seconds / 3600));
    return parts.join(separator);
}
