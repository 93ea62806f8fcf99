/*
 * Builds the rows of the settings panes and carries values between controls and preferences.
 * column() puts a scroll area into a pane, section() adds group boxes to it, and the add functions
 * append a row to a box. User input runs from a control's signal to the handler given when it was
 * made. setChecked(), Segments::select() and SliderRow::display() go the other way with signals
 * blocked, and follow() triggers that refresh when a preference changes.
 */
#include "QHSettingsForm.h"

#include "Quillhive/Settings/QHEditorSettings.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include <cmath>

namespace QHSettingsForm {

void follow(QWidget *pane, QHEditorSettings &settings, std::function<void()> refresh)
{
    QHObservationRegistrar &registrar = settings.observationRegistrar();
    QList<QHObservationRegistrar::Token> tokens;
    // Preferences are observed by number, from 0 up to showFoldIndicator. One numbered after it
    // would not refresh the pane, so this bound has to move with the end of the enum.
    for (int member = 0; member <= int(QHEditorSettings::Preference::showFoldIndicator); ++member) {
        tokens.append(registrar.observe(member, [refresh](int, QHObservationRegistrar::Phase phase) {
            if (phase == QHObservationRegistrar::Phase::didChange)
                refresh();
        }));
    }
    // Without this removal a later change would call refresh on a deleted pane. destroyed is
    // emitted when the pane's derived parts are already gone, so the handler uses only the
    // registrar and its own copy of the tokens.
    QObject::connect(pane, &QObject::destroyed, [&registrar, tokens] {
        for (const QHObservationRegistrar::Token token : tokens)
            registrar.removeObserver(token);
    });
}

QVBoxLayout *column(QWidget *pane)
{
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(pane);
    // The content takes the width of the viewport, so long help texts wrap; there is no horizontal
    // bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    // The content already has its layout at this point. QScrollArea needs that order, or the
    // content may stay invisible.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return layout;
}

QGroupBox *section(QVBoxLayout *column, const QString &title)
{
    auto *box = new QGroupBox(title);
    new QVBoxLayout(box);
    // Sections stack from the top; a stretch at the end keeps them there.
    if (column->count() > 0 && column->itemAt(column->count() - 1)->spacerItem())
        delete column->takeAt(column->count() - 1);
    // The box is made without a parent and gets one here. After two sections the column holds box,
    // box, stretch.
    column->addWidget(box);
    column->addStretch(1);
    return box;
}

QVBoxLayout *rows(QGroupBox *section)
{
    // The cast is unchecked and relies on section() having given the box a QVBoxLayout; a group
    // box made elsewhere needs the same.
    return static_cast<QVBoxLayout *>(section->layout());
}

QCheckBox *addSwitch(
    QGroupBox *section, const QString &label, const QString &tooltip, std::function<void(bool)> changed)
{
    auto *box = new QCheckBox(label, section);
    if (!tooltip.isEmpty())
        box->setToolTip(tooltip);
    // Only the user's toggles reach the handler: refreshes set the state with signals blocked.
    QObject::connect(box, &QCheckBox::toggled, box, [changed](bool on) { changed(on); });
    rows(section)->addWidget(box);
    return box;
}

QLabel *addHelp(QGroupBox *section, const QString &text, bool richText)
{
    auto *label = new QLabel(section);
    label->setWordWrap(true);
    if (richText) {
        label->setTextFormat(Qt::RichText);
        label->setText(codeSpans(text));
    } else {
        // Set explicitly because a label otherwise guesses the format from its text, and something
        // that looks like a tag would be drawn as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    label->setFont(smallFont(label->font()));
    label->setForegroundRole(QPalette::PlaceholderText);
    rows(section)->addWidget(label);
    return label;
}

QString codeSpans(const QString &text)
{
    QString html;
    // Splitting puts the text between backticks at the odd positions: "a `b` c" gives "a ", "b", "
    // c", and only "b" becomes code. In "a `b" the odd part is also the last, so it has no closing
    // backtick.
    const QStringList parts = text.split(QLatin1Char('`'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString escaped = parts.at(i).toHtmlEscaped();
        // An unpaired backtick stays as written.
        if (i % 2 == 1 && i + 1 < parts.size())
            html += QStringLiteral("<code>%1</code>").arg(escaped);
        else
            html += (i % 2 == 1 ? QStringLiteral("`") : QString()) + escaped;
    }
    return html;
}

// A 13-point font becomes 11 points. A font sized in pixels reports a point size of -1 and is
// returned unchanged.
QFont smallFont(QFont font)
{
    // Captions stand to the controls' text as 11 to 13 points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

void setChecked(QCheckBox *box, bool checked)
{
    // Without the blocker a refresh would emit toggled, and the handler would write the value just
    // read back into the setting.
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

QComboBox *addPopUp(QGroupBox *section, const QString &label, const QStringList &items, const QList<int> &values)
{
    auto *row = new QWidget(section);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    auto *box = new QComboBox(row);
    box->setAccessibleName(label);
    // An item without a value of its own holds its index: three items with the values { 5 } carry
    // 5, 1 and 2.
    for (qsizetype i = 0; i < items.size(); ++i)
        box->addItem(items.at(i), values.value(i, int(i)));
    layout->addWidget(box);
    rows(section)->addWidget(row);
    return box;
}

Segments::Segments(const QStringList &labels, std::function<void(int)> changed, QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *button = new QPushButton(labels.at(i), this);
        button->setCheckable(true);
        // Ids are given explicitly because a button group otherwise hands out negative ones, and
        // handlers take the id as the stored value.
        m_group->addButton(button, int(i));
        layout->addWidget(button);
    }
    // idClicked comes from clicks, not from setChecked(). Clicking the segment already chosen
    // reports its id again.
    connect(m_group, &QButtonGroup::idClicked, this, [changed](int id) { changed(id); });
}

void Segments::select(int id)
{
    const QSignalBlocker blocker(m_group);
    if (QAbstractButton *button = m_group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so the rule is lifted while
    // all are cleared and then restored.
    m_group->setExclusive(false);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}

Segments *addSegments(QGroupBox *section, const QString &label, const QStringList &labels, const QString &tooltip,
    std::function<void(int)> changed)
{
    auto *row = new QWidget(section);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    auto *segments = new Segments(labels, std::move(changed), row);
    segments->setAccessibleName(label);
    if (!tooltip.isEmpty())
        segments->setToolTip(tooltip);
    layout->addWidget(segments);
    rows(section)->addWidget(row);
    return segments;
}

SliderRow::SliderRow(const QString &label, int minimum, int maximum, std::function<void(int)> changed, QWidget *parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_number(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, this));
    m_slider->setRange(minimum, maximum);
    m_slider->setSingleStep(1);
    // A slider's default page step is 10; with 1, a page key moves it to the next value.
    m_slider->setPageStep(1);
    m_slider->setAccessibleName(label);
    layout->addWidget(m_slider, 1);
    // The fixed width keeps the slider from changing length when the number gains or loses a
    // digit.
    m_number->setFixedWidth(28);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont digits = m_number->font();
    digits.setStyleHint(QFont::Monospace);
    m_number->setFont(digits);
    layout->addWidget(m_number);
    // Connected after setRange(), which moves the initial 0 when the minimum is higher and would
    // otherwise write a setting during construction. The handler leaves the number alone; that
    // changes when display() is called.
    connect(m_slider, &QSlider::valueChanged, this, [changed](int value) { changed(value); });
}

void SliderRow::display(double value)
{
    const QSignalBlocker blocker(m_slider);
    // Whole numbers, truncated towards zero; the slider clamps to its ends by itself.
    const auto whole = static_cast<long long>(std::trunc(value));
    // With a range of 10 to 24, a stored 30.7 puts the slider at 24 while the number shows 30.
    // Clamping happens before the conversion to int, so a whole number too large for int still
    // ends at the maximum.
    m_slider->setValue(int(std::clamp<long long>(whole, m_slider->minimum(), m_slider->maximum())));
    m_number->setText(QString::number(whole));
}

} // namespace QHSettingsForm
