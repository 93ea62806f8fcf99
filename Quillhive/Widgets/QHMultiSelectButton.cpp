/*
 * Holds the chosen values as a set and shows them as the button's title. A click builds a popover
 * whose checkboxes start from that set; each tick sends a whole new set back through a closure,
 * which stores it, refreshes the title and then tells the listener. The content works on its own
 * copy, so the closure is the only path by which a tick reaches the button.
 */
#include "Quillhive/Widgets/QHMultiSelectButton.h"

#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The popover's content: one checkbox per option, each named by its value, so equal options
// share one value. It keeps its own copy of the choice and reports the whole set on every tick.
class OptionsContent : public QWidget {
public:
    // The set may hold values that have no checkbox; they are carried along untouched. With
    // options A and B and a choice of A and X, ticking B reports A, B and X.
    OptionsContent(const QStringList &options, const QSet<QString> &selected, const QSet<QString> &offListValues,
        std::function<void(const QSet<QString> &)> changed)
        : m_selected(selected)
        , m_changed(std::move(changed))
    {
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(12, 0, 12, 0);
        auto *stack = new QVBoxLayout;
        stack->setContentsMargins(0, 10, 0, 10);
        stack->setSpacing(6);
        outer->addLayout(stack);
        setMinimumWidth(200);
        for (const QString &value : options) {
            auto *row = new QWidget(this);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(0);
            auto *box = new QCheckBox(value, row);
            // The object name carries the value, and the toggled handler reads it back from there.
            box->setObjectName(value);
            // Set before the signal is connected, so filling in the starting state reports
            // nothing.
            box->setChecked(selected.contains(value));
            rowLayout->addWidget(box);
            if (offListValues.contains(value)) {
                auto *note = new QLabel(QStringLiteral("  not in list"), row);
                QFont small = note->font();
                // Scales the note in proportion to the label's font: 13 points become 11.
                small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
                note->setFont(small);
                QPalette palette = note->palette();
                palette.setColor(QPalette::WindowText, QHEditorColors::secondaryLabel());
                note->setPalette(palette);
                rowLayout->addWidget(note);
            }
            rowLayout->addStretch();
            stack->addWidget(row, 0, Qt::AlignLeft);
            connect(box, &QCheckBox::toggled, this, [this, box](bool on) { toggled(box->objectName(), on); });
        }
        stack->addStretch();
    }

private:
    void toggled(const QString &value, bool on)
    {
        if (on)
            m_selected.insert(value);
        else
            m_selected.remove(value);
        if (m_changed)
            m_changed(m_selected);
    }

    QSet<QString> m_selected;
    std::function<void(const QSet<QString> &)> m_changed;
};

} // namespace

QHMultiSelectButton::QHMultiSelectButton(
    const QStringList &options, const QSet<QString> &selected, const QSet<QString> &offListValues, QWidget *parent)
    : QPushButton(parent)
    , m_allOptions(options)
    , m_selected(selected)
    , m_offListValues(offListValues)
{
    setLayoutDirection(Qt::RightToLeft); // the chevron after the title
    setIcon(QHSymbolImage::icon(QStringLiteral("chevron.down")));
    setIconSize(QSize(10, 10));
    QFont font = this->font();
    font.setPointSize(13);
    setFont(font);
    connect(this, &QPushButton::clicked, this, &QHMultiSelectButton::toggleOptionsPopover);
    updateTitle();
}

QStringList QHMultiSelectButton::orderedSelection() const
{
    // A set has no order of its own, so the options are walked instead; this also leaves out
    // chosen values that are not among them.
    QStringList ordered;
    for (const QString &value : m_allOptions) {
        if (m_selected.contains(value))
            ordered.append(value);
    }
    return ordered;
}

QString QHMultiSelectButton::joinedSelection() const
{
    return orderedSelection().join(QStringLiteral(", "));
}

void QHMultiSelectButton::updateTitle()
{
    // Empty also when the set holds only values outside the options.
    const QString joined = joinedSelection();
    QPalette palette = this->palette();
    if (joined.isEmpty()) {
        setText(QStringLiteral("Select…"));
        palette.setColor(QPalette::ButtonText, QHEditorColors::secondaryLabel());
    } else {
        setText(joined);
        // Taken from the application's palette, because the button's own may still hold the
        // secondary colour from an earlier empty choice.
        palette.setColor(QPalette::ButtonText, QApplication::palette().color(QPalette::ButtonText));
    }
    setPalette(palette);
}

void QHMultiSelectButton::toggleOptionsPopover()
{
    // Closing also deletes the popover through WA_DeleteOnClose, so the next click starts from a
    // new one.
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        return;
    }
    // The popover belongs to the window rather than to the button and may outlive it; the guarded
    // pointer turns a late tick into a no-op.
    QPointer<QHMultiSelectButton> self(this);
    auto *content = new OptionsContent(m_allOptions, m_selected, m_offListValues, [self](const QSet<QString> &chosen) {
        if (!self)
            return;
        self->m_selected = chosen;
        self->updateTitle();
        // Called last, so a listener that queries the button already finds the new choice and
        // title.
        if (self->onSelectionChanged)
            self->onSelectionChanged(self->orderedSelection());
    });
    // One that still exists but is not visible is discarded, since its checkboxes may show an
    // older choice.
    if (m_popover)
        m_popover->deleteLater();
    m_popover = new QHPopover(window());
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover->setBehavior(QHPopover::Behavior::transient);
    m_popover->setContentWidget(content);
    m_popover->showRelativeTo(rect(), this, Qt::BottomEdge);
}
