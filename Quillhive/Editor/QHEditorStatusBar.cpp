/*
 * Builds the strip once in the constructor and afterwards only changes what its widgets show.
 * Buttons are stored in m_buttons by name, and later methods look them up by that name without a
 * null check, so a renamed button must be renamed there too. A change in the editor arrives at
 * editorSelectionDidChange, which updates the picker and the Task button and restarts the word
 * count timer; the timer hands the text to a worker, whose result reaches the label only if no
 * newer count has begun. Resizing and leaving minimal mode both end in updateOverflow, which swaps
 * the admonition buttons for the overflow button.
 */
#include "QHEditorStatusBar.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/StructuralEdits/QHTextStyleHelper.h"
#include "QHPlatform/QHUnicode.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Themes/QHTheme.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent>

namespace {

// The layout is installed on the group, so widgets added to it become the group's children. Zero
// margins replace the style's own, which would not leave room for the buttons in a bar of this
// height.
QHBoxLayout *row(QWidget *group, int spacing)
{
    auto *layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A symbol that does not exist gives a null icon, which callers test for: makeButton falls back to
// a letter and setPropertiesActive leaves the button as it is.
QIcon symbolIcon(const QString &symbol, const QColor &colour)
{
    if (!QHSymbolImage::exists(symbol))
        return {};
    // The application's ratio is the highest among the screens, so the image has enough pixels for
    // whichever screen the bar is on.
    const qreal ratio = qApp->devicePixelRatio();
    return QIcon(QHSymbolImage::tinted(QHSymbolImage::templateImage(symbol, 14, ratio), colour));
}

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The admonition buttons: name, symbol, tooltip, menu title and prefix.
struct Admonition {
    // The key in m_buttons, through which applyCapabilities finds the button again.
    const char *name;
    const char *symbol;
    const char *tooltip;
    const char *title;
    // Passed to applyLinePrefix as it stands, with the space that separates the marker from the
    // text.
    const char *prefix;
};
// One table feeds the bar, the overflow menu and applyCapabilities, so an entry added here appears
// in all three, in this order.
constexpr Admonition admonitions[] = {
    { "admonNote", "info.circle", "Note Admonition", "Note", "> [!NOTE] " },
    { "admonTip", "lightbulb", "Tip Admonition", "Tip", "> [!TIP] " },
    { "admonImportant", "exclamationmark.circle", "Important Admonition", "Important", "> [!IMPORTANT] " },
    { "admonWarning", "exclamationmark.triangle", "Warning Admonition", "Warning", "> [!WARNING] " },
    { "admonCaution", "hand.raised", "Caution Admonition", "Caution", "> [!CAUTION] " },
};

} // namespace

// The order of construction matters: applyTheme at the end uses the three labels and the
// properties button, so they must exist by then.
QHEditorStatusBar::QHEditorStatusBar(QHEditorViewController *editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("editorStatusBar"));
    // Without this the bar would not paint the Window colour that applyTheme puts in its palette.
    setAutoFillBackground(true);
    setFixedHeight(barHeight);
    auto *outer = row(this, 4);
    outer->setContentsMargins(8, 1, 12, 0);

    // Returns a click handler bound to one style. The editor is tested at the time of the click,
    // because the guarded pointer becomes null once the editor is gone.
    const auto style = [this](TextStyle textStyle) {
        return [this, textStyle] {
            if (m_editor)
                m_editor->toggleStyle(textStyle);
        };
    };
    m_formattingGroup = new QWidget(this);
    QHBoxLayout *formatting = row(m_formattingGroup, 2);
    // makeButton creates the button as a child of the bar, and adding it to the group's layout
    // moves it to the group, so hiding the group hides its buttons.
    formatting->addWidget(makeButton(QStringLiteral("bold"), QStringLiteral("bold"), QStringLiteral("Bold (Ctrl+B)"),
        style(TextStyle::bold)));
    formatting->addWidget(makeButton(QStringLiteral("italic"), QStringLiteral("italic"),
        QStringLiteral("Italic (Ctrl+I)"), style(TextStyle::italic)));
    formatting->addWidget(makeButton(QStringLiteral("strikethrough"), QStringLiteral("strikethrough"),
        QStringLiteral("Strikethrough"), style(TextStyle::strikethrough)));
    formatting->addWidget(makeButton(QStringLiteral("highlight"), QStringLiteral("highlighter"),
        QStringLiteral("Highlight"), style(TextStyle::highlight)));
    formatting->addWidget(makeButton(QStringLiteral("code"), QStringLiteral("chevron.left.forwardslash.chevron.right"),
        QStringLiteral("Inline Code"), style(TextStyle::inlineCode)));

    // The heading picker: a title item, then "Paragraph" (tag 0) and "Heading 1" to "Heading 6"
    // (tags 11 to 16).
    m_headingPicker = new QToolButton(this);
    m_headingPicker->setObjectName(QStringLiteral("headingPicker"));
    m_headingPicker->setText(QStringLiteral("H"));
    m_headingPicker->setAutoRaise(true);
    // The menu opens on press, since the button has no action of its own.
    m_headingPicker->setPopupMode(QToolButton::InstantPopup);
    QFont pickerFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    pickerFont.setPixelSize(10);
    pickerFont.setWeight(QFont::Medium);
    m_headingPicker->setFont(pickerFont);
    m_headingMenu = new QMenu(m_headingPicker);
    // The tag says what the item sets: 0 makes a paragraph, and 11 to 16 give the level after
    // subtracting 10, so 13 sets level 3. Other tags do nothing.
    const auto headingItem = [this](const QString &title, int tag) {
        QAction *item = m_headingMenu->addAction(title);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] {
            if (!m_editor)
                return;
            if (tag == 0)
                m_editor->setHeadingLevel(0);
            else if (tag >= 11 && tag <= 16)
                m_editor->setHeadingLevel(tag - 10);
        });
    };
    headingItem(QStringLiteral("Paragraph"), 0);
    m_headingMenu->addSeparator();
    for (int level = 1; level <= 6; ++level)
        headingItem(QStringLiteral("Heading %1").arg(level), 10 + level);
    m_headingPicker->setMenu(m_headingMenu);

    // The inner handler keeps its own copy of the prefix, since it runs long after the constructor
    // has returned.
    const auto prefix = [this](const QString &text) { return [this, text] { applyLinePrefix(text); }; };
    m_blockGroup = new QWidget(this);
    QHBoxLayout *blocks = row(m_blockGroup, 2);
    blocks->addWidget(m_headingPicker);
    blocks->addWidget(makeSeparator());
    blocks->addWidget(makeButton(QStringLiteral("unorderedList"), QStringLiteral("list.bullet"),
        QStringLiteral("Unordered List"), prefix(QStringLiteral("- "))));
    blocks->addWidget(makeButton(QStringLiteral("orderedList"), QStringLiteral("123.rectangle"),
        QStringLiteral("Ordered List"), prefix(QStringLiteral("1. "))));
    blocks->addWidget(makeButton(
        QStringLiteral("task"), QStringLiteral("checkmark.square"), QStringLiteral("Task"), [this] { taskClicked(); }));
    blocks->addWidget(makeSeparator());
    blocks->addWidget(makeButton(QStringLiteral("blockQuote"), QStringLiteral("text.quote"),
        QStringLiteral("Block Quote"), prefix(QStringLiteral("> "))));
    blocks->addWidget(
        makeButton(QStringLiteral("codeBlock"), QStringLiteral("terminal"), QStringLiteral("Code Block"), [this] {
            if (m_editor)
                m_editor->insertCodeBlock();
        }));
    blocks->addWidget(
        makeButton(QStringLiteral("commentBlock"), QStringLiteral("text.bubble"), QStringLiteral("Comment"), [this] {
            // This call goes to the text view itself, so whether the text may change is asked here
            // first.
            if (m_editor && m_editor->canChangeText())
                m_editor->textView()->insertCommentBlock();
        }));
    blocks->addWidget(
        makeButton(QStringLiteral("table"), QStringLiteral("tablecells"), QStringLiteral("Insert Table"), [this] {
            if (m_editor && m_editor->canChangeText())
                m_editor->insertTable();
        }));
    blocks->addWidget(makeSeparator());
    blocks->addWidget(makeButton(QStringLiteral("image"), QStringLiteral("photo.on.rectangle"),
        QStringLiteral("Insert Image"), [this] {
            if (m_editor)
                m_editor->showAttachmentBrowserForInsert();
        }));
    blocks->addWidget(makeButton(QStringLiteral("draw"), QStringLiteral("pencil.tip.crop.circle"),
        QStringLiteral("Insert Drawing"), [this] {
            if (m_editor)
                m_editor->insertDrawing();
        }));
    blocks->addWidget(makeSeparator());
    blocks->addWidget(makeButton(QStringLiteral("properties"), QStringLiteral("list.bullet.rectangle"),
        QStringLiteral("Show or Hide Properties (Ctrl+Alt+Meta+P)"), [this] {
            if (m_editor)
                m_editor->toggleNoteProperties();
        }));
    // Until a note is shown, and while the application has not installed the attachment browser,
    // the drawing editor or the properties block, their buttons stay off.
    for (const char *name : { "image", "draw", "properties" })
        m_buttons.value(QLatin1String(name))->setEnabled(false);

    m_admonGroup = new QWidget(this);
    QHBoxLayout *admons = row(m_admonGroup, 2);
    for (const Admonition &admonition : admonitions)
        admons->addWidget(makeButton(QLatin1String(admonition.name), QLatin1String(admonition.symbol),
            QLatin1String(admonition.tooltip), prefix(QLatin1String(admonition.prefix))));
    // Kept in a member, unlike the other separators, because it is hidden and shown together with
    // the admonition group.
    m_admonSeparator = makeSeparator();
    m_overflowButton = makeButton(QStringLiteral("overflow"), QStringLiteral("ellipsis"), QStringLiteral("More…"), [this] {
        // The menu is built anew for each click. popup returns at once while the menu is still
        // open, so the menu has to delete itself when it closes.
        QMenu *menu = makeOverflowMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_overflowButton->mapToGlobal(QPoint(0, m_overflowButton->height() + 4)));
    });
    // The bar starts in its wide state, admonitions shown and this button hidden; updateOverflow
    // relies on the two being opposites.
    m_overflowButton->hide();

    m_rightGroup = new QWidget(this);
    QHBoxLayout *right = row(m_rightGroup, 12);
    m_externalLabel = makeLabel(QString(), m_rightGroup);
    m_externalLabel->hide();
    m_wordCountLabel = makeLabel(QStringLiteral("0 words"), m_rightGroup);
    m_focusLabel = makeFocusLabel(m_rightGroup);
    right->addWidget(m_externalLabel);
    right->addWidget(m_focusLabel);
    right->addWidget(m_wordCountLabel);

    outer->addWidget(m_formattingGroup);
    // The three stretches have the same factor, so spare width is shared evenly between the
    // groups.
    outer->addStretch(1);
    outer->addWidget(m_blockGroup);
    outer->addStretch(1);
    outer->addWidget(m_admonSeparator);
    outer->addSpacing(2);
    outer->addWidget(m_admonGroup);
    outer->addWidget(m_overflowButton);
    outer->addStretch(1);
    outer->addWidget(m_rightGroup);

    m_wordCountTimer = new QTimer(this);
    m_wordCountTimer->setSingleShot(true);
    m_wordCountTimer->setInterval(wordCountDelayMilliseconds);
    // The exchange leaves m_pendingText empty, so the bar does not hold on to the note's text
    // between counts.
    connect(m_wordCountTimer, &QTimer::timeout, this, [this] { countWords(std::exchange(m_pendingText, QString())); });
    applyTheme();
}

// Creates a button, wires its action and registers it under the name. The names must be unique,
// since a second button with the same name would replace the first in m_buttons.
QToolButton *QHEditorStatusBar::makeButton(
    const QString &name, const QString &symbol, const QString &tooltip, std::function<void()> action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name + QStringLiteral("Button"));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    // Stored so that setPropertiesActive can draw the same symbol again in another colour.
    button->setProperty("symbol", symbol);
    button->setFixedSize(23, 21);
    const QIcon icon = symbolIcon(symbol, palette().color(QPalette::ButtonText));
    // Without an icon the button shows the first letter of its tooltip, so "Bold (Ctrl+B)" becomes
    // "B".
    if (icon.isNull())
        button->setText(tooltip.left(1));
    else
        button->setIcon(icon);
    connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    m_buttons.insert(name, button);
    return button;
}

QFrame *QHEditorStatusBar::makeSeparator()
{
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedSize(1, 14);
    return line;
}

// Null for a name that was never registered.
QToolButton *QHEditorStatusBar::button(const QString &name) const
{
    return m_buttons.value(name);
}

void QHEditorStatusBar::applyTheme()
{
    // Starting from the current palette changes the one role and leaves the others as they were.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QHTheme::shared().toolbarBackground());
    setPalette(colours);
    for (QLabel *label : { m_wordCountLabel, m_externalLabel, m_focusLabel }) {
        QPalette text = label->palette();
        text.setColor(QPalette::WindowText,
            label == m_externalLabel ? QHTheme::shared().accentText() : QHTheme::shared().lightText());
        label->setPalette(text);
    }
    // An icon is drawn in a fixed colour, so the properties button has to be drawn again with the
    // new theme's accent.
    setPropertiesActive(m_propertiesActive);
}

void QHEditorStatusBar::setExternalLabel(const QString &text)
{
    m_externalLabel->setText(text);
    // Hiding the label, rather than leaving it empty, also removes the layout's spacing around it.
    if (text.isEmpty()) {
        m_externalLabel->hide();
        return;
    }
    QFont bold = m_externalLabel->font();
    bold.setPixelSize(11);
    bold.setBold(true);
    m_externalLabel->setFont(bold);
    m_externalLabel->show();
}

// Image, drawing and properties need both the note's capability and the part that the application
// installs. The latter is asked at the time of the call, so a part installed later takes effect
// with the next call.
void QHEditorStatusBar::applyCapabilities(const QHEditorCapabilities &capabilities)
{
    m_buttons.value(QStringLiteral("table"))->setEnabled(capabilities.tables);
    m_buttons.value(QStringLiteral("commentBlock"))->setEnabled(capabilities.footnotesAndComments);
    m_buttons.value(QStringLiteral("image"))->setEnabled(
        capabilities.attachments && QHEditorViewController::hasAttachmentBrowser());
    m_buttons.value(QStringLiteral("draw"))->setEnabled(
        capabilities.collectionFeatures && QHEditorViewController::hasDrawingEditor());
    m_buttons.value(QStringLiteral("properties"))->setEnabled(
        capabilities.collectionFeatures && QHPropertiesBlock::isAvailable());
    for (const Admonition &admonition : admonitions)
        m_buttons.value(QLatin1String(admonition.name))->setEnabled(capabilities.admonitions);
}

void QHEditorStatusBar::updateHeadingPicker(const ParagraphType &type)
{
    // The kind is tested as well as the number, so a payload of 1 to 6 on another kind still shows
    // a plain "H".
    const bool heading = type.kind == ParagraphType::Case::heading && type.payload >= 1 && type.payload <= 6;
    m_headingPicker->setText(heading ? QStringLiteral("H%1").arg(type.payload) : QStringLiteral("H"));
}

void QHEditorStatusBar::scheduleWordCount(const QString &text)
{
    m_pendingText = text;
    // Starting a running timer begins its interval again: requests at 0, 100 and 200 ms lead to
    // one count at about 500 ms, of the last text.
    m_wordCountTimer->start();
}

void QHEditorStatusBar::countWords(const QString &text)
{
    // Each count takes the next number. If count 7 finishes after count 8 has begun, 7 no longer
    // equals the member and its result is dropped.
    const quint64 generation = ++m_countGeneration;
    QPointer<QHEditorStatusBar> bar(this);
    auto *watcher = new QFutureWatcher<qsizetype>(this);
    // Connected before the future is set, so that a count which finishes at once is not missed.
    // The watcher belongs to the bar, so the label is written on the bar's thread and not on the
    // worker's.
    connect(watcher, &QFutureWatcher<qsizetype>::finished, this, [this, watcher, generation] {
        // Comes before the generation test so that the watchers of overtaken counts are freed as
        // well.
        watcher->deleteLater();
        // A later count overtakes this one.
        if (generation != m_countGeneration)
            return;
        m_wordCountLabel->setText(QLocale().toString(watcher->result()) + QStringLiteral(" words"));
    });
    // The task captures the text alone and nothing of the bar, so it can still be running when the
    // bar is destroyed.
    watcher->setFuture(QtConcurrent::run([text] { return QHUnicode::wordRanges(text).size(); }));
}

void QHEditorStatusBar::setMinimalMode(bool on)
{
    if (on == m_minimalMode)
        return;
    // Set before updateOverflow is reached below, because that method returns at once while the
    // mode is on.
    m_minimalMode = on;
    m_formattingGroup->setVisible(!on);
    m_blockGroup->setVisible(!on);
    // The overflow button is hidden too, whichever of the two layouts was in use; the labels on
    // the right stay.
    if (on) {
        m_admonSeparator->hide();
        m_admonGroup->hide();
        m_overflowButton->hide();
        return;
    }
    // Goes back to the wide state first and then lets updateOverflow fold it if the bar is too
    // narrow, since the width may have changed during minimal mode.
    m_admonGroup->show();
    m_admonSeparator->show();
    m_overflowButton->hide();
    updateOverflow();
}

void QHEditorStatusBar::setPropertiesActive(bool active)
{
    // Remembered so that applyTheme can repeat the call with the same state.
    m_propertiesActive = active;
    QToolButton *properties = m_buttons.value(QStringLiteral("properties"));
    const QColor tint = active ? QHTheme::shared().accentText() : palette().color(QPalette::ButtonText);
    const QIcon icon = symbolIcon(properties->property("symbol").toString(), tint);
    if (!icon.isNull())
        properties->setIcon(icon);
}

// Adds up size hints instead of current widths, so the admonition group counts even while it is
// folded away. Otherwise folding would lower the needed width and the bar would unfold again
// straight away.
int QHEditorStatusBar::fullContentWidth() const
{
    return m_formattingGroup->sizeHint().width() + m_blockGroup->sizeHint().width()
        + m_admonSeparator->sizeHint().width() + m_admonGroup->sizeHint().width() + m_rightGroup->sizeHint().width()
        + 60;
}

// The same sum for the folded layout, with the overflow button in place of the separator and the
// admonition group.
int QHEditorStatusBar::compactContentWidth() const
{
    return m_formattingGroup->sizeHint().width() + m_blockGroup->sizeHint().width()
        + m_overflowButton->sizeHint().width() + m_rightGroup->sizeHint().width() + 44;
}

void QHEditorStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOverflow();
}

void QHEditorStatusBar::updateOverflow()
{
    // In minimal mode these widgets must stay hidden, so a resize may not bring them back.
    if (m_minimalMode)
        return;
    const bool narrow = width() < fullContentWidth();
    // Nothing to do when the group is already in the wanted state: with a full width of 900, going
    // from 880 to 870 changes nothing, while reaching 900 unfolds it. isHidden reports the
    // widget's own flag, so this also works before the bar is on screen.
    if (narrow == m_admonGroup->isHidden())
        return;
    m_admonGroup->setHidden(narrow);
    m_admonSeparator->setHidden(narrow);
    m_overflowButton->setHidden(!narrow);
}

// The menu is a child of the bar, which deletes it at the latest when the bar goes. The overflow
// button's handler has it deleted on closing; another caller has to see to that itself.
QMenu *QHEditorStatusBar::makeOverflowMenu()
{
    auto *menu = new QMenu(this);
    for (const Admonition &admonition : admonitions) {
        QAction *item = menu->addAction(symbolIcon(QLatin1String(admonition.symbol), palette().color(QPalette::Text)),
            QLatin1String(admonition.title));
        const QString prefix = QLatin1String(admonition.prefix);
        connect(item, &QAction::triggered, this, [this, prefix] { applyLinePrefix(prefix); });
    }
    return menu;
}

void QHEditorStatusBar::editorSelectionDidChange()
{
    if (!m_editor)
        return;
    QHEditorTextView *view = m_editor->textView();
    QHDocumentCore *core = m_editor->documentModel() ? m_editor->documentModel()->core() : nullptr;
    const QString text = view->string();
    ParagraphType type;
    bool inComment = false;
    // Without a model, or without a row at the selection, the type keeps its default value and the
    // Task button stays enabled.
    if (core) {
        if (const std::optional<qsizetype> index = core->findParagraphIndex(view->selectedRange());
            index && *index >= 0 && *index < core->paragraphs().size()) {
            const Paragraph &paragraph = core->paragraphs().at(*index);
            type = paragraph.type;
            inComment = QHEditorViewController::isCommentParagraph(paragraph, text);
        }
    }
    updateHeadingPicker(type);
    m_buttons.value(QStringLiteral("task"))->setEnabled(!inComment);
    // Moving the caret also asks for a count, which the timer holds back until the moves pause.
    scheduleWordCount(text);
}
