/*
 * Offers the tag paths that start with a typed filter and reports a finished tag or a mere
 * completion to a delegate. The catalog reads tags, project names and icons on a worker, builds a
 * sorted list from them and publishes it as a shared snapshot that is not changed afterwards. The
 * window keeps the latest snapshot, filters it on the main thread and fills its list in the order
 * of the filtered paths, so a row number indexes both. A new snapshot makes a visible window
 * filter again with the same text.
 */
#include "QHTagHelperWindow.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFiles/QHIconPalette.h"
#include "QHCore/Properties/QHProjectRegistry.h"
#include "QHPlatform/QHNameOrder.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Sidebar/QHIconPickerPopover.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPanelListKeys.h"
#include "Quillhive/Widgets/QHPanelPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int panelWidth = 300;
constexpr int panelHeight = 250;
constexpr int rowHeight = 32;
constexpr int iconSize = 18;

// Item data that fillList writes and the delegate reads, numbered above Qt::UserRole to stay clear
// of Qt's own roles.
enum Role { strongLengthRole = Qt::UserRole + 1, hasChildrenRole, symbolRole, tintRole };

QFont systemFont(int pointSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    return font;
}

// Icon, the path with its matched start in stronger type, and "›" for a path with children. The
// path is drawn as plain text, whatever it holds.
class TagRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return { panelWidth, rowHeight }; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With text and icon removed, the style paints just the background and selection, and the
        // row's own parts follow on top.
        base.text.clear();
        base.icon = QIcon();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        const QHTheme &theme = QHTheme::shared();
        const QRect rect = option.rect.adjusted(10, 0, -8, 0);
        const QString symbol = index.data(symbolRole).toString();
        const std::optional<QColor> tint = QHIconPickerPopover::tintColor(index.data(tintRole).toString());
        // A tint name that gives no colour falls back to the light text colour. The device's pixel
        // ratio is passed on so that the icon can be made sharp on dense displays.
        const QHIconImage image = QHIconPickerPopover::iconImage(
            symbol, tint ? tint : std::optional<QColor>(theme.lightText()), iconSize, painter->device()->devicePixelRatioF());
        const QRect iconRect(rect.left(), rect.center().y() - iconSize / 2, iconSize, iconSize);
        painter->drawPixmap(iconRect, image.pixmap);

        const bool children = index.data(hasChildrenRole).toBool();
        const QFont indicatorFont = systemFont(14, QFont::Light);
        // The sign's width and a gap of 4 are taken off the text's room, so a long path is elided
        // before it runs under the sign.
        const int indicatorWidth = children ? QFontMetrics(indicatorFont).horizontalAdvance(QChar(0x203A)) + 4 : 0;
        // In a row 300 wide the icon covers 10 to 27 and the text starts at 36 with 255 pixels,
        // less the indicator's width.
        QRect textRect(iconRect.right() + 9, rect.top(), rect.right() - iconRect.right() - 9 - indicatorWidth, rect.height());
        const QString path = index.data(Qt::DisplayRole).toString();
        const qsizetype strong = std::min<qsizetype>(index.data(strongLengthRole).toInt(), path.size());
        const QFont strongFont = systemFont(13, QFont::Medium);
        const QFont restFont = systemFont(13, QFont::Normal);
        painter->save();
        painter->setFont(strongFont);
        painter->setPen(theme.bodyText());
        const QString head = path.left(strong);
        const QString headShown = QFontMetrics(strongFont).elidedText(head, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, headShown);
        const int headWidth = QFontMetrics(strongFont).horizontalAdvance(headShown);
        // For the filter "pro", "projects" is drawn as a stronger "pro" and a lighter "jects".
        // When the start itself had to be elided no room is left, so the rest is skipped.
        if (headShown == head && strong < path.size()) {
            const QRect restRect = textRect.adjusted(headWidth, 0, 0, 0);
            painter->setFont(restFont);
            painter->setPen(theme.lightText());
            painter->drawText(restRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                QFontMetrics(restFont).elidedText(path.mid(strong), Qt::ElideRight, restRect.width()));
        }
        if (children) {
            painter->setFont(indicatorFont);
            painter->setPen(theme.lightText());
            painter->drawText(rect, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, QString(QChar(0x203A)));
        }
        painter->restore();
    }
};

} // namespace

// ---- Paths ----

QHTagPaths QHTagPaths::build(const QStringList &tagTexts, const QStringList &projectNames)
{
    // Sets, because one path may come both as a tag of its own and as the parent of another.
    QSet<QString> paths;
    QSet<QString> parents;
    for (const QString &text : tagTexts) {
        if (text.isEmpty())
            continue;
        paths.insert(text);
        // "work/home/desk" adds "work" and "work/home" as paths and as parents. The loop stops
        // before the last piece, since the whole text is already in.
        const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
        QString prefix;
        for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
            prefix = prefix.isEmpty() ? pieces[i] : prefix + u'/' + pieces[i];
            paths.insert(prefix);
            parents.insert(prefix);
        }
    }
    // The common parent is offered as soon as there is a list of project names. A name holding a
    // slash is not split here; its parent is marked further down if it is listed too.
    if (!projectNames.isEmpty()) {
        paths.insert(QStringLiteral("projects"));
        parents.insert(QStringLiteral("projects"));
        for (const QString &name : projectNames)
            if (!name.isEmpty())
                paths.insert(QStringLiteral("projects/") + name);
    }
    QHTagPaths result;
    result.allPaths = QStringList(paths.cbegin(), paths.cend());
    const QCollator collator = QHNameOrder::caseInsensitive();
    std::sort(result.allPaths.begin(), result.allPaths.end(),
        [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    // Compares neighbours in the sorted list without regard to case, which finds parents that were
    // not split off above, such as "projects/a" followed by "projects/a/b". The added slash keeps
    // "work" from counting as the parent of "workshop".
    for (qsizetype i = 0; i + 1 < result.allPaths.size(); ++i) {
        const QString earlier = result.allPaths[i].toLower();
        if (result.allPaths[i + 1].toLower().startsWith(earlier + u'/'))
            parents.insert(result.allPaths[i]);
    }
    result.childIndicator = std::move(parents);
    return result;
}

// Matches the start of the whole path, without regard to case: "ho" finds "home/desk" but not
// "work/home". As the paths are sorted, the cap keeps the first matches in that order.
QStringList QHTagPaths::filtered(const QString &filter) const
{
    const QString lowered = filter.toLower();
    if (lowered.isEmpty())
        return allPaths.mid(0, QHTagHelperWindow::maximumRows);
    QStringList listed;
    for (const QString &path : allPaths) {
        if (path.toLower().startsWith(lowered)) {
            listed.append(path);
            if (listed.size() == QHTagHelperWindow::maximumRows)
                break;
        }
    }
    return listed;
}

// Starts with an empty set of paths, so a window made before the first refresh has something to
// filter.
QHTagPathCatalog::QHTagPathCatalog()
    : m_source(&QHTagPathCatalog::readActiveCollection)
    , m_current(std::make_shared<QHTagPaths>())
{
}

QHTagPathCatalog &QHTagPathCatalog::shared()
{
    // Created at first use and not deleted, so it is still there for code that runs while the
    // program's statics are being destroyed.
    static QHTagPathCatalog *catalog = new QHTagPathCatalog;
    return *catalog;
}

// Called on a worker by refresh. Tag texts leave as plain strings, so the result does not depend
// on the context, which ends with the block.
QHTagPathCatalog::Inputs QHTagPathCatalog::readActiveCollection()
{
    Inputs inputs;
    if (const std::shared_ptr<QHModelStore> store = QHModelContainer::shared().container()) {
        try {
            QHModelContext context(store);
            for (const std::shared_ptr<QHTag> &tag : context.fetch<QHTag>())
                inputs.tagTexts.append(tag->text());
        } catch (const QHModelError &) {
            // The project paths alone, or nothing.
        }
    }
    // Read with or without a store, so project paths can be offered even when no tags could be.
    inputs.projectNames = QHProjectRegistry::registered()->allKnownNames();
    inputs.icons = QHTagIconSource::registered()->loadAll();
    return inputs;
}

void QHTagPathCatalog::refresh()
{
    // Several refreshes may run at once. If 4 starts after 3 but ends first, 3 no longer equals
    // the counter when it arrives and is dropped, so older paths do not replace newer ones.
    const quint64 generation = ++m_generation;
    qhOffMain(
        this,
        [source = m_source] {
            Inputs inputs = source();
            // The icons are added while this is the sole reference. From the return on the object
            // is const and can be shared between threads without a lock.
            auto paths = std::make_shared<QHTagPaths>(QHTagPaths::build(inputs.tagTexts, inputs.projectNames));
            paths->icons = std::move(inputs.icons);
            return std::shared_ptr<const QHTagPaths>(std::move(paths));
        },
        [this, generation](std::shared_ptr<const QHTagPaths> paths) {
            if (generation != m_generation)
                return;
            m_current = std::move(paths);
            emit refreshed();
        });
}

void QHTagPathCatalog::refreshOnCollectionChanges()
{
    // Delivery on the main thread is needed, as refresh changes the generation without a lock.
    for (const QString &name : { qhCollectionDidSwitch, qhCacheRebuilt, qhTagIconsChanged, qhProjectsChanged })
        QHNotificationCenter::defaultCenter().addObserver(
            name, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { refresh(); });
}

void QHTagPathCatalog::setCurrent(std::shared_ptr<const QHTagPaths> paths)
{
    // A refresh still running loses to the paths set here, because its number is now outdated.
    ++m_generation;
    m_current = std::move(paths);
    emit refreshed();
}

// ---- The window ----

QHTagHelperWindow::QHTagHelperWindow()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_tracker(std::make_unique<QHPanelParentTracker>(this, [this] { dismiss(); }))
    , m_paths(QHTagPathCatalog::shared().current())
{
    // Together with the window flags and the list's NoFocus policy this leaves the keyboard focus
    // in the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("Tags"));
    resize(panelWidth, panelHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate; the list deletes it as its parent.
    m_list->setItemDelegate(new TagRowDelegate(m_list));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows are as wide as the panel and elide their paths, so there is never anything to the side.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { clickRow(m_list->row(item)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem *item) { doubleClickRow(m_list->row(item)); });
    // The visibility test spares the delegate a dismissal of a panel that is already closed.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            dismiss();
    });
    // A hidden window takes the new snapshot too but leaves its list alone, since show filters
    // anew. In a visible one the first row is selected again.
    connect(&QHTagPathCatalog::shared(), &QHTagPathCatalog::refreshed, this, [this] {
        m_paths = QHTagPathCatalog::shared().current();
        if (isVisible())
            applyFilter(m_filter);
    });
}

QHTagHelperWindow::~QHTagHelperWindow() { m_tracker->detach(); }

void QHTagHelperWindow::detach() { m_tracker->detach(); }

// The snapshot at hand serves at once, so the list opens without waiting. The refresh started here
// replaces it later through the refreshed signal.
void QHTagHelperWindow::reloadPaths()
{
    m_paths = QHTagPathCatalog::shared().current();
    QHTagPathCatalog::shared().refresh();
}

void QHTagHelperWindow::fillList()
{
    m_list->clear();
    const qsizetype strong = m_filter.size();
    const QString fallbackSymbol = QStringLiteral("tag");
    for (const QString &path : std::as_const(m_filtered)) {
        auto *item = new QListWidgetItem(path, m_list);
        // A path without an entry gets an empty one, and symbol and tint then fall back
        // separately: an entry with a symbol but no tint keeps its symbol and takes the colour key
        // derived from the path.
        const QHTagIconEntry icon = m_paths && m_paths->icons.contains(path) ? m_paths->icons.value(path) : QHTagIconEntry {};
        item->setData(symbolRole, icon.symbolName.value_or(fallbackSymbol));
        item->setData(tintRole, icon.tintColorName.value_or(QHIconPalette::autoColorKey(path)));
        // Listed paths start with the filter, so its length alone marks the matched part. It is
        // held to the path's length.
        item->setData(strongLengthRole, int(std::min(strong, path.size())));
        item->setData(hasChildrenRole, hasChildren(path));
    }
}

// The filter has to be stored before the list is filled, as fillList measures it. Selecting the
// first row gives Return something to take; with no match nothing is selected, and Return commits
// the typed text.
void QHTagHelperWindow::applyFilter(const QString &filter)
{
    m_filter = filter;
    m_filtered = m_paths ? m_paths->filtered(filter) : QStringList();
    fillList();
    if (!m_filtered.isEmpty()) {
        m_list->setCurrentRow(0);
        m_list->scrollToItem(m_list->item(0));
    }
}

void QHTagHelperWindow::show(const QRect &anchorRect, QWidget *parentWindow)
{
    // The paths are renewed before the empty filter is applied, so the panel does not open with
    // the rows of its last showing.
    reloadPaths();
    m_filter.clear();
    applyFilter(QString());
    move(QHPanelPlacement::place(anchorRect, size()).origin);
    m_tracker->attach(parentWindow);
    QFrame::show();
    raise();
}

void QHTagHelperWindow::dismiss()
{
    m_tracker->detach();
    hide();
    // Told last, once the panel is hidden and detached, because the delegate may show it again or
    // delete it.
    if (helperDelegate)
        helperDelegate->tagHelperDidDismiss();
}

int QHTagHelperWindow::selectedRow() const
{
    return QHPanelListKeys::selectedRow(*m_list);
}

// A hidden panel reports the key as not handled, so the owner can let the editor have it.
bool QHTagHelperWindow::handleKeyDown(QKeyEvent *event)
{
    return isVisible()
        && QHPanelListKeys::handle(*event, *m_list, [this] { commitSelection(); }, [this] { dismiss(); });
}

void QHTagHelperWindow::commit(const QString &text)
{
    // The delegate may delete the panel during its call, so the pointer is tested before hiding.
    const QPointer<QHTagHelperWindow> self(this);
    if (helperDelegate)
        helperDelegate->tagHelperDidCommit(text);
    // Hidden without detaching: the tracker ignores the parent's events while the panel is hidden.
    if (self)
        hide();
}

// With "wo" typed and "work" selected, the path is only completed and the panel is not closed
// here. Once the filter is "work" as well, the same key commits it. Case is ignored in this test
// and the listed spelling wins: "WORK" commits "work". Without a selected row the typed text is
// committed as it is, which allows a tag not yet listed.
void QHTagHelperWindow::commitSelection()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_filtered.size()) {
        commit(m_filter);
        return;
    }
    // A copy, because the delegate may filter the list anew while it still uses the path.
    const QString path = m_filtered.at(row);
    if (path.toLower() == m_filter.toLower())
        commit(path);
    else if (helperDelegate)
        helperDelegate->tagHelperDidComplete(path);
}

// Unlike Return, a click does not look at the filter: a path with children is completed, so that
// one of them can be chosen next, and a path without any is committed at once.
void QHTagHelperWindow::clickRow(int row)
{
    if (row < 0 || row >= m_filtered.size())
        return;
    const QString path = m_filtered.at(row);
    if (hasChildren(path)) {
        if (helperDelegate)
            helperDelegate->tagHelperDidComplete(path);
    } else {
        commit(path);
    }
}

// Commits a path even if it has children, which a single click would just complete.
void QHTagHelperWindow::doubleClickRow(int row)
{
    if (row < 0 || row >= m_filtered.size())
        return;
    commit(m_filtered.at(row));
}
