/*
 * Lists link targets for a query and hands the chosen one to a delegate. A showing starts an
 * optional folder listing and an empty query; each query goes through updateResults and startQuery
 * to a worker, where rowsFor merges files and notes, and comes back to showRows. The results and
 * the list widget hold the same rows in the same order, so a row number indexes both. One counter
 * for listings and one for queries let late answers be recognised and dropped.
 */
#include "QHBacklinkHelperWindow.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHPanelListKeys.h"
#include "Quillhive/Widgets/QHPanelPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int panelHeight = 250;
constexpr int badgeWidth = 28;
constexpr int detailWidth = 65;

// Item data that showRows writes and the delegate reads. The numbers start above Qt::UserRole to
// stay clear of Qt's own roles.
enum Role { fileRole = Qt::UserRole + 1, detailRole, badgeRole };

// Sizes are in pixels because the row and badge measures are too. The style hint lets Qt choose
// another fixed-width font where there is no family called monospace.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal, bool monospaced = false)
{
    QFont font = monospaced ? QFont(QStringLiteral("monospace")) : QApplication::font();
    if (monospaced)
        font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The day is taken after the change to local time: 23:30 UTC falls on the next day in a zone two
// hours ahead. An invalid date gives an empty text.
QString shortDate(const QDateTime &date)
{
    return date.isValid() ? QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat) : QString();
}

// The badge ("ext" for a file, "qh" for a note) only beside an outside folder's files, the title,
// and at the right the file's sub-folder or the date. Every text is drawn as plain text.
class LinkRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return { option.rect.width(), QHBacklinkHelperWindow::rowHeight };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem base = option;
        initStyleOption(&base, index);
        // With the text emptied, the style paints the background and selection alone, and the
        // row's own texts go on top.
        base.text.clear();
        base.widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, base.widget);

        const QHTheme &theme = QHTheme::shared();
        QRect rect = option.rect.adjusted(8, 0, -8, 0);
        painter->save();
        if (index.data(badgeRole).toBool()) {
            const bool file = index.data(fileRole).toBool();
            // In a row 32 high the centre is at 15, so the badge covers 7 to 22.
            const QRect badge(rect.left(), rect.center().y() - 8, badgeWidth, 16);
            QColor fill = file ? QColor(Qt::gray) : theme.accentText();
            fill.setAlphaF(file ? 0.18 : 0.15);
            QPainterPath shape;
            shape.addRoundedRect(badge, 4, 4);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(shape, fill);
            painter->setFont(systemFont(9, QFont::DemiBold, true));
            painter->setPen(file ? theme.lightText() : theme.accentText());
            painter->drawText(
                badge, Qt::AlignCenter | Qt::TextSingleLine, file ? QStringLiteral("ext") : QStringLiteral("qh"));
            // QRect::right() is the last pixel inside, hence the 1: a badge from 8 to 35 moves the
            // title's start to 44, leaving eight pixels between.
            rect.setLeft(badge.right() + 1 + 8);
        }
        const QFont detailFont = systemFont(10);
        // A column of fixed width, so titles end at the same place whatever the detail says. In a
        // row 370 wide it covers 297 to 361, and a title without a badge gets 281 pixels.
        const QRect detail(rect.right() + 1 - detailWidth, rect.top(), detailWidth, rect.height());
        painter->setFont(detailFont);
        painter->setPen(theme.lightText());
        painter->drawText(detail, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine,
            QFontMetrics(detailFont).elidedText(index.data(detailRole).toString(), Qt::ElideRight, detailWidth));
        const QFont titleFont = systemFont(13);
        const QRect title(rect.left(), rect.top(), detail.left() - 8 - rect.left(), rect.height());
        painter->setFont(titleFont);
        painter->setPen(theme.bodyText());
        painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
            QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width()));
        painter->restore();
    }
};

} // namespace

// The window flags, the attribute for showing without activation and the NoFocus policies work
// together to leave the keyboard focus in the editor. Dropping one of them can let a click or a
// showing take it away from the text being typed.
QHBacklinkHelperWindow::QHBacklinkHelperWindow()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_tracker(std::make_unique<QHPanelParentTracker>(this, [this] { dismiss(); }))
    , m_noteSource(activeCollectionNotes())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("Links"));
    resize(notesOnlyWidth, panelHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(6);
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(QStringLiteral("Search notes\u2026"));
    m_searchField->setFocusPolicy(Qt::NoFocus);
    QFont searchFont = QApplication::font();
    searchFont.setPixelSize(13);
    m_searchField->setFont(searchFont);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(8, 0, 8, 0);
    searchRow->addWidget(m_searchField);
    layout->addLayout(searchRow);
    m_list = new QListWidget(this);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate, so the list is made its parent and deletes
    // it.
    m_list->setItemDelegate(new LinkRowDelegate(m_list));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list, 1);
    // textEdited is emitted for edits by the user but not for setText or clear, so filling the
    // field from code starts no query.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { updateResults(text); });
    // The list selects the clicked row before either signal.
    connect(m_list, &QListWidget::itemClicked, this, [this] { commitSelection(); });
    // The visibility test keeps a closed panel from telling its delegate of a second dismissal.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            dismiss();
    });
}

QHBacklinkHelperWindow::~QHBacklinkHelperWindow()
{
    m_tracker->detach();
}

// The container is asked at each query, not once, so a source made earlier follows a later change
// of store.
QHBacklinkHelperWindow::NoteSource QHBacklinkHelperWindow::activeCollectionNotes()
{
    return notesIn([] { return QHModelContainer::shared().container(); });
}

QHBacklinkHelperWindow::NoteSource QHBacklinkHelperWindow::notesIn(
    std::function<std::shared_ptr<QHModelStore>()> storeOf)
{
    return [storeOf = std::move(storeOf)](
               const QString &query, const std::optional<QUuid> &excluding, int limit) -> QList<QHLinkSuggestion> {
        // The shared pointer keeps the store alive until the query ends, even if its container
        // lets go of it meanwhile.
        const std::shared_ptr<QHModelStore> store = storeOf();
        if (!store)
            return {};
        try {
            QHModelContext context(store);
            return QHTitleIndex::linkSuggestions(query, excluding, limit, false, context);
        } catch (const QHModelError &) {
            // No note rows; the files still show.
            return {};
        }
    };
}

void QHBacklinkHelperWindow::detach()
{
    m_tracker->detach();
}

// Files are matched here by name, without regard to case; notes are taken as they come, their
// source having matched them. The cap is tested before each row is added: after 15 matching files
// at most 5 notes follow, after 20 none.
QList<QHBacklinkHelperWindow::Row> QHBacklinkHelperWindow::rowsFor(
    const QString &query, const QList<QHExternalFileEntry> &files, const QList<QHLinkSuggestion> &notes)
{
    QList<Row> rows;
    const QString lowered = query.toLower();
    for (const QHExternalFileEntry &file : files) {
        if (rows.size() == maximumRows)
            break;
        if (lowered.isEmpty() || file.name.toLower().contains(lowered))
            rows.append({ Row::Kind::file, {}, file.name, file.modified, file });
    }
    for (const QHLinkSuggestion &note : notes) {
        if (rows.size() == maximumRows)
            break;
        rows.append({ Row::Kind::note, note.id, note.title, note.modified, {} });
    }
    return rows;
}

void QHBacklinkHelperWindow::show(const std::optional<QUuid> &excluding,
    const std::optional<ExternalContext> &externalContext, const QRect &anchorRect, QWidget *parentWindow)
{
    m_excludedNoteID = excluding;
    m_externalContext = externalContext;
    m_externalFiles.clear();
    // Raised even without an outside folder, so that a listing still running for an earlier
    // showing is not taken for this one's.
    const qint64 generation = ++m_externalScanGeneration;
    if (m_externalContext) {
        if (const std::optional<QString> url
            = QHExternalFoldersStore::shared().resolvedURL(m_externalContext->folder)) {
            // The worker gets copies of the path, the folder's id and the current document, since
            // the members may change on the main thread while it runs.
            qhOffMain(
                this,
                [url = *url, folderID = m_externalContext->folder.id,
                    current = m_externalContext->currentRelativePath] {
                    QList<QHExternalFileEntry> files
                        = QHExternalFoldersStore::listFiles(url, folderID, QString(), true);
                    // The document being edited is never offered.
                    files.removeIf(
                        [&current](const QHExternalFileEntry &entry) { return entry.relativePath == current; });
                    // Newest first, with equal times left in the listing's order. As rowsFor keeps
                    // this order, the cap drops the oldest matches.
                    std::stable_sort(
                        files.begin(), files.end(), [](const QHExternalFileEntry &a, const QHExternalFileEntry &b) {
                            return a.modified > b.modified;
                        });
                    return files;
                },
                [this, generation](QList<QHExternalFileEntry> files) {
                    // The first query of the showing ran without files, so once they arrive the
                    // field's present text is asked again.
                    if (generation != m_externalScanGeneration || !isVisible())
                        return;
                    m_externalFiles = std::move(files);
                    updateResults(m_searchField->text());
                });
        }
    }
    // The width has to be settled before the panel is placed, as the placement works from its
    // size.
    const int width = m_externalContext ? withFilesWidth : notesOnlyWidth;
    if (this->width() != width)
        resize(width, height());
    // A new showing lists nothing of the last one.
    showRows({});
    m_searchField->clear();
    // Clearing the field emits no textEdited, so the opening query is started by hand. It copies
    // the exclusion and the files, which therefore have to be set before.
    updateResults(QString());
    move(QHPanelPlacement::place(anchorRect, size()).origin);
    m_tracker->attach(parentWindow);
    QFrame::show();
    raise();
}

// Changes the field alone: a caller that wants matching rows calls updateResults as well. An equal
// text is left be, as setText would move the cursor to the end and drop the undo history.
void QHBacklinkHelperWindow::setSearchText(const QString &text)
{
    if (m_searchField->text() != text)
        m_searchField->setText(text);
}

void QHBacklinkHelperWindow::updateResults(const QString &query)
{
    // Counted even when the query has to wait, which marks the running one as outdated. If "a"
    // runs as 5 while "ab" and "abc" are typed, the counter reaches 7, "abc" overwrites "ab" as
    // the pending query, and it alone runs next, as 7.
    ++m_queryGeneration;
    // One query at a time: those typed meanwhile give way to the last of them.
    if (m_queryRunning) {
        m_pendingQuery = query;
        return;
    }
    startQuery(query);
}

// Must be called with no query running. The worker is given copies of all it uses, and the
// generation is captured at the start, so a query that waited runs under the number of the latest
// request.
void QHBacklinkHelperWindow::startQuery(const QString &query)
{
    m_queryRunning = true;
    qhOffMain(
        this,
        [source = m_noteSource, query, files = m_externalFiles, excluding = m_excludedNoteID] {
            // Files come before notes, so they are matched alone first. If they leave room, the
            // merge is done again with up to 20 notes, of which rowsFor keeps those that fit.
            QList<Row> rows = rowsFor(query, files, {});
            // Twenty files leave no room for a note: the index is not asked.
            if (rows.size() < maximumRows && source)
                rows = rowsFor(query, files, source(query, excluding, maximumRows));
            return rows;
        },
        [this, generation = m_queryGeneration](QList<Row> rows) {
            m_queryRunning = false;
            // A waiting query makes the rows just found outdated, so they are dropped and it
            // starts at once. It is taken out of the member first, or it would run again at the
            // next answer.
            if (m_pendingQuery) {
                const QString next = *std::exchange(m_pendingQuery, std::nullopt);
                startQuery(next);
                return;
            }
            // Only the newest query's rows are listed.
            if (generation != m_queryGeneration)
                return;
            // Both counters are equal now, which turns isQuerying false.
            m_answeredQuery = generation;
            showRows(std::move(rows));
        });
}

// Must replace the results and the list together, since commitSelection looks up the list's row
// number in the results.
void QHBacklinkHelperWindow::showRows(QList<Row> rows)
{
    m_results = std::move(rows);
    m_list->clear();
    for (const Row &row : std::as_const(m_results)) {
        auto *item = new QListWidgetItem(row.title, m_list);
        QString detail;
        if (row.kind == Row::Kind::file) {
            // "plans/spring/a.md" shows "plans/spring"; "a.md" has no slash, so the index is -1
            // and the date is shown instead.
            const qsizetype slash = row.file.relativePath.lastIndexOf(u'/');
            detail = slash > 0 ? row.file.relativePath.left(slash) : shortDate(row.modified);
        } else {
            detail = shortDate(row.modified);
        }
        item->setData(fileRole, row.kind == Row::Kind::file);
        item->setData(detailRole, detail);
        item->setData(badgeRole, m_externalContext.has_value());
        item->setToolTip(QString());
    }
    // With the first row chosen, Return has something to take. An empty list leaves no row, and
    // the typed text is committed instead.
    if (!m_results.isEmpty())
        m_list->setCurrentRow(0);
}

int QHBacklinkHelperWindow::selectedRow() const
{
    return QHPanelListKeys::selectedRow(*m_list);
}

bool QHBacklinkHelperWindow::handleKeyDown(QKeyEvent *event)
{
    // While hidden it reports the key as not handled, so the owner can let the editor have it.
    return isVisible()
        && QHPanelListKeys::handle(*event, *m_list, [this] { commitSelection(); }, [this] { dismiss(); });
}

void QHBacklinkHelperWindow::commitSelection()
{
    // The delegate may delete the panel or fill it anew during its call. Hence the guarded
    // pointer, and the copies of the row and the typed text made before it.
    const QPointer<QHBacklinkHelperWindow> self(this);
    const int row = selectedRow();
    const QString typed = m_searchField->text();
    if (row >= 0 && row < m_results.size()) {
        const Row chosen = m_results.at(row);
        if (helperDelegate) {
            if (chosen.kind == Row::Kind::file)
                helperDelegate->backlinkHelperDidChooseExternalFile(chosen.file);
            else
                helperDelegate->backlinkHelperDidChooseNote(chosen.title, chosen.id);
        }
    } else if (!typed.isEmpty() && helperDelegate) {
        helperDelegate->backlinkHelperDidCommitText(typed);
    }
    // The delegate hears of a dismissal after the choice too, so it must not take one for a
    // cancelled link.
    if (self)
        dismiss();
}

void QHBacklinkHelperWindow::dismiss()
{
    m_tracker->detach();
    hide();
    // A query still running lists nothing once it is back.
    m_pendingQuery.reset();
    // The running flag stays set until the worker is back, so a query of the next showing waits as
    // the pending one instead of running beside it.
    ++m_queryGeneration;
    m_answeredQuery = m_queryGeneration;
    // Told last, when the panel's state is settled, because the delegate may show it again or
    // delete it.
    if (helperDelegate)
        helperDelegate->backlinkHelperDidDismiss();
}
