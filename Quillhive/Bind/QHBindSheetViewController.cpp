/*
 * Drives the Bind sheet from filling its popups to writing the finished file. The constructor
 * builds the controls with the source popups disabled, reads tags and book notes off the main
 * thread, and populatePopups then opens the sheet for use. A click turns the controls into a
 * source and a spec, which runBind, assemble and finishRun carry through gathering, diagrams,
 * binding and writing, each stage starting from the callback of the one before. m_busy spans all
 * these callbacks and keeps the button from starting a second run. Format writers have to be
 * registered before a sheet is built, since buildView disables items without one.
 */
#include "QHBindSheetViewController.h"

#include "QHCore/Bind/QHBindCSSGenerator.h"
#include "QHCore/Bind/QHBindEngine.h"
#include "QHCore/Rendering/QHBindMermaidRenderer.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHError.h"
#include "QHPlatform/QHFileManager.h"
#include "QHPlatform/QHOffMain.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/Documents/QHAttachmentManager.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Names the stored preference; under a different key, authors remembered so far would no longer be
// found.
const QString authorKey = QStringLiteral("QHBindAuthor");

// The map is created on first use, so registration works even from another file's static
// initialisation.
QMap<QHBindSheetViewController::BindFormat, QHBindSheetViewController::FormatWriter> &formatWriters()
{
    static QMap<QHBindSheetViewController::BindFormat, QHBindSheetViewController::FormatWriter> writers;
    return writers;
}

QString nameFilter(QHBindSheetViewController::BindFormat format)
{
    using F = QHBindSheetViewController::BindFormat;
    // There is no default branch, so a compiler can warn when a new format is not handled; html
    // breaks out to the final return, which also covers values outside the enum.
    switch (format) {
    case F::pdf:
        return QStringLiteral("PDF document (*.pdf)");
    case F::docx:
        return QStringLiteral("Word document (*.docx)");
    case F::epub:
        return QStringLiteral("EPUB book (*.epub)");
    case F::html:
        break;
    }
    return QStringLiteral("HTML document (*.html)");
}

QLabel *rowLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    // The muted colour is taken from the palette in force when the label is made, not fixed as a
    // number.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    return label;
}

// QComboBox makes the first item added to an empty box current, so item 0 of each list passed here
// is also its default, such as Letter for the page size.
QComboBox *popup(const QStringList &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->addItems(items);
    return box;
}

struct Gathered {
    QList<QHBindNoteInput> notes;
};

} // namespace

QString QHBindSheetViewController::fileExtension(BindFormat format)
{
    switch (format) {
    case BindFormat::pdf:
        return QStringLiteral("pdf");
    case BindFormat::docx:
        return QStringLiteral("docx");
    case BindFormat::epub:
        return QStringLiteral("epub");
    case BindFormat::html:
        break;
    }
    return QStringLiteral("html");
}

// One instance serves the whole process and is returned by reference so the application can fill
// it in. A callback left empty has a fallback: bindClicked opens Qt's file dialog, and finishRun
// uses QHFileManager.
QHBindSheetViewController::Services &QHBindSheetViewController::services()
{
    static Services instance;
    return instance;
}

// An empty writer removes the entry instead of being stored, so that contains() in buildView keeps
// meaning "can be written". Registering a format twice replaces the earlier writer.
void QHBindSheetViewController::setFormatWriter(BindFormat format, FormatWriter writer)
{
    if (writer)
        formatWriters().insert(format, std::move(writer));
    else
        formatWriters().remove(format);
}

// An unregistered format gives an empty function. Test the result before calling it, because
// calling an empty std::function throws.
QHBindSheetViewController::FormatWriter QHBindSheetViewController::formatWriter(BindFormat format)
{
    return formatWriters().value(format);
}

QString QHBindSheetViewController::boundHTML(const QList<QHBindNoteInput> &notes, const QHBindSpec &spec,
    const QString &sourceName, const QString &author, const QDateTime &date,
    const QHBindEngine::MermaidRenders &renders)
{
    // Nothing is taken from highlightAll's return, so its work can reach the engine only through
    // the shared highlighter. It therefore has to finish before bind starts.
    if (spec.filters.syntaxHighlightCode)
        QHBindSyntaxHighlighter::shared().highlightAll(QHBindSyntaxHighlighter::codeBlocks(notes, spec.filters));
    return QHBindEngine::bind(notes, spec, sourceName, author, date, QLocale(), renders);
}

QHBindSheetViewController::QHBindSheetViewController(const std::optional<QString> &tag, QWidget *parent)
    : QWidget(parent)
    , initialTag(tag)
{
    buildView();
    // Writes to authorField, so it has to follow buildView, which creates that field.
    loadRememberedAuthor();
    // The tags and book notes come from the whole index: read off the main thread.
    qhOffMain(
        this,
        [store = QHModelContainer::shared().container()] {
            return std::pair { QHBindGather::fetchLeafTags(store), QHBindGather::fetchBookNotes(store) };
        },
        [this](const std::pair<QStringList, QList<QHBindGather::BookNote>> &result) {
            populatePopups(result.first, result.second);
        });
}

QHBindSheetViewController::~QHBindSheetViewController() = default;

// Runs once, from the constructor. The order of the popup items is a contract: currentSpec and
// currentFormat read positions, not texts, so moving an item here means moving its entry in the
// matching table or enum too.
void QHBindSheetViewController::buildView()
{
    resize(440, 460);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Bind Manuscript"), this);
    QFont titleFont = title->font();
    titleFont.setPointSize(14);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    stack->addWidget(title);

    // The labels share the width of the widest, so no label is cut whatever the font; the
    // controls take the rest of the row.
    QList<QLabel *> labels;
    // Holds labels by reference, so it must not be kept beyond buildView. Each call adds its label
    // to the list that is measured once all rows exist.
    const auto labeledRow = [this, stack, &labels](const QString &label, QWidget *control) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        labels.append(rowLabel(label, this));
        row->addWidget(labels.last());
        row->addWidget(control, 1);
        stack->addLayout(row);
    };

    tagPopup = popup({ sourcePlaceholder }, this);
    bookPopup = popup({ sourcePlaceholder }, this);
    // Styles and themes are listed in the order of their source lists, because currentSpec uses
    // the popup position as an index into the same lists.
    QStringList styleNames;
    for (const QHBindSpec &style : availableStyles)
        styleNames << style.name;
    stylePopup = popup(styleNames, this);
    QStringList themeNames;
    for (const QHBindThemes::Descriptor &theme : QHBindThemes::all())
        themeNames << theme.displayName;
    themePopup = popup(themeNames, this);
    chapterStylePopup
        = popup({ QStringLiteral("Number + Title (e.g. Chapter 1 / The Storm)"),
                    QStringLiteral("Number only (e.g. Chapter 1)"), QStringLiteral("Title only (e.g. The Storm)") },
            this);
    pageSizePopup
        = popup({ QStringLiteral("Letter (8.5\u00D711)"), QStringLiteral("A4"),
                    QStringLiteral("Trade Paperback (6\u00D79)"), QStringLiteral("Mass Market (4.25\u00D77)") },
            this);
    marginPopup = popup({ QStringLiteral("Standard (1\")"), QStringLiteral("Narrow (\u00BD\")"),
                            QStringLiteral("Wide (1\u00BD\")"), QStringLiteral("Tight (\u00BC\")") },
        this);
    orientationPopup = popup({ QStringLiteral("Portrait"), QStringLiteral("Landscape") }, this);
    authorField = new QLineEdit(this);
    authorField->setPlaceholderText(QStringLiteral("Author name"));
    QFont authorFont = authorField->font();
    authorFont.setPointSize(13);
    authorField->setFont(authorFont);
    QStringList headerFooterTitles, paragraphTitles, footnoteTitles;
    // These titles follow allCases, and pick in currentSpec indexes the same lists, so an enum
    // case added there is both shown and understood without an edit here.
    for (QHBindHeaderFooterStyle style : QHBindOptions::allCases<QHBindHeaderFooterStyle>())
        headerFooterTitles << QHBindOptions::displayName(style);
    for (QHBindParagraphStyle style : QHBindOptions::allCases<QHBindParagraphStyle>())
        paragraphTitles << QHBindOptions::displayName(style);
    for (QHBindFootnotePlacement placement : QHBindOptions::allCases<QHBindFootnotePlacement>())
        footnoteTitles << QHBindOptions::displayName(placement);
    headerFooterPopup = popup(headerFooterTitles, this);
    paragraphStylePopup = popup(paragraphTitles, this);
    footnotePlacementPopup = popup(footnoteTitles, this);
    // The items stand in the order of BindFormat, whose values are converted to and from item
    // indexes.
    formatPopup = popup({ QStringLiteral("PDF (print-ready, with diagrams + contents)"),
                            QStringLiteral("DOCX (manuscript for agents / editors)"),
                            QStringLiteral("EPUB (ebook stores)"), QStringLiteral("HTML") },
        this);
    // A format whose writer is not part of this build is shown but cannot be chosen.
    auto *formats = qobject_cast<QStandardItemModel *>(formatPopup->model());
    // HTML is left out because assemble writes it without a registered writer, so at least one
    // item stays enabled.
    for (BindFormat format : { BindFormat::pdf, BindFormat::docx, BindFormat::epub }) {
        if (!formatWriters().contains(format))
            formats->item(int(format))->setEnabled(false);
    }
    // Disabling an item does not move the selection away from it, so the first enabled item is
    // chosen here. With only an EPUB writer registered, items 0 and 1 are passed over and item 2
    // becomes current.
    for (int i = 0; i < formatPopup->count(); ++i) {
        if (formats->item(i)->isEnabled()) {
            formatPopup->setCurrentIndex(i);
            break;
        }
    }

    labeledRow(QStringLiteral("Tag"), tagPopup);
    labeledRow(QStringLiteral("Book"), bookPopup);
    labeledRow(QStringLiteral("Style"), stylePopup);
    labeledRow(QStringLiteral("Theme"), themePopup);
    labeledRow(QStringLiteral("Chapter heading"), chapterStylePopup);
    labeledRow(QStringLiteral("Page size"), pageSizePopup);
    labeledRow(QStringLiteral("Margins"), marginPopup);
    labeledRow(QStringLiteral("Orientation"), orientationPopup);
    labeledRow(QStringLiteral("Author"), authorField);
    labeledRow(QStringLiteral("Header / footer"), headerFooterPopup);
    labeledRow(QStringLiteral("Line break style"), paragraphStylePopup);
    labeledRow(QStringLiteral("Footnotes (DOCX)"), footnotePlacementPopup);
    labeledRow(QStringLiteral("Output format"), formatPopup);

    // Has to come after the last labeledRow call, since a label added later would be neither
    // measured nor widened. Hints of 80, 110 and 95 give all three labels a width of 110.
    int labelWidth = 0;
    for (const QLabel *label : labels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QLabel *label : labels)
        label->setFixedWidth(labelWidth);

    tocCheckbox = new QCheckBox(QStringLiteral("Include a contents page (PDF / EPUB)"), this);
    tocCheckbox->setChecked(true);
    keepTasksCheckbox = new QCheckBox(QStringLiteral("Keep checklists (task lines)"), this);
    keepTasksCheckbox->setChecked(true);
    stack->addWidget(tocCheckbox);
    stack->addWidget(keepTasksCheckbox);
    stack->addStretch();

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    progressIndicator = new QProgressBar(this);
    // Equal limits of 0 turn the bar into a busy indicator without a percentage, which suits a run
    // whose length is not known.
    progressIndicator->setRange(0, 0);
    progressIndicator->setTextVisible(false);
    progressIndicator->setFixedSize(16, 16);
    progressIndicator->hide();
    statusLabel = new QLabel(this);
    QFont statusFont = statusLabel->font();
    statusFont.setPointSize(11);
    statusLabel->setFont(statusFont);
    statusRow->addWidget(progressIndicator);
    statusRow->addWidget(statusLabel, 1);
    stack->addLayout(statusRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    bindButton = new QPushButton(QStringLiteral("Bind\u2026"), this);
    bindButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    buttons->addWidget(bindButton);
    stack->addLayout(buttons);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // The shortcut calls the method directly, past the disabled button, so it checks the state
    // itself. Without this, Escape would close the sheet in the middle of a run.
    connect(escape, &QShortcut::activated, this, [this] {
        if (cancelButton->isEnabled())
            cancelClicked();
    });
    // The same check for Return: nothing happens while no source is chosen or a run is going on.
    connect(enter, &QShortcut::activated, this, [this] {
        if (bindButton->isEnabled())
            bindClicked();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QHBindSheetViewController::cancelClicked);
    connect(bindButton, &QPushButton::clicked, this, &QHBindSheetViewController::bindClicked);
    // activated is sent only when the user picks an item, not by setCurrentIndex. The two handlers
    // can therefore reset each other's popup without calling each other back.
    connect(tagPopup, &QComboBox::activated, this, &QHBindSheetViewController::tagPopupChanged);
    connect(bookPopup, &QComboBox::activated, this, &QHBindSheetViewController::bookPopupChanged);

    // Until the index has answered there is nothing to choose.
    tagPopup->setEnabled(false);
    bookPopup->setEnabled(false);
    bindButton->setEnabled(false);
}

// Takes the answer of the index. Both lists are kept in popup order, because the selection is
// later looked up by position, and both popups are refilled with the placeholder as item 0.
void QHBindSheetViewController::populatePopups(const QStringList &tags, const QList<QHBindGather::BookNote> &books)
{
    allLeafTags = tags;
    allBookNotes = books;
    tagPopup->clear();
    tagPopup->addItem(sourcePlaceholder);
    tagPopup->addItems(allLeafTags);
    if (initialTag) {
        // The added 1 skips the placeholder: a tag at position 2 of the list is item 3 of the
        // popup. An initial tag the index does not know leaves the placeholder selected.
        const qsizetype at = allLeafTags.indexOf(*initialTag);
        if (at >= 0)
            tagPopup->setCurrentIndex(int(at) + 1);
    }
    bookPopup->clear();
    bookPopup->addItem(sourcePlaceholder);
    // Only the shown text is replaced; the book in allBookNotes keeps its empty title, and
    // bindClicked then proposes its own name for the file.
    for (const QHBindGather::BookNote &book : allBookNotes)
        bookPopup->addItem(book.title.isEmpty() ? QStringLiteral("(untitled)") : book.title);
    const bool anything = !allLeafTags.isEmpty() || !allBookNotes.isEmpty();
    tagPopup->setEnabled(anything);
    bookPopup->setEnabled(anything);
    // Set before updateBindButton, which reads it. The signal goes out last, so listeners find the
    // popups and the button in their final state.
    m_loaded = true;
    updateBindButton();
    emit loaded();
}

void QHBindSheetViewController::loadRememberedAuthor()
{
    // With no stored author the field is simply empty.
    authorField->setText(QHUserDefaults::standard().stringForKey(authorKey).value_or(QString()));
}

// Picking a real tag sets the book popup back to its placeholder, so the user can have only one
// source at a time. Picking the placeholder leaves the other popup alone.
void QHBindSheetViewController::tagPopupChanged(int index)
{
    if (index > 0)
        bookPopup->setCurrentIndex(0);
    updateBindButton();
}

// The counterpart of tagPopupChanged, with the popups exchanged.
void QHBindSheetViewController::bookPopupChanged(int index)
{
    if (index > 0)
        tagPopup->setCurrentIndex(0);
    updateBindButton();
}

// The one rule for when a run may start. Call it after a change to m_busy, m_loaded or the
// selection of either source popup, since programmatic selections do not trigger it.
void QHBindSheetViewController::updateBindButton()
{
    bindButton->setEnabled(!m_busy && m_loaded && (selectedTag() || selectedBookNote()));
}

// Item 0 is the placeholder, so item i stands for tag i - 1: with three tags, items 1 to 3 give
// tags 0 to 2. The placeholder and an index of -1 both give none.
std::optional<QString> QHBindSheetViewController::selectedTag() const
{
    const int i = tagPopup->currentIndex();
    if (i > 0 && i <= allLeafTags.size())
        return allLeafTags[i - 1];
    return std::nullopt;
}

// Uses the same shift by one as selectedTag, here into allBookNotes.
std::optional<QHBindGather::BookNote> QHBindSheetViewController::selectedBookNote() const
{
    const int i = bookPopup->currentIndex();
    if (i > 0 && i <= allBookNotes.size())
        return allBookNotes[i - 1];
    return std::nullopt;
}

QHBindSheetViewController::BindFormat QHBindSheetViewController::currentFormat() const
{
    // The clamp keeps the cast inside the enum; an index of -1, meaning no current item, becomes 0
    // and so pdf.
    return static_cast<BindFormat>(std::clamp(formatPopup->currentIndex(), 0, 3));
}

QString QHBindSheetViewController::statusText() const
{
    return statusLabel->text();
}

// Starts from a copy of the chosen style and overwrites just the settings the sheet has controls
// for, so the style's other values survive. Where a popup index is checked against its list, an
// index outside it leaves the style's own value in place.
QHBindSpec QHBindSheetViewController::currentSpec() const
{
    QHBindSpec spec = availableStyles.value(std::max(stylePopup->currentIndex(), 0));
    // Popup order, each with width and height in inches for an upright page.
    static const std::tuple<QHBindPageSize, double, double> sizes[] { { QHBindPageSize::letter, 8.5, 11 },
        { QHBindPageSize::a4, 8.27, 11.69 }, { QHBindPageSize::tradePaperback6x9, 6, 9 },
        { QHBindPageSize::massMarket425x7, 4.25, 7 } };
    if (const int i = pageSizePopup->currentIndex(); i >= 0 && i < 4)
        std::tie(spec.page.size, spec.page.widthIn, spec.page.heightIn) = sizes[i];
    const QHBindMargins margins[] { QHBindMargins::standard(), QHBindMargins::narrow(), QHBindMargins::wide(),
        QHBindMargins::tight() };
    if (const int i = marginPopup->currentIndex(); i >= 0 && i < 4)
        spec.page.marginIn = margins[i];
    // Has to follow the page size above, because landscape is made by swapping the upright
    // measures: A4 goes from 8.27 by 11.69 to 11.69 by 8.27.
    if (orientationPopup->currentIndex() == 1) {
        spec.page.orientation = QHBindOrientation::landscape;
        std::swap(spec.page.widthIn, spec.page.heightIn);
    } else {
        spec.page.orientation = QHBindOrientation::portrait;
    }
    // Popup order again. The {n} and {title} marks go into the spec as they stand; nothing is
    // filled in here.
    const QString prefixes[] { QStringLiteral("Chapter {n}\n{title}"), QStringLiteral("Chapter {n}"),
        QStringLiteral("{title}") };
    if (const int i = chapterStylePopup->currentIndex(); i >= 0 && i < 3)
        spec.headings.h1.prefix = prefixes[i];
    // Generic because each field has its own enum type. The field is passed by reference and stays
    // untouched when the index lies outside the cases.
    const auto pick = [](auto &field, QComboBox *box, const auto &cases) {
        if (const int i = box->currentIndex(); i >= 0 && i < cases.size())
            field = cases[i];
    };
    pick(spec.headerFooter.style, headerFooterPopup, QHBindOptions::allCases<QHBindHeaderFooterStyle>());
    pick(spec.filters.paragraphStyle, paragraphStylePopup, QHBindOptions::allCases<QHBindParagraphStyle>());
    pick(spec.filters.footnotePlacement, footnotePlacementPopup, QHBindOptions::allCases<QHBindFootnotePlacement>());
    spec.frontMatter.tableOfContents.include = tocCheckbox->isChecked();
    // The box asks what to keep while the field says what to strip, so ticked maps to keep and
    // unticked to lines.
    spec.filters.stripTasks = keepTasksCheckbox->isChecked() ? QHBindStripTasks::keep : QHBindStripTasks::lines;
    if (const int i = themePopup->currentIndex(); i >= 0 && i < QHBindThemes::all().size())
        spec.theme = QHBindThemes::all()[i].id;
    return spec;
}

void QHBindSheetViewController::cancelClicked()
{
    dismiss();
}

// Serves both Cancel and a finished run. A surrounding dialog is accepted in either case, so its
// result does not tell them apart; runFinished is sent only for a run.
void QHBindSheetViewController::dismiss()
{
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->accept();
    else
        window()->close();
}

// Reads the source, spec, author and format before asking for a path, so the run uses the values
// that were set at the moment of the click.
void QHBindSheetViewController::bindClicked()
{
    // Needed besides the disabled button, because this method is public and can be called
    // directly.
    if (m_busy)
        return;
    BindSource source;
    QString baseName;
    // The tag is tried first and wins if code has selected an item in both popups, which the
    // change handlers prevent for the user.
    if (const std::optional<QString> tag = selectedTag()) {
        source = TagSource { *tag };
        // A slash would be taken as a folder separator in the proposed name, so a tag
        // "fiction/drafts" becomes "fiction - drafts". The change is made on a copy, and the
        // source keeps the real tag.
        baseName = QString(*tag).replace(u'/', QStringLiteral(" - "));
    } else if (const std::optional<QHBindGather::BookNote> book = selectedBookNote()) {
        source = BookSource { book->id, book->title };
        baseName = book->title.isEmpty() ? QStringLiteral("Book") : book->title;
    } else {
        return;
    }
    const QHBindSpec spec = currentSpec();
    const QString author = authorField->text();
    const BindFormat format = currentFormat();
    // Remembered before asking, so a cancelled save keeps it too.
    QHUserDefaults::standard().setString(authorKey, author);
    const QString title = QStringLiteral("Save Bound Manuscript");
    const QString name = baseName + u'.' + fileExtension(format);
    std::optional<QString> path;
    if (services().askForPath) {
        path = services().askForPath(title, name, nameFilter(format));
    } else {
        // The dialog returns an empty string when cancelled, which leaves path without a value.
        const QString chosen = QFileDialog::getSaveFileName(this, title, name, nameFilter(format));
        if (!chosen.isEmpty())
            path = chosen;
    }
    // A callback may report a cancelled choice as no path or as an empty one; both end here
    // without a run.
    if (path && !path->isEmpty())
        runBind(*path, source, spec, author, format);
}

// Reads the notes, then renders their diagrams, then calls assemble. It does not test m_busy, so a
// direct caller has to make sure that no run is going on. The callbacks capture copies, since the
// references passed in need not last as long as the work.
void QHBindSheetViewController::runBind(
    const QString &path, const BindSource &source, const QHBindSpec &spec, const QString &author, BindFormat format)
{
    setBusy(true, QStringLiteral("Reading notes\u2026"));
    // Exactly one of these pointers is set, so book can be read wherever tag is null. They point
    // into the caller's variant and must not be captured by the work below.
    const auto *tag = std::get_if<TagSource>(&source);
    const auto *book = std::get_if<BookSource>(&source);
    const QString sourceName = tag ? tag->path : book->title;
    const QString emptyMessage = tag ? QStringLiteral("No notes found in tag '") + tag->path + QStringLiteral("'.")
                                     : QStringLiteral("Couldn't read book note '") + book->title + QStringLiteral("'.");
    qhOffMain(
        this,
        [store = QHModelContainer::shared().container(), source] {
            // Unpacks the captured copy of the source again instead of using the outer pointers.
            if (const auto *tag = std::get_if<TagSource>(&source))
                return QHBindGather::gatherTagNotes(store, tag->path);
            return QHBindGather::gatherBookNote(store, std::get<BookSource>(source).id);
        },
        [this, path, spec, author, format, sourceName, emptyMessage](const QList<QHBindNoteInput> &notes) {
            // No notes counts as a failure: the run ends before anything is written, and finishRun
            // shows the prepared message and clears the busy state.
            if (notes.isEmpty()) {
                finishRun(emptyMessage, path);
                return;
            }
            setBusy(true, QStringLiteral("Rendering diagrams\u2026"));
            // The web engine draws the diagrams and colours the code; the calls wait for it off
            // the main thread. Without one, diagrams stay as code and code stays plain.
            qhOffMain(
                this,
                [notes, spec] {
                    QStringList sources;
                    // With diagrams switched off the list stays empty; renderAll is still called,
                    // so both cases continue through the same callback.
                    if (spec.filters.renderMermaid) {
                        for (const QHBindNoteInput &note : notes)
                            sources += QHBindGather::mermaidSources(note.body);
                    }
                    return QHBindMermaidRenderer::renderAll(sources, QHBindMermaidRenderer::defaultScale);
                },
                [this, notes, path, spec, author, format, sourceName](const QHBindEngine::MermaidRenders &renders) {
                    assemble(notes, path, spec, author, format, sourceName, renders);
                });
        });
}

void QHBindSheetViewController::assemble(const QList<QHBindNoteInput> &notes, const QString &path,
    const QHBindSpec &spec, const QString &author, BindFormat format, const QString &sourceName,
    const QHBindEngine::MermaidRenders &renders)
{
    setBusy(true, QStringLiteral("Assembling manuscript\u2026"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qhOffMain(
        this,
        [notes, spec, sourceName, author, now, renders] {
            // boundHTML is static, so the work needs no access to the sheet. The HTML is bound
            // whatever the format, as each job carries it next to the notes.
            return boundHTML(notes, spec, sourceName, author, now, renders);
        },
        [this, notes, path, spec, author, format, sourceName, renders](const QString &html) {
            const QString status = format == BindFormat::pdf ? QStringLiteral("Rendering PDF\u2026")
                : format == BindFormat::docx                 ? QStringLiteral("Packaging DOCX\u2026")
                : format == BindFormat::epub                 ? QStringLiteral("Packaging EPUB\u2026")
                                                             : QStringLiteral("Writing HTML\u2026");
            setBusy(true, status);
            // Copied out of the shared map here, so the work below does not touch the map from
            // another thread.
            const FormatWriter writer = formatWriters().value(format);
            // Filled by position, so the values have to follow the field order of Job. The
            // collection folder and the image setting are read at this point and stay fixed for
            // the writer.
            const Job job { notes, spec, sourceName, author, html, path,
                QHAttachmentManager::shared().collectionDirectory(), QHEditorSettings::shared().showExternalImages(),
                renders };
            qhOffMain(
                this,
                [job, writer, format]() -> std::optional<QString> {
                    // Turns a thrown error into text for finishRun, where no value means success.
                    // QHError is caught first so that its own description is used even if it also
                    // derives from std::exception.
                    try {
                        // HTML is already complete and is saved as UTF-8 without a writer. The
                        // last branch is reached when runBind is called with an unregistered
                        // format or its writer was removed after the sheet was built.
                        if (format == BindFormat::html)
                            QHFileWrite::atomically(job.html.toUtf8(), job.path);
                        else if (writer)
                            writer(job);
                        else
                            return QStringLiteral("This format cannot be written here.");
                    } catch (const QHError &error) {
                        return error.errorDescription();
                    } catch (const std::exception &error) {
                        return QString::fromUtf8(error.what());
                    }
                    return std::nullopt;
                },
                [this, path](const std::optional<QString> &failure) { finishRun(failure, path); });
        });
}

// The common end of a run, for an empty source as well as for a failed or successful write.
void QHBindSheetViewController::finishRun(const std::optional<QString> &failure, const QString &path)
{
    if (failure) {
        // Shown before the busy state is cleared, so Bind and Cancel stay disabled until showError
        // returns.
        showError(*failure);
        setBusy(false, QString());
        emit runFinished(false);
        return;
    }
    if (services().reveal)
        services().reveal(path);
    else
        QHFileManager::showItems({ path });
    setBusy(false, QString());
    emit runFinished(true);
    // Comes last because closing a window can delete it, and nothing may touch the sheet after
    // that.
    dismiss();
}

// Called again at each stage to change the status text. Cancel is disabled throughout, so a
// started run cannot be stopped from the sheet; the option controls stay usable because the run
// works on copies.
void QHBindSheetViewController::setBusy(bool busy, const QString &status)
{
    m_busy = busy;
    cancelButton->setEnabled(!busy);
    progressIndicator->setVisible(busy);
    statusLabel->setText(status);
    // Reads m_busy, so it has to follow the assignment above.
    updateBindButton();
}

void QHBindSheetViewController::showError(const QString &message)
{
    // The heading is the same for every failure; the message alone says whether notes were lacking
    // or the write went wrong.
    QHAlert alert;
    alert.messageText = QStringLiteral("Bind failed");
    alert.informativeText = message;
    alert.style = QHAlert::Style::warning;
    alert.buttons = { QStringLiteral("OK") };
    alert.runModal();
}
