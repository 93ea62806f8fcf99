/*
 * Turns clicks and typing in the bar's controls into delegate calls, with typing held back by a
 * cancellable one-shot. The signals it connects to are those Qt sends for the user's own actions,
 * so setTags and a reset can change the controls from code without a delegate call for each. "All
 * Tags" and the separator take entries 0 and 1 of the tag menu, and setTags, tagTitles and
 * tagPopupChanged all count on the tags starting at index 2.
 */
#include "QHGraphFilterBar.h"

#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

void setPointSize(QWidget *widget, qreal points)
{
    QFont font = widget->font();
    font.setPointSizeF(points);
    widget->setFont(font);
}

// The default OneShot, built on a QTimer that is a child of the owner and so goes with it at the
// latest. Firing also deletes the timer, so the returned cancel function holds it through a
// QPointer and does nothing once it is gone.
QHGraphFilterBar::OneShot timerOneShot(QObject *owner)
{
    return [owner](int delayMS, std::function<void()> fire) -> std::function<void()> {
        auto *timer = new QTimer(owner);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
            timer->deleteLater();
            fire();
        });
        timer->start(delayMS);
        return [guarded = QPointer<QTimer>(timer)] {
            if (guarded) {
                guarded->stop();
                guarded->deleteLater();
            }
        };
    };
}

} // namespace

QHGraphFilterBar::QHGraphFilterBar(QWidget *parent)
    : QWidget(parent)
    , m_searchField(new QLineEdit(this))
    , m_orphanToggle(new QCheckBox(QStringLiteral("Orphans"), this))
    , m_tagPopup(new QComboBox(this))
    , m_resetButton(new QPushButton(QStringLiteral("Reset"), this))
    , m_oneShot(timerOneShot(this))
{
    setFixedHeight(barHeight);
    setAutoFillBackground(true);
    m_searchField->setPlaceholderText(QStringLiteral("Search notes…"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumWidth(140);
    setPointSize(m_searchField, 12);
    setPointSize(m_orphanToggle, 11);
    m_orphanToggle->setChecked(true);
    setPointSize(m_tagPopup, 11);
    m_tagPopup->setMaximumWidth(160);
    m_tagPopup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setPointSize(m_resetButton, 11);
    m_resetButton->setFlat(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(12);
    layout->addWidget(m_searchField, 0, Qt::AlignVCenter);
    layout->addWidget(m_orphanToggle, 0, Qt::AlignVCenter);
    layout->addWidget(m_tagPopup, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(m_resetButton, 0, Qt::AlignVCenter);

    connect(m_searchField, &QLineEdit::textEdited, this, &QHGraphFilterBar::searchTextChanged);
    connect(m_orphanToggle, &QCheckBox::clicked, this, [this](bool checked) {
        if (m_delegate)
            m_delegate->graphFilterBarDidToggleOrphans(this, checked);
    });
    connect(m_tagPopup, &QComboBox::activated, this, &QHGraphFilterBar::tagPopupChanged);
    connect(m_resetButton, &QPushButton::clicked, this, &QHGraphFilterBar::resetTapped);
    // Needs the menu built above; the empty list still puts in "All Tags" and the separator.
    setTags({});
    themeChanged();
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { themeChanged(); });
}

QHGraphFilterBar::~QHGraphFilterBar()
{
    // A one-shot given through setOneShot need not be a child of the bar, so the wait is ended
    // here and not left to QObject's deletion of children.
    cancelPendingSearch();
}

void QHGraphFilterBar::themeChanged()
{
    const QHTheme &theme = QHTheme::shared();
    QColor background = theme.containerBackground();
    background.setAlphaF(0.9f);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, background);
    setPalette(palette);
    QPalette field = m_searchField->palette();
    field.setColor(QPalette::Text, theme.bodyText());
    m_searchField->setPalette(field);
    QPalette toggle = m_orphanToggle->palette();
    toggle.setColor(QPalette::WindowText, theme.bodyText());
    m_orphanToggle->setPalette(toggle);
}

void QHGraphFilterBar::setTags(const QStringList &tags)
{
    std::optional<QString> remembered;
    // Clearing the menu below loses the choice, so its text is kept first.
    if (m_tagPopup->currentIndex() >= 2)
        remembered = m_tagPopup->currentText();
    QList<std::pair<QList<uint>, QString>> sorted;
    sorted.reserve(tags.size());
    // The keys compare code points, not UTF-16 units: U+1F600 is stored as D83D DE00 and would
    // come before U+FF5E as a QString, but sorts after it here. Tags with equal keys keep the
    // order they came in.
    for (const QString &tag : tags)
        sorted.append({ QHUnicode::canonical(tag).toUcs4(), tag });
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    m_tagPopup->clear();
    m_tagPopup->addItem(QStringLiteral("All Tags"));
    m_tagPopup->insertSeparator(1);
    for (const auto &[key, tag] : std::as_const(sorted))
        m_tagPopup->addItem(tag);
    int selected = 0;
    if (remembered) {
        const int found = m_tagPopup->findText(*remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 2)
            selected = found;
    }
    m_tagPopup->setCurrentIndex(selected);
}

QStringList QHGraphFilterBar::tagTitles() const
{
    QStringList titles;
    for (int i = 2; i < m_tagPopup->count(); ++i)
        titles.append(m_tagPopup->itemText(i));
    return titles;
}

void QHGraphFilterBar::cancelPendingSearch()
{
    // The member is emptied before the call, so hasPendingSearch is already false while the cancel
    // function runs and a second cancel finds nothing to do.
    if (const std::function<void()> cancel = std::exchange(m_cancelSearch, {}))
        cancel();
}

void QHGraphFilterBar::searchTextChanged(const QString &text)
{
    cancelPendingSearch();
    // Each edit restarts the wait: with "a" at 0 ms and "ab" at 100 ms, only "ab" is sent, at 350
    // ms.
    m_cancelSearch = m_oneShot(searchDelayMS, [bar = QPointer<QHGraphFilterBar>(this), text] {
        if (!bar)
            return;
        bar->m_cancelSearch = {};
        if (bar->m_delegate)
            bar->m_delegate->graphFilterBarDidChangeSearch(bar, text);
    });
}

void QHGraphFilterBar::tagPopupChanged(int index)
{
    if (!m_delegate)
        return;
    m_delegate->graphFilterBarDidSelectTag(
        this, index >= 2 ? std::optional<QString>(m_tagPopup->itemText(index)) : std::nullopt);
}

void QHGraphFilterBar::resetTapped()
{
    m_searchField->clear();
    m_orphanToggle->setChecked(true);
    m_tagPopup->setCurrentIndex(0);
    // Text typed just before the click would otherwise reach the delegate after the reset and
    // bring the old search back.
    cancelPendingSearch();
    if (m_delegate)
        m_delegate->graphFilterBarDidReset(this);
}
