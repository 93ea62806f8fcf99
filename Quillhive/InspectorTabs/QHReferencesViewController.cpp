/*
 * Lists the notes that link to the editor's note and opens one when its row is clicked. Each
 * reload finds the open note, has references() turn the index's link rows into sorted items, hands
 * them to the model in one reset and sets the header from their number. The model serves title and
 * context by role, and the delegate paints them and picks the row height by whether there is a
 * context. Two subscriptions, kept between startObserving and stopObserving, trigger further
 * reloads; a third, made in the constructor, follows the theme.
 */
#include "QHReferencesViewController.h"

#include "QHCore/Index/QHBackLink.h"
#include "QHCore/Index/QHIndexClear.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QCollator>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int iconLeft = 5;
constexpr int iconSide = 16;
// The text starts at 5 + 16 + 6 = 27 pixels from the left of the cell, so a change to the icon's
// place or size moves the text with it.
constexpr int textLeft = iconLeft + iconSide + 6;
constexpr int textRightInset = 4;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    return font;
}

QFont contextFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(10);
    font.setWeight(QFont::Normal);
    return font;
}

bool startsWithAny(const QString &text, std::initializer_list<const char16_t *> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const char16_t *prefix) {
        return text.startsWith(QStringView(prefix));
    });
}

} // namespace

// ---- The model ----

void QHReferencesModel::setReferences(const QList<ReferenceItem> &references)
{
    // The reset makes the view forget its selection and ask for all rows and sizes again, which is
    // needed because a new list can change any row's height.
    beginResetModel();
    m_references = references;
    endResetModel();
}

int QHReferencesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_references.size());
}

QVariant QHReferencesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_references.size())
        return {};
    const ReferenceItem &item = m_references.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.sourceNoteTitle;
    case contextRole:
        return item.contextText;
    // The row is painted by hand, so assistive tools get both lines from here: the title, then the
    // context after a line break when there is one.
    case Qt::AccessibleTextRole:
        return item.contextText.isEmpty() ? item.sourceNoteTitle : item.sourceNoteTitle + u'\n' + item.contextText;
    default:
        return {};
    }
}

// ---- The row ----

void QHReferenceRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The copy is filled by initStyleOption and then stripped of text and icon, so the style draws
    // just the row's panel, with its selection and hover state, and the lines below are drawn by
    // hand. An option without a widget gets no panel.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = {};
    const QWidget *view = option.widget;
    QStyle *style = view ? view->style() : nullptr;
    if (style)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, view);

    const QHTheme &theme = QHTheme::shared();
    const QRect cell = option.rect;
    painter->save();
    const qreal ratio = view ? view->devicePixelRatioF() : 1.0;
    const QPixmap symbol = QHSymbolImage::templateImage(QStringLiteral("doc.text"), iconSide, ratio);
    if (!symbol.isNull())
        painter->drawPixmap(
            QRect(cell.left() + iconLeft, cell.top() + 4, iconSide, iconSide), QHSymbolImage::tinted(symbol, theme.lightText()));

    // A cell 200 pixels wide leaves 200 - 27 - 4 = 169 for text. The lower bound of 0 keeps a very
    // narrow inspector from giving the eliding and the rectangles a negative width.
    const int textWidth = std::max(0, cell.width() - textLeft - textRightInset);
    const QFont title = titleFont(option.font);
    const QFontMetrics titleMetrics(title);
    painter->setFont(title);
    painter->setPen(theme.bodyText());
    const QRect titleRect(cell.left() + textLeft, cell.top() + 3, textWidth, titleMetrics.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));

    const QString context = index.data(QHReferencesModel::contextRole).toString();
    if (!context.isEmpty()) {
        const QFont small = contextFont(option.font);
        const QFontMetrics smallMetrics(small);
        QColor color = theme.bodyText();
        color.setAlphaF(0.7f);
        painter->setFont(small);
        painter->setPen(color);
        // QRect::bottom() is the last row inside the rectangle, so the first 1 steps past the
        // title and the second leaves a one-pixel gap. With a title at 3 that is 15 high, bottom()
        // is 17 and the context starts at 19.
        const QRect contextRect(titleRect.left(), titleRect.bottom() + 1 + 1, textWidth, smallMetrics.height());
        painter->drawText(contextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            smallMetrics.elidedText(context, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

QSize QHReferenceRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Tests the same role as paint(), so a row is tall exactly when a second line will be drawn in
    // it.
    const bool hasContext = index.isValid() && !index.data(QHReferencesModel::contextRole).toString().isEmpty();
    return { option.rect.width(), hasContext ? heightWithContext : heightWithoutContext };
}

// ---- The tab ----

QHReferencesViewController::QHReferencesViewController(QWidget *parent)
    : QHInspectorTabController(parent)
{
    setObjectName(QStringLiteral("QHReferencesViewController"));
    setAutoFillBackground(true);

    m_headerLabel = new QLabel(QStringLiteral("References"), this);
    m_headerLabel->setObjectName(QStringLiteral("QHReferencesHeader"));
    m_headerLabel->setTextFormat(Qt::PlainText);
    QFont font = m_headerLabel->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    m_headerLabel->setFont(font);

    m_model = new QHReferencesModel(this);
    m_tableView = new QListView(this);
    m_tableView->setObjectName(QStringLiteral("QHReferencesList"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are of two heights; with uniform sizes the view would measure one row and use its
    // height for the rest.
    m_tableView->setUniformItemSizes(false);
    m_tableView->setAlternatingRowColors(false);
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setItemDelegate(new QHReferenceRowDelegate(m_tableView));
    m_tableView->setModel(m_model);
    connect(m_tableView, &QListView::clicked, this, [this](const QModelIndex &index) { rowClicked(index.row()); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(5, 0, 5, 0);
    header->addWidget(m_headerLabel);
    layout->addLayout(header);
    layout->addWidget(m_tableView, 1);

    applyTheme();
    // Not kept in a member, so stopObserving leaves it in place and the tab goes on following the
    // theme while it is not watching notes.
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { applyTheme(); });
}

QHReferencesViewController::~QHReferencesViewController()
{
    stopObserving();
}

void QHReferencesViewController::registerWithInspector()
{
    QHInspectorViewController::registerTab(QHInspectorTab::references, [] { return new QHReferencesViewController; });
}

// Each kind of mark is taken off at most once, and each step works on what the step before left.
// "## 3. > [ ] Ask" becomes "3. > [ ] Ask", then "> [ ] Ask", "[ ] Ask" and at last "Ask". The
// order matters: in "> - Ask" the list test comes before the quote test, so "- Ask" remains.
QString QHReferencesViewController::cleanedContext(const QString &paragraph)
{
    QString text = QHUnicode::trimmedWhitespaceAndNewlines(paragraph);
    qsizetype hashes = 0;
    while (hashes < text.size() && text.at(hashes) == u'#')
        ++hashes;
    text.remove(0, hashes);
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    text.remove(0, start);

    if (startsWithAny(text, { u"- ", u"* " })) {
        text.remove(0, 2);
    } else if (const qsizetype dot = text.indexOf(u'.'); dot >= 0 && dot + 1 < text.size() && text.at(dot + 1) == u' ') {
        // The text before the first dot must be all number characters, and a space must follow the
        // dot. "12. Buy" loses four characters, while "3.5 litres" fails on the space and "See 3.
        // Buy" on the letters, so both stay whole.
        const QStringView before = QStringView(text).first(dot);
        if (std::all_of(before.begin(), before.end(), [](QChar c) { return c.isNumber(); }))
            text.remove(0, dot + 2);
    }
    if (text.startsWith(QStringLiteral("> ")))
        text.remove(0, 2);
    if (startsWithAny(text, { u"[ ] ", u"[x] ", u"[/] ", u"[-] " }))
        text.remove(0, 4);
    return text;
}

QString QHReferencesViewController::headerText(qsizetype count)
{
    if (count <= 0)
        return QStringLiteral("No References");
    if (count == 1)
        return QStringLiteral("1 Reference");
    return QString::number(count) + QStringLiteral(" References");
}

// Items hold copies of the values read from the rows, so the list may outlive the context. Each
// keeps the paragraph twice, cleaned for display and raw as the hint for finding the place in the
// source note.
QList<ReferenceItem> QHReferencesViewController::references(const QUuid &noteID, QHModelContext &context)
{
    QList<ReferenceItem> items;
    try {
        QHFetchDescriptor<QHBackLink> descriptor;
        descriptor.predicate = QHPredicate::equal(QStringLiteral("targetNoteID"), noteID);
        QSet<QUuid> taken;
        for (const std::shared_ptr<QHBackLink> &row : context.fetch(descriptor)) {
            // A row whose source note is gone is skipped, and so is a further link from a note
            // already taken: three links from one note give one item, with the paragraph of the
            // first row fetched.
            const std::shared_ptr<QHNote> source = row->note();
            if (!source || taken.contains(source->id()))
                continue;
            taken.insert(source->id());
            const QString paragraph = row->sourceParagraph();
            items.append({ source->id(), source->title(), cleanedContext(paragraph), paragraph,
                row->sourceParagraphIndex() });
        }
    } catch (const QHError &) {
        // An error while the rows are being read also drops the items gathered so far, so a
        // partial list is never shown.
        return {};
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Titles that differ just in case compare as equal here, so the stable sort is what keeps
    // "Plan" and "plan" in the order they were fetched.
    std::stable_sort(items.begin(), items.end(), [&collator](const ReferenceItem &a, const ReferenceItem &b) {
        return collator.compare(a.sourceNoteTitle, b.sourceNoteTitle) < 0;
    });
    return items;
}

// None when any link of the chain from editor to document is absent, and also when the document
// itself has no note ID.
std::optional<QUuid> QHReferencesViewController::openNoteID() const
{
    const QHEditorViewController *editorVC = editor();
    const std::shared_ptr<macOSDocumentModel> model = editorVC ? editorVC->documentModel() : nullptr;
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    return document ? document->noteID : std::nullopt;
}

// With no open note, or when the index cannot be read, the empty list is still set, so the
// references of an earlier note do not stay on screen.
void QHReferencesViewController::reload()
{
    QList<ReferenceItem> items;
    if (const std::optional<QUuid> noteID = openNoteID()) {
        try {
            const std::unique_ptr<QHModelContext> context = QHModelContainer::shared().newContext();
            items = references(*noteID, *context);
        } catch (const QHError &) {
        }
    }
    m_model->setReferences(items);
    m_headerLabel->setText(headerText(items.size()));
}

void QHReferencesViewController::startObserving()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    using Delivery = QHNotificationCenter::Delivery;
    // Any rename reloads, whichever note it was, because the renamed note may be one of the
    // sources, which changes its title and its place in the order.
    m_renameObserver = center.addObserver(
        QHDocument::noteRenamedNotification, this, Delivery::mainThread, [this](const QHNotification &) { reload(); });
    m_linkRowsObserver = center.addObserver(qhLinkRowsChanged, this, Delivery::mainThread,
        [this](const QHNotification &notification) { linkRowsChanged(notification.userInfo); });
}

void QHReferencesViewController::stopObserving()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    if (m_renameObserver)
        center.removeObserver(m_renameObserver);
    if (m_linkRowsObserver)
        center.removeObserver(m_linkRowsObserver);
    // Cleared handles make a second call do nothing, which happens when the tab is stopped and
    // then destroyed.
    m_renameObserver = m_linkRowsObserver = {};
}

void QHReferencesViewController::linkRowsChanged(const QVariantMap &userInfo)
{
    const std::optional<QUuid> noteID = openNoteID();
    // A hidden tab does no work for index changes; it relies on a later refresh to catch up.
    if (!isVisible() || !noteID)
        return;
    // Without a list of the notes whose incoming links changed, any of them may be this one.
    const QVariant value = userInfo.value(QStringLiteral("targets"));
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList targets = value.toList();
        const bool isList = std::all_of(
            targets.begin(), targets.end(), [](const QVariant &target) { return target.typeId() == QMetaType::QUuid; });
        // The reload is skipped only when the list can be fully read and lacks this note. An empty
        // list passes both tests and skips it too, whereas one entry that is not a QUuid makes the
        // list unusable as a filter and leads to a reload.
        if (isList
            && std::none_of(targets.begin(), targets.end(),
                [&noteID](const QVariant &target) { return target.toUuid() == *noteID; }))
            return;
    }
    reload();
}

void QHReferencesViewController::rowClicked(int row)
{
    const QList<ReferenceItem> &list = items();
    if (row < 0 || row >= list.size())
        return;
    // A copy, not a reference: the posts below run other code, and a reload from there would
    // replace the list this row lives in.
    const ReferenceItem item = list.at(row);
    const std::optional<QString> hint = item.paragraphHint.isEmpty() ? std::nullopt : std::optional(item.paragraphHint);
    // The hint is the raw paragraph, since the cleaned one has lost its marks. The index goes
    // along only when above zero: 7 is passed on as 7, while 0 counts as no position.
    const std::optional<qsizetype> fallback
        = item.paragraphIndex > 0 ? std::optional<qsizetype>(item.paragraphIndex) : std::nullopt;
    QHNotificationCenter::defaultCenter().post(QStringLiteral("com.quillhive.editorEngaged"));
    QHEditorViewController::postOpenNoteRequest(
        item.sourceNoteID, NotePresentation::paragraph(std::nullopt, hint, fallback));
}

void QHReferencesViewController::applyTheme()
{
    setBackgroundColor(this);
    setTextColor(m_headerLabel, QHTheme::shared().bodyText());
    // The delegate reads the theme's colours each time it paints, so a repaint is enough and the
    // rows need no reset.
    m_tableView->viewport()->update();
}
