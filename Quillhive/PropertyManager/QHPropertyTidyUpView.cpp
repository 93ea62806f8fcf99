/*
 * Presents findings about note properties as selectable cards with action buttons, and a clickable
 * row with the number left to tidy. Findings enter through show, which rebuilds the cards only
 * when its input differs from what is on screen and otherwise just moves the selection. Clicks
 * leave through the onSelect and onAction callbacks; nothing here changes a note or the schema.
 * Each button holds an index into m_buttonActions, so that list and the cards have to be cleared
 * and rebuilt together.
 */
#include "QHPropertyTidyUpView.h"

#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/Widgets/QHSymbolImage.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using QHPropertyTidyUp::Finding;

namespace {

// Only 1 takes the singular, so zero reads “0 notes”.
QString notesText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

// An empty string is blank too. Other white space, such as a line break, is not.
bool isBlank(const QString &value)
{
    for (QChar c : value)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    // The label's existing palette is altered rather than replaced, so its other colours survive.
    // WindowText is the role a label draws its text with.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Merges several lambdas into one overload set for std::visit, which picks the one matching the
// finding's kind. A kind with no matching lambda fails to compile, so a new one cannot be
// forgotten.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

// ---- The row ----

QHTidyUpRowView::QHTidyUpRowView(std::function<void()> onClick, QWidget *parent)
    : QWidget(parent)
    , m_onClick(std::move(onClick))
    , m_icon(new QLabel)
    , m_titleLabel(new QLabel(QStringLiteral("Tidy up")))
    , m_countLabel(new QLabel)
{
    setFixedHeight(26);
    setCursor(Qt::PointingHandCursor);
    QFont title = m_titleLabel->font();
    title.setPointSizeF(12);
    title.setWeight(QFont::Medium);
    m_titleLabel->setFont(title);
    QFont countFont = m_countLabel->font();
    countFont.setPointSizeF(12);
    m_countLabel->setFont(countFont);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 8, 0);
    layout->setSpacing(6);
    layout->addWidget(m_icon);
    layout->addWidget(m_titleLabel);
    layout->addStretch(1);
    layout->addWidget(m_countLabel);
    setToolTip(QStringLiteral(
        "Names found in notes with no property, values that aren't options or break the rules, and properties hardly used"));
    // The labels depend on count and the colours on isSelected, so the matching method has to run
    // again whenever one of those changes.
    updateLabels();
    updateColors();
}

// The count has three states: not known yet, zero and above zero. The first two both leave the
// number blank and differ only in the accessible name; a count of 3 shows “3” and is read as “Tidy
// up, 3 to tidy”.
void QHTidyUpRowView::updateLabels()
{
    m_countLabel->setText(count && *count > 0 ? QString::number(*count) : QString());
    if (!count)
        setAccessibleName(QStringLiteral("Tidy up"));
    else if (*count == 0)
        setAccessibleName(QStringLiteral("Tidy up, nothing to tidy"));
    else
        setAccessibleName(QStringLiteral("Tidy up, ") + QString::number(*count) + QStringLiteral(" to tidy"));
}

// The colours are set on the labels and baked into the icon, so they do not follow a selection or
// theme change until this runs again.
void QHTidyUpRowView::updateColors()
{
    const QPalette palette = QApplication::palette(this);
    const QColor selectedText = palette.color(QPalette::HighlightedText);
    setTextColour(m_titleLabel, isSelected ? selectedText : palette.color(QPalette::WindowText));
    setTextColour(m_countLabel, isSelected ? selectedText : QHEditorColors::secondaryLabel());
    // The symbol is made for this screen's pixel ratio, so it stays sharp on a dense display.
    const qreal dpr = devicePixelRatioF();
    m_icon->setPixmap(QHSymbolImage::tinted(QHSymbolImage::templateImage(QStringLiteral("sparkles"), 14, dpr),
        isSelected ? selectedText : QHEditorColors::systemPurple()));
    // The highlight behind the labels is drawn by paintEvent and needs a repaint of its own.
    update();
}

void QHTidyUpRowView::paintEvent(QPaintEvent *)
{
    // An unselected row paints nothing, leaving the parent's background visible.
    if (!isSelected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QApplication::palette(this).color(QPalette::Highlight));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}

void QHTidyUpRowView::mousePressEvent(QMouseEvent *event)
{
    // Acts on the press, not the release. A row made with an empty callback ignores clicks.
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
}

void QHTidyUpRowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // updateColors sets palettes on the child labels, not on this widget, so it does not bring
    // another palette change back here.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateColors();
}

// ---- The card ----

QHTidyUpCardView::QHTidyUpCardView(
    const QString &title, const QString &detail, const QList<QPushButton *> &buttons, QWidget *parent)
    : QFrame(parent)
    , m_label(new QLabel)
{
    m_label->setWordWrap(true);
    // Rich text allows two styles in one wrapping label. The title and detail carry text taken
    // from notes, so both are escaped below and a “<” in a value shows as typed.
    m_label->setTextFormat(Qt::RichText);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    // The label's width hint is ignored, so a long detail wraps to the width of the pane instead
    // of pushing the card wider.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Lets a click on the text reach the card's own mousePressEvent.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QColor secondary = QHEditorColors::secondaryLabel();
    // All three strings go into one arg call. Chained calls would take a “%3” inside a title for a
    // placeholder and fill it with the detail.
    m_label->setText(QStringLiteral("<span style=\"font-weight:600\">%1</span>&nbsp;&nbsp;&nbsp;"
                                    "<span style=\"color:%2\">%3</span>")
                         .arg(title.toHtmlEscaped(), secondary.name(QColor::HexArgb), detail.toHtmlEscaped()));
    QFont font = m_label->font();
    font.setPointSizeF(12);
    m_label->setFont(font);
    // Set from the plain strings, so a screen reader gets neither markup nor escapes.
    m_label->setAccessibleName(title + QStringLiteral("   ") + detail);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(-2, 0, 0, 0);
    row->setSpacing(6);
    for (QPushButton *button : buttons)
        row->addWidget(button);
    // The stretch takes up the spare width and keeps the buttons together at the leading edge.
    row->addStretch(1);
    layout->addLayout(row);
    updateColors();
}

void QHTidyUpCardView::updateColors()
{
    // Border and fill are worked out from isSelected at paint time, so a repaint is enough.
    update();
}

void QHTidyUpCardView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor highlight = QApplication::palette(this).color(QPalette::Highlight);
    const qreal width = isSelected ? 2 : 1;
    QColor border = isSelected ? highlight : QApplication::palette(this).color(QPalette::Mid);
    painter.setPen(QPen(border, width));
    painter.setBrush(isSelected ? QHEditorColors::withAlpha(highlight, 0.07) : QColor(Qt::transparent));
    // A pen is centred on its path, so the rectangle moves in by half the width: 1 for the
    // selected border of 2, and 0.5 for the plain border of 1. Without this the outer half would
    // be cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
}

void QHTidyUpCardView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onClick)
        onClick();
}

// ---- The pane ----

QHPropertyTidyUpView::QHPropertyTidyUpView(QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea)
    , m_content(new QWidget)
    , m_stack(new QVBoxLayout(m_content))
    , m_emptyLabel(new QLabel)
{
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, which is what makes the card labels wrap;
    // horizontal scrolling is therefore not needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_content);
    // This has to come after setWidget, which turns on background filling for the widget it is
    // given.
    m_content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->setContentsMargins(14, 12, 14, 16);
    m_stack->setSpacing(6);
    // The cards stay at the top however tall the pane.
    m_stack->setAlignment(Qt::AlignTop);
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    setTextColour(m_emptyLabel, QHEditorColors::tertiaryLabel());
    QFont font = m_emptyLabel->font();
    font.setPointSizeF(13);
    m_emptyLabel->setFont(font);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list and the empty label share one grid cell, and show makes exactly one of them
    // visible.
    layout->addWidget(m_scroll, 0, 0);
    layout->addWidget(m_emptyLabel, 0, 0, Qt::AlignCenter);
}

// The case numbers follow the order of the alternatives in the kind variant, so reordering those
// would put findings under the wrong heading. The last two kinds share the default title and so
// one section.
QString QHPropertyTidyUpView::sectionTitle(const Finding &finding)
{
    switch (finding.kind.index()) {
    case 0:
        return QStringLiteral("Found in notes, but no property exists");
    case 1:
        return QStringLiteral("Values that aren't options");
    case 2:
        return QStringLiteral("Values that break the rules");
    default:
        return QStringLiteral("In no notes, or in one");
    }
}

QString QHPropertyTidyUpView::detailText(const Finding &finding)
{
    return std::visit(
        Overloaded {
            [](const Finding::NotInList &f) {
                QString text = notesText(f.notes);
                // With 3 notes and a look-alike “Status” the text is “3 notes · looks like
                // “Status””, or “same as” when the names count as the same.
                if (f.lookAlike)
                    text += (f.isSameName ? QStringLiteral(" · same as “") : QStringLiteral(" · looks like “"))
                        + *f.lookAlike + QStringLiteral("”");
                return text;
            },
            [](const Finding::StrayValues &f) {
                QStringList parts;
                // At most four values are listed, each with its note count as in “Doing (2)”. Six
                // values give four and then “, …”, while exactly four give no ellipsis.
                for (qsizetype i = 0; i < std::min<qsizetype>(4, f.values.size()); ++i)
                    parts.append(
                        f.values[i].value + QStringLiteral(" (") + QString::number(f.values[i].notes) + u')');
                QString text = parts.join(QStringLiteral(", "));
                if (f.values.size() > 4)
                    text += QStringLiteral(", …");
                return text;
            },
            [](const Finding::BrokenRules &f) {
                QStringList parts;
                // The first three notes are spelled out and the rest counted: five broken notes
                // end in “, and 2 more”.
                for (qsizetype i = 0; i < std::min<qsizetype>(3, f.notes.size()); ++i) {
                    const QHPropertyTidyUp::RuleBreak &note = f.notes[i];
                    // A blank value would leave a gap between the brackets, so the word “empty”
                    // stands in for it.
                    parts.append(note.title + QStringLiteral(" (")
                        + (isBlank(note.value) ? QStringLiteral("empty") : note.value) + QStringLiteral(": ")
                        + note.issue + u')');
                }
                QString text = parts.join(QStringLiteral(", "));
                if (f.notes.size() > 3)
                    text += QStringLiteral(", and ") + QString::number(f.notes.size() - 3) + QStringLiteral(" more");
                return text;
            },
            [](const Finding::InNoNotes &) { return QStringLiteral("No note uses it"); },
            [](const Finding::InOneNote &f) { return QStringLiteral("Only one note uses it: ") + f.note; },
        },
        finding.kind);
}

// Each kind gets its own actions with Keep last. An action has a second part, the merge target,
// which is set only where the finding already suggests one.
QList<QHPropertyTidyUpView::Button> QHPropertyTidyUpView::buttons(const Finding &finding)
{
    using C = Action::Case;
    const Button keep { QStringLiteral("Keep"), { C::keep, std::nullopt } };
    const Button mergeAsking { QStringLiteral("Merge into…"), { C::merge, std::nullopt } };
    return std::visit(Overloaded {
                          [&](const Finding::NotInList &f) {
                              // A look-alike “Status” makes the button “Merge into “Status””, with
                              // that name in the action. Without one the title ends in an ellipsis
                              // and the action carries no target.
                              const Button merge = f.lookAlike
                                  ? Button { QStringLiteral("Merge into “") + *f.lookAlike + QStringLiteral("”"),
                                        { C::merge, f.lookAlike } }
                                  : mergeAsking;
                              return QList<Button> { merge,
                                  { QStringLiteral("Add to List"), { C::addToList, std::nullopt } }, keep };
                          },
                          [&](const Finding::StrayValues &) {
                              return QList<Button> {
                                  { QStringLiteral("Add as Options"), { C::addAsOptions, std::nullopt } },
                                  { QStringLiteral("Show Notes"), { C::showNotes, std::nullopt } }, keep
                              };
                          },
                          [&](const Finding::BrokenRules &) {
                              return QList<Button> { { QStringLiteral("Edit Rules"), { C::editRules, std::nullopt } },
                                  keep };
                          },
                          [&](const Finding::InNoNotes &) {
                              return QList<Button> { { QStringLiteral("Delete…"), { C::remove, std::nullopt } }, keep };
                          },
                          [&](const Finding::InOneNote &) { return QList<Button> { mergeAsking, keep }; },
                      },
        finding.kind);
}

void QHPropertyTidyUpView::show(
    const QList<Finding> &findings, const std::optional<QString> &selected, bool fetched, bool canChange)
{
    const Shown asked { findings, fetched, canChange };
    // Same findings and state as last time: the cards stay, and with them the scroll position and
    // the button under the pointer. Only the selection may differ, so it is not part of the
    // comparison.
    if (m_shown && *m_shown == asked) {
        selectedID = selected;
        updateSelection();
        return;
    }
    m_shown = asked;
    ++m_rebuilds;
    // takeAt hands over the layout item but not the widget in it, so the two are deleted
    // separately. The spacing between sections is an item without a widget.
    while (QLayoutItem *item = m_stack->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A card's button may be the one whose click rebuilds the pane.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both lists refer to the old cards: one holds pointers to widgets about to be deleted, and
    // the other numbers its entries from 0 again for the new buttons.
    m_cards.clear();
    m_buttonActions.clear();
    // An empty list means “Nothing to tidy” only once the findings have been fetched; until then
    // the pane says it is still looking.
    m_emptyLabel->setText(fetched ? QStringLiteral("Nothing to tidy") : QStringLiteral("Looking at your notes…"));
    m_emptyLabel->setVisible(findings.isEmpty());
    m_scroll->setVisible(!findings.isEmpty());

    QString previousTitle;
    for (const Finding &finding : findings) {
        const QString title = sectionTitle(finding);
        // A heading is added whenever the title changes from one finding to the next, so findings
        // must arrive grouped by section or a heading would repeat.
        if (title != previousTitle) {
            if (m_stack->count() > 0)
                m_stack->addSpacing(10);
            auto *label = new QLabel(title);
            QFont font = label->font();
            font.setPointSizeF(11);
            font.setWeight(QFont::Medium);
            label->setFont(font);
            setTextColour(label, QHEditorColors::tertiaryLabel());
            m_stack->addWidget(label);
            previousTitle = title;
        }
        QHTidyUpCardView *card = makeCard(finding, canChange);
        // The ID is the key for the selection, so it must be unique within the list; a second card
        // with the same ID would replace the first here.
        m_cards.insert(finding.id(), card);
        m_stack->addWidget(card);
    }
    // Applied after the loop, since updateSelection works on the cards just made.
    selectedID = selected;
    updateSelection();
}

QHTidyUpCardView *QHPropertyTidyUpView::makeCard(const Finding &finding, bool canChange)
{
    QList<QPushButton *> made;
    for (const Button &button : buttons(finding)) {
        auto *push = new QPushButton(button.title);
        QFont font = push->font();
        font.setPointSizeF(11);
        push->setFont(font);
        push->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The size before the append is the index the new entry will get: the first button is 0,
        // the next 1, counted across all cards.
        const int tag = int(m_buttonActions.size());
        m_buttonActions.append({ finding, button.action });
        push->setProperty("tag", tag);
        // Keep stays available when changes are not allowed; the other actions are disabled.
        push->setEnabled(button.action.kind == Action::Case::keep || canChange);
        connect(push, &QPushButton::clicked, this, [this, tag, push] { buttonClicked(tag, push); });
        made.append(push);
    }
    auto *card = new QHTidyUpCardView(finding.name(), detailText(finding), made);
    // The finding is captured by value, so the card can report it after the list passed to show is
    // gone.
    card->onClick = [this, finding] {
        if (onSelect)
            onSelect(finding);
    };
    return card;
}

void QHPropertyTidyUpView::buttonClicked(int tag, QWidget *sender)
{
    // A tag outside the current list is ignored.
    if (tag < 0 || tag >= m_buttonActions.size())
        return;
    // Copied: the handlers may rebuild the cards.
    const auto [finding, action] = m_buttonActions[tag];
    // A button takes the click itself and the card's handler does not run, so the finding is
    // selected here, before its action starts.
    if (onSelect)
        onSelect(finding);
    if (onAction)
        onAction(finding, action, sender);
}

void QHPropertyTidyUpView::updateSelection()
{
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) {
        const bool selected = selectedID && *selectedID == it.key();
        // Only cards whose state changes are repainted. With no selected ID every card ends up
        // unselected.
        if ((*it)->isSelected != selected) {
            (*it)->isSelected = selected;
            (*it)->updateColors();
        }
    }
}
