/*
 * Lets the user choose a merge target and shows what the merge would do. The constructor builds
 * every widget once, then updatePlan() runs for the initial target and again whenever the popup
 * changes. Each run stores a fresh plan and derives the texts, the conflict table and the
 * visibility of the choices from it. mergeClicked() reads the stored plan and the state of the
 * radios and the checkbox, closes the sheet and only then hands the choice to the closure.
 */
#include "QHPropertyMergeSheet.h"

#include "QHCore/Properties/QHPropertyDefinition.h"
#include "Quillhive/PropertyManager/QHPropertyManagerViewController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int sheetWidth = 460;
constexpr int textWidth = 420;

// Plain text format shows a property name that looks like markup literally, and the fixed width
// gives word wrap a definite line length to work with.
QLabel *noteLabel(qreal pointSize)
{
    QLabel *label = qhPropertyManagerSecondaryLabel({}, pointSize);
    label->setWordWrap(true);
    label->setFixedWidth(textWidth);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Builds one table cell. The text is elided for the given font and width, so the font must be set
// before measuring. The tool tip holds the full text, and conflictRows() reads it from there.
QLabel *cell(const QString &text, qreal pointSize, bool secondary, int width)
{
    QLabel *label = secondary ? qhPropertyManagerSecondaryLabel({}, pointSize) : new QLabel;
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    label->setFont(font);
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
    label->setToolTip(text);
    label->setFixedWidth(width);
    return label;
}

QString quoted(const QString &name)
{
    return u'“' + name + u'”';
}

} // namespace

// The members are initialised in the order they are declared in the class, which puts
// m_conflictBox before the layout that is built on it. The arguments are moved into members, so
// the body reads m_targets and not the emptied parameter.
QHPropertyMergeSheet::QHPropertyMergeSheet(const QString &source, bool isInList, QList<QHPropertyDefinition> targets,
    const std::optional<QString> &initialTarget, QHPropertyRewriter::NotesByProperty notesByProperty,
    const std::optional<QString> &alsoUpdates, OnMerge onMerge, QWidget *parent)
    : QDialog(parent)
    , m_source(source)
    , m_isInList(isInList)
    , m_targets(std::move(targets))
    , m_notesByProperty(std::move(notesByProperty))
    , m_onMerge(std::move(onMerge))
    , m_targetPopup(new QComboBox)
    , m_summaryLabel(noteLabel(12))
    , m_conflictBox(new QWidget)
    , m_conflictLayout(new QVBoxLayout(m_conflictBox))
    , m_keepTarget(new QRadioButton)
    , m_keepSource(new QRadioButton)
    , m_multiSelectNote(noteLabel(12))
    , m_addOptions(new QCheckBox)
    , m_alsoUpdatesLabel(noteLabel(12))
    , m_footnote(noteLabel(11))
    , m_mergeButton(new QPushButton(QStringLiteral("Merge")))
{
    setFixedWidth(sheetWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(10);
    // Ties the sheet's size to its layout, so it grows and shrinks as updatePlan() shows and hides
    // rows.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new QLabel;
    QFont titleFont = title->font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setTextFormat(Qt::PlainText);
    title->setText(
        QFontMetrics(titleFont).elidedText(QStringLiteral("Merge ") + quoted(source), Qt::ElideMiddle, textWidth));
    title->setMaximumWidth(textWidth);
    stack->addWidget(title);

    auto *targetRow = new QHBoxLayout;
    targetRow->setSpacing(8);
    targetRow->addWidget(new QLabel(QStringLiteral("Into:")));
    for (const QHPropertyDefinition &target : std::as_const(m_targets))
        m_targetPopup->addItem(target.name);
    // The first target with exactly the initial name is preselected; without a name or a match the
    // first one in the list is.
    int initial = 0;
    for (int index = 0; initialTarget && index < m_targets.size(); ++index)
        if (m_targets[index].name == *initialTarget) {
            initial = index;
            break;
        }
    m_targetPopup->setCurrentIndex(initial);
    targetRow->addWidget(m_targetPopup);
    targetRow->addStretch(1);
    stack->addLayout(targetRow);

    stack->addWidget(m_summaryLabel);
    m_conflictLayout->setContentsMargins(0, 0, 0, 0);
    m_conflictLayout->setSpacing(4);
    stack->addWidget(m_conflictBox);
    auto *keep = new QButtonGroup(this);
    keep->addButton(m_keepTarget);
    keep->addButton(m_keepSource);
    m_keepTarget->setChecked(true);
    stack->addWidget(m_keepTarget);
    stack->addWidget(m_keepSource);
    m_multiSelectNote->setText(QStringLiteral("A note with both keeps the options of both."));
    stack->addWidget(m_multiSelectNote);
    m_addOptions->setChecked(true);
    m_addOptions->setMaximumWidth(textWidth);
    stack->addWidget(m_addOptions);
    if (alsoUpdates)
        m_alsoUpdatesLabel->setText(QStringLiteral("Also updates it in ") + *alsoUpdates + u'.');
    m_alsoUpdatesLabel->setVisible(bool(alsoUpdates));
    stack->addWidget(m_alsoUpdatesLabel);
    stack->addWidget(m_footnote);

    auto *buttons = new QWidget;
    buttons->setFixedWidth(textWidth);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    buttonRow->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    buttonRow->addWidget(cancel);
    m_mergeButton->setDefault(true);
    buttonRow->addWidget(m_mergeButton);
    stack->addWidget(buttons);

    // Connected only after the popup is filled and its index set, so the plan is not computed
    // during that setup. The direct call below computes it once, when all widgets exist.
    connect(m_targetPopup, &QComboBox::currentIndexChanged, this, &QHPropertyMergeSheet::updatePlan);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mergeButton, &QPushButton::clicked, this, &QHPropertyMergeSheet::mergeClicked);
    updatePlan();
}

// An empty popup reports index -1, which becomes 0. The inner max keeps the upper bound from
// falling below the lower one, which std::clamp does not allow. With no targets the result 0 is
// still no valid index, so callers check for an empty list first.
int QHPropertyMergeSheet::targetIndex() const
{
    return std::clamp(m_targetPopup->currentIndex(), 0, std::max(0, int(m_targets.size()) - 1));
}

// Without targets this returns early and m_plan stays unset, which mergeClicked() treats as a
// cancel.
void QHPropertyMergeSheet::updatePlan()
{
    if (m_targets.isEmpty())
        return;
    const QHPropertyDefinition &target = m_targets[targetIndex()];
    m_plan = QHPropertyRewriter::mergePlan(m_source, target, m_notesByProperty);
    const QHPropertyRewriter::MergePlan &plan = *m_plan;

    // With 5 notes, 2 of them holding both properties and at least one conflict, the text reads: 5
    // notes have “A”. 2 of them have “B” too, with a different value: and the colon leads into the
    // table below. Without conflicts it ends in a full stop.
    QString summary = QString::number(plan.notes)
        + (plan.notes == 1 ? QStringLiteral(" note has ") : QStringLiteral(" notes have ")) + quoted(m_source) + u'.';
    if (plan.notesWithBoth >= 1)
        summary += u' ' + QString::number(plan.notesWithBoth)
            + (plan.notesWithBoth == 1 ? QStringLiteral(" of them has ") : QStringLiteral(" of them have "))
            + quoted(target.name) + QStringLiteral(" too")
            + (plan.conflicts.isEmpty() ? QStringLiteral(".") : QStringLiteral(", with a different value:"));
    m_summaryLabel->setText(summary);

    // Deleting a layout item does not delete its widget, so both are deleted here. They go at once
    // and not later, because conflictRows() finds the table by object name and must not meet the
    // one of the previous target.
    while (QLayoutItem *item = m_conflictLayout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    const bool conflicts = !plan.conflicts.isEmpty();
    if (conflicts) {
        auto *grid = new QWidget;
        grid->setObjectName(QStringLiteral("conflictGrid"));
        auto *layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(12);
        layout->setVerticalSpacing(3);
        // The three columns and the two gaps of 12 fill the text width exactly: 170 + 113 + 113 +
        // 24 = 420.
        const int widths[] = { 170, 113, 113 };
        const QStringList header { QStringLiteral("Note"), m_source, target.name };
        for (int column = 0; column < 3; ++column)
            layout->addWidget(cell(header[column], 11, true, widths[column]), 0, column);
        // Row 0 holds the header, so conflict n goes to row n + 1. Of 8 conflicts the first 6 are
        // listed and the line below says “and 2 more”.
        for (int row = 0; row < std::min<int>(maxConflictRows, int(plan.conflicts.size())); ++row) {
            const auto &conflict = plan.conflicts[row];
            const QStringList texts { conflict.title, conflict.movedValue, conflict.targetValue };
            for (int column = 0; column < 3; ++column)
                layout->addWidget(cell(texts[column], 12, false, widths[column]), row + 1, column);
        }
        m_conflictLayout->addWidget(grid);
        if (plan.conflicts.size() > maxConflictRows) {
            QLabel *more
                = cell(QStringLiteral("and %1 more").arg(plan.conflicts.size() - maxConflictRows), 11, true, textWidth);
            more->setObjectName(QStringLiteral("moreConflicts"));
            m_conflictLayout->addWidget(more);
        }
    }
    // Hiding the radios does not reset them: a choice made for one target stays when another is
    // picked.
    m_conflictBox->setVisible(conflicts);
    m_keepTarget->setVisible(conflicts);
    m_keepSource->setVisible(conflicts);
    m_keepTarget->setText(QStringLiteral("Keep the value of ") + quoted(target.name));
    m_keepSource->setText(QStringLiteral("Keep the value of ") + quoted(m_source));

    m_multiSelectNote->setVisible(target.type == QHPropertyType::multiSelect && plan.notesWithBoth >= 1);

    // A built-in target is never offered new options, even when the plan lists values it lacks.
    const bool offerOptions = !plan.valuesNotOptions.isEmpty() && !QHBuiltInProperties::isBuiltIn(target.id);
    m_addOptions->setVisible(offerOptions);
    // Up to three values are named and the rest counted: five values give “a”, “b”, “c” and 2
    // more. The label may be elided, so the tool tip carries the whole sentence.
    if (offerOptions) {
        QStringList first;
        for (const QString &value : plan.valuesNotOptions.mid(0, 3))
            first.append(quoted(value));
        QString title = QStringLiteral("Add ") + first.join(QStringLiteral(", "));
        if (plan.valuesNotOptions.size() > 3)
            title += QStringLiteral(" and %1 more").arg(plan.valuesNotOptions.size() - 3);
        title += QStringLiteral(" as options of ") + quoted(target.name);
        m_addOptions->setText(m_addOptions->fontMetrics().elidedText(title, Qt::ElideRight, textWidth - 24));
        m_addOptions->setToolTip(title);
    }

    m_footnote->setText(
        (m_isInList ? QStringLiteral("Then ") + quoted(m_source) + QStringLiteral(" leaves the list. ") : QString())
        + QStringLiteral("While it runs, Cancel puts every note back."));
    // The button names the number of notes that hold the source: “Merge 1 Note”, “Merge 3 Notes”,
    // and plain “Merge” for none.
    m_mergeButton->setText(plan.notes == 0
            ? QStringLiteral("Merge")
            : QStringLiteral("Merge %1 Note%2").arg(plan.notes).arg(plan.notes == 1 ? QString() : QStringLiteral("s")));
    // The texts and visible rows have changed, so the sheet is fitted to them again.
    adjustSize();
}

// Reads the table back from its widgets. The cells' tool tips are used because their visible texts
// may be elided. Without conflicts neither named widget exists and the list is empty.
QList<QStringList> QHPropertyMergeSheet::conflictRows() const
{
    QList<QStringList> rows;
    if (auto *grid = m_conflictBox->findChild<QWidget *>(QStringLiteral("conflictGrid"))) {
        auto *layout = static_cast<QGridLayout *>(grid->layout());
        for (int row = 0; row < layout->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < 3; ++column)
                if (QLayoutItem *item = layout->itemAtPosition(row, column))
                    texts.append(static_cast<QLabel *>(item->widget())->toolTip());
            rows.append(texts);
        }
    }
    if (auto *more = m_conflictBox->findChild<QLabel *>(QStringLiteral("moreConflicts")))
        rows.append({ more->text() });
    return rows;
}

void QHPropertyMergeSheet::mergeClicked()
{
    if (m_targets.isEmpty() || !m_plan) {
        reject();
        return;
    }
    // Target, choice, options and closure are all copied to locals before accept(), so the closure
    // can run without touching the sheet again, even if closing it leads to its deletion.
    const QHPropertyDefinition target = m_targets[targetIndex()];
    // The radios decide even while hidden.
    const auto keep
        = m_keepSource->isChecked() ? QHPropertyRewriter::MergeKeep::source : QHPropertyRewriter::MergeKeep::target;
    // The box starts checked and stays so while hidden, so its visibility must count too, or
    // values would be added to a target that was never offered them. isVisibleTo() asks whether
    // the box itself is hidden within the sheet, whether or not the sheet is on screen. The full
    // list is passed, not just the three values named in the label.
    const QStringList options
        = m_addOptions->isVisibleTo(this) && m_addOptions->isChecked() ? m_plan->valuesNotOptions : QStringList();
    const OnMerge onMerge = m_onMerge;
    accept();
    if (onMerge)
        onMerge(target, keep, options);
}
