/*
 * Builds a small form that edits three export settings and keeps its own copy of them. The boxes
 * and radio buttons get their starting state before their signals are connected, so building the
 * form does not call the owner back. After that, a change passes through toggleCheck or
 * pickTaskMode, which updates the stored copy first and then hands the whole set to the callback.
 */
#include "Quillhive/Preview/QHContentOptionsViewController.h"

#include "Quillhive/Widgets/QHControlStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

QHContentOptionsViewController::QHContentOptionsViewController(
    bool includeComments, bool includeTags, TaskMode taskMode, OnChange onChange, QWidget *parent)
    : QWidget(parent)
    , m_includeComments(includeComments)
    , m_includeTags(includeTags)
    , m_taskMode(taskMode)
    , m_onChange(std::move(onChange))
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(6);
    stack->setContentsMargins(16, 14, 16, 14);
    const auto heading = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        QHControlStyle::makeSecondaryLabel(label, 11, QFont::DemiBold);
        return label;
    };
    stack->addWidget(heading(QStringLiteral("INCLUDE ON EXPORT / PUBLISH")));
    const auto checkbox = [this, stack](const QString &title, int tag, bool on) {
        auto *box = new QCheckBox(title, this);
        box->setFocusPolicy(Qt::NoFocus);
        box->setChecked(on);
        // toggled also fires when code calls setChecked with a new value, so changing a box
        // through commentsBox() or tagsBox() reports to the owner as a click does.
        connect(box, &QCheckBox::toggled, this, [this, tag](bool checked) { toggleCheck(tag, checked); });
        stack->addWidget(box);
        return box;
    };
    m_comments = checkbox(QStringLiteral("Comments"), 1, m_includeComments);
    m_tags = checkbox(QStringLiteral("Tags"), 2, m_includeTags);
    // Adds 12 - 6 = 6 pixels to the layout's usual 6, for a gap of 12 above the second heading.
    stack->addSpacing(12 - stack->spacing());
    stack->addWidget(heading(QStringLiteral("TASKS")));
    m_taskModes = new QButtonGroup(this);
    const QList<std::pair<QString, TaskMode>> modes { { QStringLiteral("Keep Tasks"), TaskMode::keepAll },
        { QStringLiteral("Strip Task Metadata"), TaskMode::stripMetadata },
        { QStringLiteral("Strip Task Lines"), TaskMode::stripLines } };
    for (const auto &[title, mode] : modes) {
        auto *radio = new QRadioButton(title, this);
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setChecked(mode == m_taskMode);
        // The mode's integer value is the button's id: idClicked delivers it to pickTaskMode, and
        // taskModeButton looks the button up by it.
        m_taskModes->addButton(radio, int(mode));
        stack->addWidget(radio);
    }
    // idClicked follows user clicks and not setChecked, so checking a radio button from code
    // leaves m_taskMode as it was.
    connect(m_taskModes, &QButtonGroup::idClicked, this, &QHContentOptionsViewController::pickTaskMode);
}

QAbstractButton *QHContentOptionsViewController::taskModeButton(TaskMode mode) const
{
    return m_taskModes->button(int(mode));
}

void QHContentOptionsViewController::toggleCheck(int tag, bool on)
{
    if (tag == 1)
        m_includeComments = on;
    else
        m_includeTags = on;
    if (m_onChange)
        m_onChange(m_includeComments, m_includeTags, m_taskMode);
}

void QHContentOptionsViewController::pickTaskMode(int tag)
{
    // A tag without a mode keeps the old value, but the callback below still runs with it.
    if (const std::optional<TaskMode> mode = QHMarkdownToHTML::taskExportMode(tag))
        m_taskMode = *mode;
    if (m_onChange)
        m_onChange(m_includeComments, m_includeTags, m_taskMode);
}
