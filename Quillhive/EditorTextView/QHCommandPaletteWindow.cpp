#include "QHCommandPaletteWindow.h"

#include "QHCommandCatalogue.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

constexpr int paletteWidth = 240;
constexpr int rowHeight = 28;
constexpr int visibleRows = 8;

} // namespace

QHCommandPaletteWindow::QHCommandPaletteWindow()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    // The palette's height follows its rows, not the list's own wish.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(4, 6, 4, 4);
    layout->setSpacing(4);
    m_filterLabel = new QLabel(this);
    m_filterLabel->setTextFormat(Qt::PlainText);
    m_filterLabel->setContentsMargins(6, 0, 6, 0);
    m_filterLabel->hide();
    layout->addWidget(m_filterLabel);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this] { commitSelection(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            dismiss();
    });
}

bool QHCommandPaletteWindow::hasCommands(QHCommandContext context, const QHEditorCapabilities &capabilities) const
{
    return QHCommandCatalogue::hasAvailableCommands(context, capabilities);
}

void QHCommandPaletteWindow::applyFilter(const QString &filter)
{
    m_filtered = QHCommandCatalogue::listing(filter, m_context, m_capabilities);
    if (paletteDelegate) {
        m_filtered.removeIf([this](const QHCommandItem &item) { return !paletteDelegate->commandPaletteCanRun(item); });
    }
    m_filterLabel->setVisible(!filter.isEmpty());
    m_filterLabel->setText(m_filtered.isEmpty() ? filter + QStringLiteral("  ·  No matching commands") : filter);
    m_list->clear();
    for (const QHCommandItem &item : m_filtered) {
        auto *row = new QListWidgetItem(item.label, m_list);
        row->setSizeHint(QSize(paletteWidth - 8, rowHeight));
    }
    m_list->setVisible(filter.isEmpty() || !m_filtered.isEmpty());
    if (!m_filtered.isEmpty())
        m_list->setCurrentRow(0);
}

int QHCommandPaletteWindow::heightFor(const QString &filter) const
{
    const int listed = int(m_filtered.size());
    const int label = filter.isEmpty() ? 0 : 24;
    if (listed >= 2)
        return std::min(listed, visibleRows) * rowHeight + 12 + label;
    if (listed == 1)
        return 40 + label;
    return filter.isEmpty() ? 40 : 36;
}

void QHCommandPaletteWindow::show(
    QHCommandContext context, const QHEditorCapabilities &capabilities, const QRect &anchorRect, QWidget *parentWindow)
{
    m_context = context;
    m_capabilities = capabilities;
    m_parentWindow = parentWindow;
    applyFilter(QString());
    const int height = heightFor(QString());
    int x = anchorRect.left();
    int y = anchorRect.bottom() + 4;
    m_showsAbove = false;
    if (QScreen *screen = QGuiApplication::screenAt(anchorRect.center()) ?: QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        x = std::max(std::min(x, visible.right() - paletteWidth), visible.left());
        if (y + height > visible.bottom()) {
            y = anchorRect.top() - 4 - height;
            m_showsAbove = true;
        }
        y = std::min(y, visible.bottom() - height);
    }
    setGeometry(x, y, paletteWidth, height);
    // Tied to the editor's window: it stays above it and out of the task bar.
    winId();
    if (parentWindow && parentWindow->window()->windowHandle())
        windowHandle()->setTransientParent(parentWindow->window()->windowHandle());
    QFrame::show();
    raise();
}

void QHCommandPaletteWindow::updateFilter(const QString &filter)
{
    applyFilter(filter);
    const int height = heightFor(filter);
    QRect frame = geometry();
    if (m_showsAbove)
        frame.setTop(frame.bottom() - height + 1);
    else
        frame.setHeight(height);
    setGeometry(frame);
}

bool QHCommandPaletteWindow::handleKeyDown(QKeyEvent *event)
{
    if (!isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitSelection();
        return true;
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Down:
        if (!m_filtered.isEmpty())
            m_list->setCurrentRow(std::min(m_list->currentRow() + 1, int(m_filtered.size()) - 1));
        return true;
    case Qt::Key_Up:
        if (!m_filtered.isEmpty())
            m_list->setCurrentRow(std::max(m_list->currentRow() - 1, 0));
        return true;
    default:
        return false;
    }
}

void QHCommandPaletteWindow::commitSelection()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_filtered.size()) {
        dismiss();
        return;
    }
    const QHCommandItem item = m_filtered.at(row);
    QPointer<QHCommandPaletteWindow> self(this);
    if (paletteDelegate)
        paletteDelegate->commandPaletteDidSelect(item);
    if (!self)
        return;
    using Kind = QHCommandAction::Kind;
    const bool staysUp = item.context == QHCommandContext::task
        && (item.action.kind == Kind::insertMetadata || item.action.kind == Kind::schedule);
    if (!staysUp)
        dismiss();
}

void QHCommandPaletteWindow::dismiss()
{
    detach();
    hide();
    if (paletteDelegate)
        paletteDelegate->commandPaletteDidDismiss();
}

QStringList QHCommandPaletteWindow::listedLabels() const
{
    QStringList labels;
    for (const QHCommandItem &item : m_filtered)
        labels.append(item.label);
    return labels;
}
