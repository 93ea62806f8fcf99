/*
 * Shows statistics of the open note: its whole text, the text as displayed, the selection and its
 * dates. A refresh reads both texts from the editor, fills in paragraphs and lines at once, and
 * sends the slower counting through qhOffMain, whose result fills the other rows. Text and fold
 * notifications go through a restarting timer to refresh(), while selection changes update their
 * own section directly. Two generation numbers, one for the note and one for the selection, let a
 * late result be recognised and dropped, so whatever makes shown counts obsolete must raise the
 * matching number.
 */
#include "QHWordsViewController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHNotificationCenter.h"
#include "QHPlatform/QHOffMain.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Inspector/QHInspectorViewController.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Null at any step, from no editor to a model without a core, comes out as null, so callers have
// one case to test.
QHDocumentCore *coreOf(const QHEditorViewController *editor)
{
    const std::shared_ptr<macOSDocumentModel> model = editor ? editor->documentModel() : nullptr;
    return model ? model->core() : nullptr;
}

QFrame *separator()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// ---- A row ----

QHStatRow::QHStatRow(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    QFont titleFont = m_label->font();
    titleFont.setPointSizeF(12);
    m_label->setFont(titleFont);
    m_label->setMinimumWidth(0);
    // The name gives up its width first: with an ignored size hint and no minimum it shrinks in a
    // narrow inspector, while the fixed policy of the value keeps the number at its full width.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_value = new QLabel(QHWordsViewController::placeholder, this);
    m_value->setTextFormat(Qt::PlainText);
    QFont valueFont = m_value->font();
    valueFont.setPointSizeF(12);
    valueFont.setWeight(QFont::Medium);
    valueFont.setStyleHint(QFont::Monospace);
    m_value->setFont(valueFont);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_value, 0);
    setFixedHeight(20);
}

QString QHStatRow::value() const
{
    return m_value->text();
}

void QHStatRow::setValue(const QString &value)
{
    m_value->setText(value);
}

// ---- The tab ----

QHWordsViewController::QHWordsViewController(QWidget *parent)
    : QHInspectorTabController(parent)
{
    setObjectName(QStringLiteral("QHWordsViewController"));
    setAutoFillBackground(true);
    // The rows are made without a parent; the layout in makeSection gives them one. All of them
    // must exist before applyTheme() below, which walks allRows() and uses each pointer.
    entireWordsRow = new QHStatRow(QStringLiteral("Words"));
    entireCharsRow = new QHStatRow(QStringLiteral("Characters"));
    entireNoSpaceRow = new QHStatRow(QStringLiteral("Without Spaces"));
    entireParagraphsRow = new QHStatRow(QStringLiteral("Paragraphs"));
    entireSentencesRow = new QHStatRow(QStringLiteral("Sentences"));
    entireLinesRow = new QHStatRow(QStringLiteral("Lines"));
    entireReadingTimeRow = new QHStatRow(QStringLiteral("Reading Time"));
    displayedWordsRow = new QHStatRow(QStringLiteral("Words"));
    displayedCharsRow = new QHStatRow(QStringLiteral("Characters"));
    selectionWordsRow = new QHStatRow(QStringLiteral("Words"));
    selectionCharsRow = new QHStatRow(QStringLiteral("Characters"));
    createdRow = new QHStatRow(QStringLiteral("Created"));
    lastSavedRow = new QHStatRow(QStringLiteral("Last Saved"));

    m_scrollView = new QScrollArea(this);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the width of the viewport, which is needed because the horizontal scroll
    // bar is off and anything wider would be out of reach.
    m_scrollView->setWidgetResizable(true);
    m_scrollView->viewport()->setAutoFillBackground(false);
    auto *document = new QWidget;
    document->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(document);
    stack->setContentsMargins(16, 12, 16, 12);
    stack->setSpacing(4);
    stack->addWidget(makeSection(makeHeader(QStringLiteral("Entire Note")),
        { entireWordsRow, entireCharsRow, entireNoSpaceRow, entireParagraphsRow, entireSentencesRow, entireLinesRow,
            entireReadingTimeRow }));
    stack->addWidget(separator());
    stack->addWidget(makeSection(makeHeader(QStringLiteral("As Displayed")), { displayedWordsRow, displayedCharsRow }));
    stack->addWidget(separator());
    m_selectionSection
        = makeSection(makeHeader(QStringLiteral("Selection")), { selectionWordsRow, selectionCharsRow });
    m_selectionSection->setObjectName(QStringLiteral("QHWordsSelectionSection"));
    // Stays hidden until updateSelection() finds a selection that is not empty.
    m_selectionSection->hide();
    stack->addWidget(m_selectionSection);
    stack->addWidget(separator());
    stack->addWidget(makeSection(makeHeader(QStringLiteral("Dates")), { createdRow, lastSavedRow }));
    stack->addStretch(1);
    m_scrollView->setWidget(document);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollView);

    m_textChangeTimer = new QTimer(this);
    m_textChangeTimer->setSingleShot(true);
    m_textChangeTimer->setInterval(refreshDelayMilliseconds);
    connect(m_textChangeTimer, &QTimer::timeout, this, [this] { refresh(); });

    // Has to come after the sections are built, since it colours the headers that makeHeader()
    // collected and the rows.
    applyTheme();
    QHNotificationCenter::defaultCenter().addObserver(qhThemeChanged, this,
        QHNotificationCenter::Delivery::mainThread, [this](const QHNotification &) { applyTheme(); });
}

QHWordsViewController::~QHWordsViewController()
{
    // The timer that stopObserving() stops is a child of this widget, and children are deleted
    // after this body has run, so the pointer is still good here.
    stopObserving();
}

void QHWordsViewController::registerWithInspector()
{
    QHInspectorViewController::registerTab(QHInspectorTab::words, [] { return new QHWordsViewController; });
}

QLabel *QHWordsViewController::makeHeader(const QString &title)
{
    auto *header = new QLabel(title);
    header->setTextFormat(Qt::PlainText);
    QFont font = header->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    header->setFont(font);
    // Remembered because applyTheme() has no other way to reach the headers when the theme
    // changes.
    m_headers.append(header);
    return header;
}

// Adding to the section's layout makes the section the parent of the header and the rows, so they
// live and are hidden with it.
QWidget *QHWordsViewController::makeSection(QLabel *header, const QList<QHStatRow *> &rows)
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(header);
    layout->addSpacing(4);
    for (QHStatRow *row : rows)
        layout->addWidget(row);
    return section;
}

// The one list that placeholders and theme colours go through: a new row left out of it would keep
// old values when the editor goes away and would miss theme changes.
QList<QHStatRow *> QHWordsViewController::allRows() const
{
    return { entireWordsRow, entireCharsRow, entireNoSpaceRow, entireParagraphsRow, entireSentencesRow,
        entireLinesRow, entireReadingTimeRow, displayedWordsRow, displayedCharsRow, selectionWordsRow,
        selectionCharsRow, createdRow, lastSavedRow };
}

// Rows inside code blocks and tables do not count. Of 10 rows with 3 in a code block and 2 in a
// table, 5 are paragraphs, while the Lines row still shows 10.
qsizetype QHWordsViewController::paragraphCount(const QHParagraphList &rows)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Paragraph &row = rows[i];
        if (!row.inCodeBlock && !row.inTable)
            ++count;
    }
    return count;
}

void QHWordsViewController::startObserving()
{
    QHEditorViewController *editorVC = editor();
    if (!editorVC || !editorVC->textView())
        return;
    // Drops the earlier subscriptions first, so calling this again for another editor does not
    // leave the old one reporting here as well.
    stopObserving();
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    using Delivery = QHNotificationCenter::Delivery;
    // The handlers may run after the editor is destroyed; the QPointer is null by then and they do
    // nothing.
    const QPointer<QHEditorViewController> watched(editorVC);
    // The editor's model posts both: the first with the note's document, the second after folds
    // and hoisting changed what it shows.
    m_textObserver = center.addObserver(QStringLiteral("qhNoteTextDidChange"), this, Delivery::mainThread,
        [this, watched](const QHNotification &notification) {
            // The current document is looked up on delivery, not when subscribing, so the test
            // stays right when the same editor moves on to another note. A notification without an
            // object is ignored here.
            const std::shared_ptr<macOSDocumentModel> model = watched ? watched->documentModel() : nullptr;
            if (model && notification.object && notification.object == model->currentDocument())
                scheduleRefresh();
        });
    m_shownRowsObserver = center.addObserver(QStringLiteral("qhShownRowsDidChange"), this, Delivery::mainThread,
        [this, watched](const QHNotification &notification) {
            const std::shared_ptr<macOSDocumentModel> model = watched ? watched->documentModel() : nullptr;
            // Unlike the text notification, one that names no document is taken to concern this
            // note.
            if (model && (!notification.object || notification.object == model->currentDocument()))
                scheduleRefresh();
        });
    // Goes past the timer, so the section appears and disappears with the selection; the counts of
    // the whole note are left alone.
    m_selectionObserver
        = connect(editorVC->textView(), &QHEditorTextView::selectionChanged, this, [this] { updateSelection(); });
}

void QHWordsViewController::stopObserving()
{
    QHNotificationCenter &center = QHNotificationCenter::defaultCenter();
    if (m_textObserver)
        center.removeObserver(m_textObserver);
    if (m_shownRowsObserver)
        center.removeObserver(m_shownRowsObserver);
    disconnect(m_selectionObserver);
    m_textObserver = m_shownRowsObserver = m_selectionObserver = {};
    // Cancels a refresh that was still waiting, so none starts after observing has ended.
    m_textChangeTimer->stop();
}

void QHWordsViewController::scheduleRefresh()
{
    // Starting a running timer begins its interval again, so a burst of typing leads to one
    // refresh, after the last change, and not one for each key.
    m_textChangeTimer->start();
}

void QHWordsViewController::showPlaceholders()
{
    // Counts still running belong to a note no longer shown.
    ++m_refreshGeneration;
    ++m_selectionGeneration;
    for (QHStatRow *row : allRows())
        row->setValue(placeholder);
    m_selectionSection->hide();
}

// Safe to repeat at any time: each call starts a full count and makes the results of earlier ones
// obsolete. Paragraphs and lines need just the core's rows and are set right away, so for a moment
// they can be newer than the other numbers.
void QHWordsViewController::refresh()
{
    // This call covers whatever a pending timer was going to do.
    m_textChangeTimer->stop();
    QHEditorViewController *editorVC = editor();
    if (!editorVC) {
        showPlaceholders();
        return;
    }
    const QHDocumentCore *core = coreOf(editorVC);
    const QString entire = core ? core->fullDocumentText().value_or(QString()) : QString();
    QHEditorTextView *textView = editorVC->textView();
    // A text view without storage counts as an empty text, which gives zeros and not placeholders.
    const QString displayed = textView && textView->textStorage() ? textView->string() : QString();
    if (core) {
        entireParagraphsRow->setValue(QString::number(paragraphCount(core->paragraphs())));
        entireLinesRow->setValue(QString::number(core->paragraphs().size()));
    } else {
        entireParagraphsRow->setValue(QStringLiteral("0"));
        entireLinesRow->setValue(QStringLiteral("0"));
    }

    // If refresh 5 is still counting when refresh 6 starts, the member is 6 by the time the first
    // result arrives; that result carries 5, does not match and is dropped.
    const quint64 generation = ++m_refreshGeneration;
    ++m_countsRunning;
    struct Both {
        QHTextCounts entire;
        QHTextCounts displayed;
    };
    // The work gets its own copies of the counter and both strings, so it touches neither the
    // widgets nor the editor while the user goes on typing.
    qhOffMain(
        this,
        [counter = m_counter, entire, displayed] {
            return Both { counter(entire), counter(displayed) };
        },
        [this, generation](const Both &counts) {
            // Comes before the generation test, because a dropped result has also ended; after the
            // test, the number of running counts would never return to zero.
            --m_countsRunning;
            // An older count that ends after a newer one started has nothing to say.
            if (generation != m_refreshGeneration)
                return;
            entireWordsRow->setValue(QString::number(counts.entire.words));
            entireCharsRow->setValue(QString::number(counts.entire.characters));
            entireNoSpaceRow->setValue(QString::number(counts.entire.withoutSpaces));
            entireSentencesRow->setValue(QString::number(counts.entire.sentences));
            entireReadingTimeRow->setValue(QHTextCounts::readingTime(counts.entire.words));
            displayedWordsRow->setValue(QString::number(counts.displayed.words));
            displayedCharsRow->setValue(QString::number(counts.displayed.characters));
        });
    updateDates();
    updateSelection();
}

// Runs on every selection change and at the end of refresh(), as an edit can alter the selected
// text.
void QHWordsViewController::updateSelection()
{
    QHEditorViewController *editorVC = editor();
    QHEditorTextView *textView = editorVC ? editorVC->textView() : nullptr;
    const QHRange selection = textView ? textView->selectedRange() : QHRange {};
    if (!textView || !textView->textStorage() || selection.length == 0) {
        // Raised even though no count starts, so that one still running for the former selection
        // cannot write its numbers into the hidden rows.
        ++m_selectionGeneration;
        m_selectionSection->hide();
        return;
    }
    // Shown before the count is done; until then the rows hold what they had before.
    m_selectionSection->show();
    const QString text = textView->string().mid(selection.location, selection.length);
    const quint64 generation = ++m_selectionGeneration;
    ++m_countsRunning;
    qhOffMain(
        this, [counter = m_counter, text] { return counter(text); },
        [this, generation](const QHTextCounts &counts) {
            --m_countsRunning;
            if (generation != m_selectionGeneration)
                return;
            selectionWordsRow->setValue(QString::number(counts.words));
            selectionCharsRow->setValue(QString::number(counts.characters));
        });
}

void QHWordsViewController::updateDates()
{
    QHEditorViewController *editorVC = editor();
    const std::shared_ptr<macOSDocumentModel> model = editorVC ? editorVC->documentModel() : nullptr;
    const QHDocument *document = model ? model->currentDocument() : nullptr;
    if (!document) {
        createdRow->setValue(placeholder);
        lastSavedRow->setValue(placeholder);
        return;
    }
    // Built anew on each call, so a change of the default locale shows at the next refresh.
    const QHDateFormatter formatter = QHDateFormatter::withStyles(
        QHDateFormatter::Style::medium, QHDateFormatter::Style::shortStyle, QLocale().name());
    createdRow->setValue(formatter.format(document->createdDate));
    // A note never saved has no file date yet: it is as of now.
    lastSavedRow->setValue(formatter.format(document->fileModificationDate().value_or(QDateTime::currentDateTimeUtc())));
}

void QHWordsViewController::applyTheme()
{
    const QHTheme &theme = QHTheme::shared();
    setBackgroundColor(this);
    for (QLabel *header : std::as_const(m_headers))
        setTextColor(header, theme.lightText());
    // Also covers the rows of the hidden selection section, so they have the right colours when it
    // is shown.
    for (QHStatRow *row : allRows()) {
        setTextColor(row->labelField(), theme.bodyText());
        setTextColor(row->valueField(), theme.headingText());
    }
}
