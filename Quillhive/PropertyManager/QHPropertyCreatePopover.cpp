/*
 * Lets the user name, type and describe a new property while warning about names that already
 * exist. Every change of the name field runs refreshMatches, which rebuilds the rows of similar
 * names and decides whether the create button is enabled and what it says. createClicked, reached
 * from the button or from Return in the name field, relies on that state and hands the result to
 * m_onComplete. Nothing is created here: the outcome leaves through the callbacks.
 */
#include "QHPropertyCreatePopover.h"

#include "QHPlatform/QHUnicode.h"
#include "Quillhive/PropertyManager/QHLengthLimit.h"
#include "Quillhive/Themes/QHEditorColors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString inNotes(int notes)
{
    return QStringLiteral("in ") + QString::number(notes) + (notes == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

} // namespace

// The order matters beyond display: the constructor fills the type popup from this list, and
// createClicked turns the popup's index back into a type through it.
const QList<QHPropertyType> &QHPropertyCreateVC::offeredTypes()
{
    // Rating stands before the link kinds here.
    static const QList<QHPropertyType> types { QHPropertyType::text, QHPropertyType::number, QHPropertyType::date,
        QHPropertyType::dateTime, QHPropertyType::checkbox, QHPropertyType::singleSelect, QHPropertyType::multiSelect,
        QHPropertyType::rating, QHPropertyType::url, QHPropertyType::email, QHPropertyType::phone };
    return types;
}

// A match is either a defined property or a leftover, a name found in notes but not in the list.
// For a leftover “Status” in 3 notes, typing exactly that gives “Status” is in 3 notes already,
// not in the list: they will show it. The same name in another spelling gets the shorter sentence,
// and a merely similar one starts with Looks like.
QString QHPropertyCreateVC::matchText(const QHPropertyNames::Match &match, const QString &typed, const Detail &detail)
{
    const QString quoted = QStringLiteral("“") + match.name + QStringLiteral("”");
    if (const auto *definition = std::get_if<QHPropertyDefinition>(&match.kind)) {
        // Without a detail callback the type's display name serves as the summary.
        const QString summary = detail ? detail(*definition) : QHPropertyTypes::displayName(definition->type);
        return match.isSameName ? quoted + QStringLiteral(" already exists (") + summary + QStringLiteral(").")
                                : QStringLiteral("Looks like ") + quoted + QStringLiteral(" (") + summary + QStringLiteral(").");
    }
    const int notes = std::get<QHPropertyNames::Match::Leftover>(match.kind).notes;
    if (!match.isSameName)
        return QStringLiteral("Looks like ") + quoted + QStringLiteral(", ") + inNotes(notes)
            + QStringLiteral(" but not in the list.");
    if (match.name == typed)
        return quoted + QStringLiteral(" is ") + inNotes(notes)
            + QStringLiteral(" already, not in the list: they will show it.");
    return quoted + QStringLiteral(" is ") + inNotes(notes) + QStringLiteral(", not in the list.");
}

QHPropertyCreateVC::QHPropertyCreateVC(QList<QHPropertyDefinition> definitions, QMap<QString, int> leftovers,
    const std::optional<QString> &initialName, Detail detail, OnShow onShow, OnComplete onComplete, QWidget *parent)
    : QWidget(parent)
    , m_definitions(std::move(definitions))
    , m_leftovers(std::move(leftovers))
    , m_detail(std::move(detail))
    , m_onShow(std::move(onShow))
    , m_onComplete(std::move(onComplete))
    , m_nameField(new QLineEdit)
    , m_matchList(new QWidget)
    , m_matchLayout(new QVBoxLayout(m_matchList))
    , m_typePopup(new QComboBox)
    , m_descriptionField(new QPlainTextEdit)
    , m_createButton(new QPushButton(QStringLiteral("Create")))
{
    // With the width fixed, wrapped match texts change only the height, which refreshMatches
    // adjusts.
    setFixedWidth(280);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    m_nameField->setPlaceholderText(QStringLiteral("Property name"));
    connect(m_nameField, &QLineEdit::textChanged, this, &QHPropertyCreateVC::refreshMatches);
    connect(m_nameField, &QLineEdit::returnPressed, this, &QHPropertyCreateVC::createClicked);
    m_matchLayout->setContentsMargins(0, 0, 0, 0);
    m_matchLayout->setSpacing(6);
    m_matchList->hide();
    for (QHPropertyType type : offeredTypes())
        m_typePopup->addItem(QHPropertyTypes::displayName(type));
    m_descriptionField->setPlaceholderText(QStringLiteral("Description (optional): what is it for?"));
    m_descriptionField->setFixedHeight(2 * m_descriptionField->fontMetrics().lineSpacing() + 12);
    // Tab moves on to the next control instead of typing a tab into the description.
    m_descriptionField->setTabChangesFocus(true);
    QHLengthLimit::install(m_descriptionField, QHPropertyDefinition::descriptionLimit);
    // Starts disabled because refreshMatches runs only once the name changes, and setting an empty
    // initial name changes nothing.
    m_createButton->setEnabled(false);
    m_createButton->setDefault(true);
    connect(m_createButton, &QPushButton::clicked, this, &QHPropertyCreateVC::createClicked);
    layout->addWidget(m_nameField);
    layout->addWidget(m_matchList);
    layout->addWidget(m_typePopup);
    layout->addWidget(m_descriptionField);
    layout->addWidget(m_createButton, 0, Qt::AlignLeft);
    // Comes last, since setting the text runs refreshMatches at once, which needs the connection,
    // the match list and the create button in place.
    if (initialName)
        m_nameField->setText(*initialName);
}

void QHPropertyCreateVC::focusName()
{
    m_nameField->setFocus();
}

void QHPropertyCreateVC::refreshMatches()
{
    const QString typed = QHUnicode::trimmedWhitespace(m_nameField->text());
    QList<QHPropertyNames::Match> matches = QHPropertyNames::matches(typed, m_definitions, m_leftovers);
    if (matches.size() > 3)
        matches.resize(3);
    // The rows go through deleteLater because this can run inside a click on one of their own
    // buttons: Use This Name sets the field's text, which leads back here. Hiding them takes them
    // out of the layout's size until they are gone.
    for (const auto &[label, button] : std::as_const(m_rows)) {
        label->parentWidget()->deleteLater();
        label->parentWidget()->hide();
    }
    m_rows.clear();
    // A defined property with the same name blocks creation; one that only looks alike turns the
    // button into Create Anyway. Leftovers do neither, as their name is still free to define.
    bool blocked = false;
    bool lookAlike = false;
    for (const QHPropertyNames::Match &match : std::as_const(matches)) {
        auto *row = new QWidget;
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(6);
        auto *label = new QLabel(matchText(match, typed, m_detail));
        label->setWordWrap(true);
        QFont font = label->font();
        font.setPointSizeF(11);
        label->setFont(font);
        QPushButton *button = nullptr;
        const auto *definition = std::get_if<QHPropertyDefinition>(&match.kind);
        QColor colour = QHEditorColors::secondaryLabel();
        if (definition) {
            if (match.isSameName) {
                colour = QHEditorColors::systemOrange();
                blocked = true;
            } else {
                lookAlike = true;
            }
            button = new QPushButton(QStringLiteral("Show"));
            // The button outlives this call, while definition points into the local list of
            // matches, so the handler captures a copy.
            const QHPropertyDefinition shown = *definition;
            connect(button, &QPushButton::clicked, this, [this, shown] {
                if (m_onShow)
                    m_onShow(shown);
            });
        } else if (match.name != typed) {
            // A leftover spelled exactly as typed gets no button, since adopting its name would
            // change nothing.
            button = new QPushButton(QStringLiteral("Use This Name"));
            const QString name = match.name;
            connect(button, &QPushButton::clicked, this, [this, name] { m_nameField->setText(name); });
        }
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        rowLayout->addWidget(label, 1, Qt::AlignTop);
        if (button)
            rowLayout->addWidget(button, 0, Qt::AlignTop);
        m_matchLayout->addWidget(row);
        m_rows.append({ label, button });
    }
    // An empty list is hidden so that it takes no room or spacing in the form.
    m_matchList->setVisible(!m_rows.isEmpty());
    m_createButton->setEnabled(!typed.isEmpty() && !blocked);
    m_createButton->setText(lookAlike && !blocked ? QStringLiteral("Create Anyway") : QStringLiteral("Create"));
    adjustSize();
    // The surrounding window has to follow the new height too; when this widget is itself the
    // window, the call above was enough.
    if (QWidget *popover = window(); popover != this)
        popover->adjustSize();
}

// Gives the rows in display order, with an empty string for a row that has no button.
QList<std::pair<QString, QString>> QHPropertyCreateVC::matchRows() const
{
    QList<std::pair<QString, QString>> rows;
    for (const auto &[label, button] : m_rows)
        rows.append({ label->text(), button ? button->text() : QString() });
    return rows;
}

// A row out of range or without a button is ignored.
void QHPropertyCreateVC::pressMatchButton(int row)
{
    if (row >= 0 && row < m_rows.size() && m_rows[row].second)
        m_rows[row].second->click();
}

void QHPropertyCreateVC::createClicked()
{
    const QString name = QHUnicode::trimmedWhitespace(m_nameField->text());
    // Return in the name field arrives here even while the button is disabled, so its state is
    // checked again; otherwise a name that is already defined would get through.
    if (name.isEmpty() || !m_createButton->isEnabled())
        return;
    const int index = m_typePopup->currentIndex();
    if (index < 0 || index >= offeredTypes().size())
        return;
    const QString description = QHUnicode::trimmedWhitespaceAndNewlines(m_descriptionField->toPlainText());
    // A description of nothing but whitespace is passed on as none rather than as an empty string.
    if (m_onComplete)
        m_onComplete(name, offeredTypes()[index], description.isEmpty() ? std::nullopt : std::optional(description));
}
