#include "QHOutlineViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Lexer/QHHeadingWords.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int titleLimit = 60;

// A one-line title cut short with an ellipsis at whatever width the row gives it.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        painter.drawText(
            area, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

QString rawText(const Paragraph &paragraph, const QString &storageText)
{
    if (paragraph.text && !paragraph.text->isEmpty())
        return *paragraph.text;
    if (paragraph.attrText && !paragraph.attrText->string().isEmpty())
        return paragraph.attrText->string();
    if (paragraph.range.end() <= storageText.size())
        return storageText.mid(paragraph.range.location, paragraph.range.length);
    return {};
}

QString headingTitle(const QString &raw)
{
    const QString title = qhHeadingWords(raw);
    return title.isEmpty() ? QStringLiteral("(empty heading)") : title;
}

QString rowTitle(const QString &raw, const QString &placeholder)
{
    const QString title = raw.trimmed().left(titleLimit);
    return title.isEmpty() ? placeholder : title;
}

QHDocumentCore *coreOf(const QHEditorViewController *editor)
{
    const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
    return model ? model->core() : nullptr;
}

} // namespace

QHOutlineViewController::QHOutlineViewController(QWidget *parent)
    : QHInspectorTabController(parent)
{
    setObjectName(QStringLiteral("QHOutlineViewController"));
    setAutoFillBackground(true);
    m_table = new QListWidget(this);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->viewport()->setAutoFillBackground(false);
    connect(
        m_table, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { rowClicked(m_table->row(item)); });
    m_emptyLabel = new QLabel(QStringLiteral("No headings"), this);
    QFont font = m_emptyLabel->font();
    font.setPointSizeF(13);
    m_emptyLabel->setFont(font);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // The label floats over the list, centred.
    auto *overlay = new QVBoxLayout(m_table->viewport());
    overlay->addWidget(m_emptyLabel, 0, Qt::AlignCenter);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(refreshDelayMilliseconds);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] { refresh(); });

    applyTheme();
    for (const QString &name : { qhThemeChanged, qhEditorSettingsChanged }) {
        QHNotificationCenter::defaultCenter().addObserver(
            name, this, QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) {
                applyTheme();
                refresh();
            });
    }
}

QHOutlineViewController::~QHOutlineViewController()
{
    stopObserving();
}

QList<QHOutlineItem> QHOutlineViewController::buildItems(
    const QHParagraphList &paragraphs, const QString &storageText, const std::optional<QUuid> &hoistRoot)
{
    auto inCodeOrTable = [](const Paragraph &paragraph) {
        return paragraph.type.kind == ParagraphType::Case::codeBlockFence || paragraph.inCodeBlock || paragraph.inTable
            || paragraph.type.kind == ParagraphType::Case::tableRow;
    };
    QList<QHOutlineItem> items;
    for (qsizetype index = 0; index < paragraphs.size(); ++index) {
        const Paragraph &paragraph = paragraphs[index];
        if (inCodeOrTable(paragraph))
            continue;
        const bool isRoot = hoistRoot && paragraph.id == *hoistRoot;
        QHOutlineItem item;
        if (const std::optional<qint64> level = paragraph.type.headingLevel()) {
            item.level = int(*level);
            item.text = headingTitle(rawText(paragraph, storageText));
            item.isHeading = true;
        } else if (isRoot) {
            item.level = 1;
            item.text = rowTitle(rawText(paragraph, storageText), QStringLiteral("(hoisted paragraph)"));
        } else if (paragraph.childrenAreFolded) {
            item.level = paragraph.tabLevel + 1;
            item.text = rowTitle(rawText(paragraph, storageText), QStringLiteral("(folded section)"));
        } else {
            continue;
        }
        item.paragraphID = paragraph.id;
        item.paragraphIndex = index;
        item.hasChildren = paragraph.hasChildren;
        item.isFolded = paragraph.childrenAreFolded;
        item.taskCount = paragraph.childTasks;
        item.doneTaskCount = paragraph.childTasksComplete;
        item.isHoistRoot = isRoot;
        items.append(item);
    }
    return items;
}

int QHOutlineViewController::rowForCaret(
    const QList<QHOutlineItem> &items, const QHParagraphList &paragraphs, qsizetype caret)
{
    int candidate = 0;
    for (int row = 0; row < items.size(); ++row) {
        const qsizetype index = items[row].paragraphIndex;
        if (index >= 0 && index < paragraphs.size() && paragraphs[index].range.location <= caret)
            candidate = row;
    }
    return candidate;
}

void QHOutlineViewController::startObserving()
{
    QHEditorViewController *editorVC = editor();
    if (!editorVC || !editorVC->textView())
        return;
    stopObserving();
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    const QPointer<QHEditorViewController> watched(editorVC);
    // Posted after character edits only, so attribute changes never rebuild the list.
    m_textObserver = center.addObserver(QStringLiteral("qhNoteTextDidChange"), this,
        QHNotificationCenter::Delivery::mainThread, [this, watched](const QHNotification &notification) {
            const std::shared_ptr<macOSDocumentModel> model = watched ? watched->documentModel() : nullptr;
            if (model && notification.object && notification.object == model->currentDocument())
                m_refreshTimer->start();
        });
    m_selectionObserver
        = connect(editorVC->textView(), &QHEditorTextView::selectionChanged, this, [this] { followCaret(); });
    m_hoistObserver = center.addObserver(qhHoistChanged, this, QHNotificationCenter::Delivery::mainThread,
        [this](const QHNotification &) { refresh(); });
}

void QHOutlineViewController::stopObserving()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    center.removeObserver(m_textObserver);
    center.removeObserver(m_hoistObserver);
    disconnect(m_selectionObserver);
    m_textObserver = m_hoistObserver = m_selectionObserver = {};
    m_refreshTimer->stop();
}

bool QHOutlineViewController::refreshPending() const
{
    return m_refreshTimer->isActive();
}

void QHOutlineViewController::refresh()
{
    m_refreshTimer->stop();
    QHEditorViewController *editorVC = editor();
    const QHDocumentCore *core = coreOf(editorVC);
    QHEditorTextView *textView = editorVC ? editorVC->textView() : nullptr;
    if (core && textView && textView->textStorage()) {
        m_items = buildItems(core->paragraphs(), textView->string(), core->hoistedRootID());
    } else {
        m_items.clear();
    }
    m_table->clear();
    for (int row = 0; row < m_items.size(); ++row) {
        auto *item = new QListWidgetItem(m_table);
        item->setSizeHint(QSize(0, 24));
        m_table->setItemWidget(item, makeCell(row));
    }
    m_emptyLabel->setVisible(m_items.isEmpty());
    followCaret();
}

void QHOutlineViewController::followCaret()
{
    QHEditorViewController *editorVC = editor();
    const QHDocumentCore *core = coreOf(editorVC);
    if (!core || !editorVC->textView() || m_items.isEmpty())
        return;
    const int row = rowForCaret(m_items, core->paragraphs(), editorVC->textView()->selectedRange().location);
    if (m_table->currentRow() != row || !m_table->item(row)->isSelected()) {
        m_table->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        m_table->scrollToItem(m_table->item(row));
    }
}

void QHOutlineViewController::rowClicked(int row)
{
    if (row < 0 || row >= m_items.size() || !editor())
        return;
    editor()->revealParagraph(m_items[row].paragraphID);
}

void QHOutlineViewController::foldToggled(int row, bool completely)
{
    QHEditorViewController *editorVC = editor();
    if (!editorVC || editorVC->isShowingArchivedNote() || editorVC->isShowingTrashedNote())
        return;
    if (row < 0 || row >= m_items.size() || !editorVC->textView())
        return;
    editorVC->textView()->toggleFold(m_items[row].paragraphID, completely);
    QTimer::singleShot(0, this, [self = QPointer<QHOutlineViewController>(this)] {
        if (self)
            self->refresh();
    });
}

QWidget *QHOutlineViewController::makeCell(int row) const
{
    const QHOutlineItem &item = m_items[row];
    const QHTheme &theme = QHTheme::shared();
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(16 * std::max(0, item.level - 1), 0, 8, 0);
    layout->setSpacing(2);

    auto *button = new QToolButton(cell);
    button->setObjectName(QStringLiteral("QHOutlineFoldButton"));
    button->setAutoRaise(true);
    button->setFixedWidth(16);
    const QString symbol = item.isHoistRoot ? QStringLiteral("arrow.up.left")
        : item.isFolded                     ? QStringLiteral("chevron.right")
                                            : QStringLiteral("chevron.down");
    const QString description = item.isHoistRoot ? QStringLiteral("Hoisted")
        : item.isFolded                          ? QStringLiteral("Expand")
                                                 : QStringLiteral("Collapse");
    const QPixmap image = QHSymbolImage::templateImage(symbol, 12, devicePixelRatioF());
    if (image.isNull())
        button->setText(item.isHoistRoot ? QStringLiteral("\u2196")
                : item.isFolded          ? QStringLiteral("\u203A")
                                         : QStringLiteral("\u2304"));
    else
        button->setIcon(QIcon(QHSymbolImage::tinted(image, item.isHoistRoot ? theme.accentText() : theme.lightText())));
    button->setAccessibleName(description);
    button->setToolTip(description);
    button->setEnabled(!item.isHoistRoot);
    button->setVisible(item.isHoistRoot || item.hasChildren);
    connect(button, &QToolButton::clicked, this, [self = const_cast<QHOutlineViewController *>(this), row] {
        self->foldToggled(row, QApplication::keyboardModifiers().testFlag(Qt::AltModifier));
    });
    // A hidden button keeps its place, so titles of one level line up.
    QSizePolicy keepPlace = button->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    button->setSizePolicy(keepPlace);
    layout->addWidget(button);

    auto *title = new TitleLabel(cell);
    title->setObjectName(QStringLiteral("QHOutlineTitle"));
    QFont font = title->font();
    if (item.isHeading) {
        font.setPointSizeF(item.level == 1 ? 13 : 12);
        font.setWeight(item.level <= 2 ? QFont::DemiBold : QFont::Normal);
        setTextColor(title, theme.headingColor(item.level));
    } else {
        font.setPointSizeF(11);
        font.setItalic(true);
        setTextColor(title, theme.lightText());
    }
    title->setFont(font);
    title->setText(item.text);
    layout->addWidget(title, 1);

    auto *tasks = new QLabel(cell);
    tasks->setObjectName(QStringLiteral("QHOutlineTaskCount"));
    QFont digits = tasks->font();
    digits.setPointSizeF(10);
    tasks->setFont(digits);
    tasks->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tasks->setMinimumWidth(30);
    setTextColor(tasks, theme.lightText());
    if (item.taskCount > 0)
        tasks->setText(QString::number(item.doneTaskCount) + QLatin1Char('/') + QString::number(item.taskCount));
    layout->addWidget(tasks);
    return cell;
}

void QHOutlineViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setBackgroundColor(this);
    setTextColor(m_emptyLabel, theme.lightText());
}
