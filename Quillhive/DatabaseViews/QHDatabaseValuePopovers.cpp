/*
 * Builds three small value editors, for a star rating, a date and a set of options, each with a
 * caption above its controls. A constructor fills the controls with the value it was given and
 * connects them to handlers; a handler brings the shown state up to date where needed and then
 * passes the whole new value to the callback, which may be empty. A value set by code must not
 * come back as an edit, so the connected signals are mostly ones that setting a value does not
 * send, and a flag covers the time field.
 */
#include "Quillhive/DatabaseViews/QHDatabaseValuePopovers.h"

#include "QHCore/Days/QHDateOnly.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The caption above the controls: the property's name, small and secondary.
QVBoxLayout *captioned(QWidget *root, const QString &propertyName)
{
    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(0);
    auto *caption = new QLabel(propertyName, root);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setTextFormat(Qt::PlainText);
    QFont font = caption->font();
    font.setPointSize(11);
    font.setWeight(QFont::DemiBold);
    caption->setFont(font);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
    caption->setPalette(palette);
    layout->addWidget(caption);
    return layout;
}

QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    QFont font = button->font();
    font.setPointSize(11);
    button->setFont(font);
    return button;
}

const QColor &starTint()
{
    static const QColor tint = QColor::fromRgbF(0.96f, 0.65f, 0.14f, 1.0f);
    return tint;
}

} // namespace

// ---- Rating ----

QHRatingPopoverViewController::QHRatingPopoverViewController(
    QString name, int current, std::function<void(int)> onChange, QWidget *parent)
    : QWidget(parent)
    , propertyName(std::move(name))
    , m_current(current)
    , m_onChange(std::move(onChange))
{
    // The parameter has been moved from by now, so the caption takes its text from the member.
    QVBoxLayout *layout = captioned(this, propertyName);
    layout->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    for (int n = 1; n <= 5; ++n) {
        auto *star = new QToolButton(this);
        star->setObjectName(QStringLiteral("star%1").arg(n));
        star->setAutoRaise(true);
        star->setIconSize(QSize(20, 20));
        star->setToolTip(QStringLiteral("Star %1").arg(n));
        star->setAccessibleName(QStringLiteral("Star %1").arg(n));
        // The number is captured by value, so each button keeps reporting its own star after the
        // loop has moved on.
        connect(star, &QToolButton::clicked, this, [this, n] { starClicked(n); });
        m_starButtons.append(star);
        row->addWidget(star);
    }
    row->addSpacing(12);
    m_clear = smallButton(QStringLiteral("Clear"), this);
    connect(m_clear, &QPushButton::clicked, this, &QHRatingPopoverViewController::clearClicked);
    row->addWidget(m_clear, 0, Qt::AlignVCenter);
    row->addStretch();
    layout->addLayout(row);
    // Comes after the loop because it sets icons on the buttons collected there; before it there
    // would be nothing to draw.
    redrawStars();
    setFixedSize(240, 70);
}

bool QHRatingPopoverViewController::starIsFilled(int n) const
{
    // A rating of 3 fills stars 1 to 3 and leaves 4 and 5 hollow; a rating of 0 fills none.
    return n <= m_current;
}

void QHRatingPopoverViewController::redrawStars()
{
    for (int n = 1; n <= m_starButtons.size(); ++n)
        m_starButtons.at(n - 1)->setIcon(
            QHSymbolImage::icon(starIsFilled(n) ? QStringLiteral("star.fill") : QStringLiteral("star"), starTint()));
}

void QHRatingPopoverViewController::starClicked(int tag)
{
    // Clicking the star of the current rating takes the rating away: at 3, a click on star 3 gives
    // 0, while a click on star 2 gives 2.
    m_current = tag == m_current ? 0 : tag;
    redrawStars();
    // Calling an empty std::function throws, so each handler tests the callback first.
    if (m_onChange)
        m_onChange(m_current);
}

void QHRatingPopoverViewController::clearClicked()
{
    // The callback gets 0 even if the rating was 0 already.
    m_current = 0;
    redrawStars();
    if (m_onChange)
        m_onChange(0);
}

// ---- Date ----

QHDatePopoverViewController::QHDatePopoverViewController(QString name, bool withTime,
    std::function<void(const QString &)> onChange, std::optional<QDateTime> parsed, QWidget *parent)
    : QWidget(parent)
    , propertyName(std::move(name))
    , includeTime(withTime)
    , m_onChange(std::move(onChange))
{
    QVBoxLayout *layout = captioned(this, propertyName);
    layout->addSpacing(6);
    m_picker = new QCalendarWidget(this);
    m_picker->setObjectName(QStringLiteral("picker"));
    m_picker->setGridVisible(false);
    m_picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(m_picker);
    if (includeTime) {
        // Made only when a time is wanted; otherwise the pointer stays null, and the code that
        // uses it tests for that.
        m_time = new QTimeEdit(this);
        m_time->setObjectName(QStringLiteral("time"));
        m_time->setDisplayFormat(QStringLiteral("HH:mm"));
        layout->addSpacing(4);
        layout->addWidget(m_time, 0, Qt::AlignLeft);
    }
    layout->addSpacing(8);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_today = smallButton(includeTime ? QStringLiteral("Now") : QStringLiteral("Today"), this);
    m_clear = smallButton(QStringLiteral("Clear"), this);
    row->addWidget(m_today);
    row->addWidget(m_clear);
    row->addStretch();
    layout->addLayout(row);
    // The calendar and the time field hold no time zone, so a given instant is turned into local
    // time first. Without one the present moment is shown.
    setPicked(parsed ? parsed->toLocalTime() : QDateTime::currentDateTime());
    // Only what the user does is reported: the value shown first is not.
    connect(m_picker, &QCalendarWidget::clicked, this, [this] { pickerChanged(); });
    // Return or a double click on a day sends this signal. Moving the selection with the arrow
    // keys sends neither of the two connected signals, so nothing is reported until the day is
    // confirmed.
    connect(m_picker, &QCalendarWidget::activated, this, [this] { pickerChanged(); });
    if (m_time)
        connect(m_time, &QTimeEdit::timeChanged, this, [this] {
            // Unlike the two calendar signals, timeChanged is also sent when code sets the time,
            // so changes made by setPicked are held back here.
            if (!m_settingPicker)
                pickerChanged();
        });
    connect(m_today, &QPushButton::clicked, this, &QHDatePopoverViewController::todayClicked);
    connect(m_clear, &QPushButton::clicked, this, &QHDatePopoverViewController::clearClicked);
}

void QHDatePopoverViewController::setPicked(const QDateTime &local)
{
    // Without the flag, a click on the Now button could report twice, once through the time field
    // and once from its own handler.
    m_settingPicker = true;
    m_picker->setSelectedDate(local.date());
    if (m_time)
        m_time->setTime(QTime(local.time().hour(), local.time().minute()));
    m_settingPicker = false;
}

QDateTime QHDatePopoverViewController::pickedDate() const
{
    // Without a time field the picked day stands for its local midnight.
    const QTime time = m_time ? m_time->time() : QTime(0, 0);
    return QDateTime(m_picker->selectedDate(), QTime(time.hour(), time.minute()), Qt::LocalTime);
}

QString QHDatePopoverViewController::text(const QDateTime &date) const
{
    return includeTime ? QHDateOnly::localMinute().string(date) : QHDateOnly::localString(date);
}

void QHDatePopoverViewController::pickerChanged()
{
    if (m_onChange)
        m_onChange(text(pickedDate()));
}

void QHDatePopoverViewController::todayClicked()
{
    const QDateTime now = QDateTime::currentDateTime();
    setPicked(now);
    // The text is made from the same instant that was just shown, not from a second reading of the
    // clock.
    if (m_onChange)
        m_onChange(text(now));
}

void QHDatePopoverViewController::clearClicked()
{
    // An empty string stands for no date. The calendar and time keep what they show, so a later
    // change of the time reports the shown day again.
    if (m_onChange)
        m_onChange(QString());
}

// ---- Select options ----

QHSelectOptionsPopoverViewController::QHSelectOptionsPopoverViewController(QString name, QHPropertyType propertyType,
    QStringList definedOptions, QSet<QString> selection, std::function<void(const QSet<QString> &)> onChange,
    QWidget *parent)
    : QWidget(parent)
    , propertyName(std::move(name))
    , type(propertyType)
    , options(std::move(definedOptions))
    , m_selection(std::move(selection))
    , m_onChange(std::move(onChange))
{
    QVBoxLayout *layout = captioned(this, propertyName);
    layout->addSpacing(8);
    auto *stack = new QVBoxLayout;
    stack->setSpacing(4);
    for (const QString &option : options) {
        auto *box = new QCheckBox(option, this);
        // optionToggled reads the option back from the object name, so it must stay the exact
        // option text.
        box->setObjectName(option);
        // A selected value that is not among the options gets no box. It stays in the selection of
        // a multiple choice, and goes at the first click in a single one.
        box->setChecked(m_selection.contains(option));
        // A click never takes the keyboard from the table.
        box->setFocusPolicy(Qt::NoFocus);
        connect(box, &QCheckBox::clicked, this, [this, box] { optionToggled(box); });
        m_boxes.append(box);
        stack->addWidget(box, 0, Qt::AlignLeft);
    }
    if (options.isEmpty()) {
        auto *hint = new QLabel(QStringLiteral("No options defined.\nUse Property Manager to add them."), this);
        hint->setObjectName(QStringLiteral("hint"));
        hint->setTextFormat(Qt::PlainText);
        QFont font = hint->font();
        font.setPointSize(11);
        hint->setFont(font);
        QPalette palette = hint->palette();
        palette.setColor(QPalette::WindowText, QHEditorColors::tertiaryLabel());
        hint->setPalette(palette);
        stack->addWidget(hint);
    }
    layout->addLayout(stack);
    layout->addStretch();
    resize(sizeHint());
}

QSize QHSelectOptionsPopoverViewController::sizeHint() const
{
    // 22 points an option and 28 more, at least 40; more only where the controls need it.
    const int preferred = std::max<int>(40, int(options.size()) * 22 + 28);
    // Three options prefer 3 * 22 + 28 = 94 points; none would give 28 and is raised to 40. The
    // layout's minimum height wins when it is larger.
    return QSize(240, std::max(preferred, layout() ? layout()->minimumSize().height() : 0));
}

void QHSelectOptionsPopoverViewController::optionToggled(QCheckBox *box)
{
    const QString option = box ? box->objectName() : QString();
    // A null box or an option with an empty name changes nothing and reports nothing.
    if (option.isEmpty())
        return;
    const bool on = box->isChecked();
    // A single choice acts like radio buttons, except that clicking the chosen option again leaves
    // an empty selection. Unchecking the other boxes does not come back here, since setChecked
    // does not send clicked.
    if (type == QHPropertyType::singleSelect) {
        m_selection = on ? QSet<QString> { option } : QSet<QString>();
        for (QCheckBox *other : std::as_const(m_boxes)) {
            if (other != box)
                other->setChecked(false);
        }
    } else if (on) {
        m_selection.insert(option);
    } else {
        m_selection.remove(option);
    }
    if (m_onChange)
        m_onChange(m_selection);
}
