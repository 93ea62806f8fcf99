/*
 * Keeps a month label, two paging buttons and the day grid in step around one date,
 * displayedMonth. Paging and day selection change that date, and applyDisplayedMonth then pushes
 * it to the label and the grid. The set of day keys takes a separate path: it is read from the
 * index at construction and after each of two notifications, then copied to the grid. Opening a
 * day ends in a posted notification, so whoever observes it does the opening.
 */
#include "QHCalendarViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFiles/QHDailyNoteService.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A symbol that yields no pixmap leaves the button without an icon, but the tooltip and accessible
// name still tell what it does.
QToolButton *pagingButton(const QString &symbol, const QString &description, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    const QPixmap mask = QHSymbolImage::templateImage(symbol, 12, qApp->devicePixelRatio());
    if (!mask.isNull())
        button->setIcon(QIcon(QHSymbolImage::tinted(mask, QHTheme::shared().bodyText())));
    button->setAccessibleName(description);
    button->setToolTip(description);
    return button;
}

} // namespace

QHCalendarViewController::QHCalendarViewController(QWidget *parent)
    : QWidget(parent)
    , displayedMonth(QDate::currentDate())
    , m_monthLabel(new QLabel(this))
    , m_prevButton(pagingButton(QStringLiteral("chevron.left"), QStringLiteral("Previous month"), this))
    , m_nextButton(pagingButton(QStringLiteral("chevron.right"), QStringLiteral("Next month"), this))
    , m_grid(new QHCalendarGridView(this))
{
    setObjectName(QStringLiteral("QHCalendarViewController"));
    m_monthLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_monthLabel->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    m_monthLabel->setFont(font);
    QPalette palette = m_monthLabel->palette();
    palette.setColor(QPalette::WindowText, QHTheme::shared().bodyText());
    m_monthLabel->setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 8);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 0);
    header->setSpacing(8);
    header->addWidget(m_prevButton);
    header->addWidget(m_monthLabel, 1);
    header->addWidget(m_nextButton);
    layout->addLayout(header);
    layout->addWidget(m_grid);

    connect(m_prevButton, &QToolButton::clicked, this, [this] { prevMonth(); });
    connect(m_nextButton, &QToolButton::clicked, this, [this] { nextMonth(); });
    // The grid's callbacks are plain std::function objects with no receiver that Qt could
    // disconnect, so each one checks a guarded pointer before calling back.
    QPointer<QHCalendarViewController> self(this);
    m_grid->onDateClicked = [self](const QDate &date) {
        if (self)
            self->openDailyNote(date);
    };
    m_grid->onSelectionChanged = [self](const QDate &date) {
        if (self)
            self->dateChosen(date);
    };

    reloadDatesWithNotes();
    applyDisplayedMonth();
    m_grid->selectedDate = QDate::currentDate();
    m_grid->update();

    // Delivery is asked for on the main thread because the reload touches the grid widget.
    for (const QString &name :
        { QStringLiteral("com.quillhive.cacheRebuilt"), QStringLiteral("com.quillhive.noteRenamed") })
        QHNotificationCenter::defaultCenter().addObserver(name, this, QHNotificationCenter::Delivery::mainThread,
            [this](const QHNotification &) { reloadDatesWithNotes(); });
}

void QHCalendarViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_grid->setFocus(Qt::OtherFocusReason);
}

void QHCalendarViewController::reloadDatesWithNotes()
{
    m_datesWithNotes.clear();
    try {
        const auto context = QHModelContainer::shared().newContext();
        QHFetchDescriptor<QHNote> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("isTrashed"), false)
            && QHPredicate::notNull(QStringLiteral("dailyDate"));
        for (const std::shared_ptr<QHNote> &note : context->fetch(descriptor))
            if (const std::optional<QDateTime> daily = note->dailyDate())
                m_datesWithNotes.insert(QHDailyNoteService::dayKeyForStored(*daily));
    } catch (const QHModelError &) {
        // A failed fetch may have inserted some keys already; clearing them shows no marks instead
        // of a partial set.
        m_datesWithNotes.clear();
    }
    m_grid->datesWithNotes = m_datesWithNotes;
    m_grid->update();
}

void QHCalendarViewController::applyDisplayedMonth()
{
    m_monthLabel->setText(QLocale().toString(displayedMonth, QStringLiteral("MMMM yyyy")));
    m_grid->displayedMonth = displayedMonth;
    m_grid->rebuildCells();
}

void QHCalendarViewController::shiftMonth(int months)
{
    // addMonths clamps the day to the target month's length: 31 January plus one is 28 or 29
    // February, and going back gives 28 or 29 January. Only month and year matter for display, so
    // the drift is harmless.
    const QDate shifted = displayedMonth.addMonths(months);
    if (!shifted.isValid())
        return;
    displayedMonth = shifted;
    applyDisplayedMonth();
}

void QHCalendarViewController::dateChosen(const QDate &date)
{
    // The year is compared too, or a move from December 2024 to December 2025 would leave the old
    // month showing.
    if (date.month() != displayedMonth.month() || date.year() != displayedMonth.year()) {
        displayedMonth = date;
        applyDisplayedMonth();
    }
}

void QHCalendarViewController::openDailyNote(const QDate &date)
{
    // The grid moves to the day's month before observers hear of the choice.
    dateChosen(date);
    QHNotificationCenter::defaultCenter().post(
        qhOpenDailyNote, this, { { QStringLiteral("date"), QVariant(date.startOfDay()) } });
}
