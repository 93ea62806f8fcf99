/*
 * Offers the code block languages in a popover and narrows the list as the user types, until one
 * is chosen, none fits or the popover is closed. The search field has the focus: its edits go to
 * applyFilter, and eventFilter turns its arrow, Return and Escape keys into list actions.
 * m_filtered and the rows of m_list are filled in the same order, so a row number is an index into
 * both. Choices go through commit, and finish gives up the shared active slot before closing.
 */
#include "QHCodeBlockLanguagePicker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<QHCodeBlockLanguagePicker> &activePicker()
{
    // A guarded pointer: a picker deleted while active reads as null instead of dangling.
    static QPointer<QHCodeBlockLanguagePicker> picker;
    return picker;
}

const QHash<QString, QStringList> &aliases()
{
    static const QHash<QString, QStringList> table {
        { QStringLiteral("plaintext"), { QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("plain") } },
    };
    return table;
}

// The caller passes lowercase text; name and identifier are lowered here. Either may match: "c++"
// finds C++ by its name, "cpp" by its identifier.
bool beginsWith(const QHCodeBlockLanguagePicker::Language &language, const QString &lowered)
{
    return language.name.toLower().startsWith(lowered) || language.identifier.toLower().startsWith(lowered);
}

} // namespace

const QList<QHCodeBlockLanguagePicker::Language> &QHCodeBlockLanguagePicker::languages()
{
    // The order of the pairs is the order shown, and it decides which match is preselected: "c"
    // leaves C, C#, C++ and CSS, with C selected.
    static const QList<Language> table = [] {
        const char *const pairs[][2] = { { "Bash", "bash" }, { "C", "c" }, { "C#", "csharp" }, { "C++", "cpp" },
            { "CSS", "css" }, { "Diff", "diff" }, { "Go", "go" }, { "HTML / XML", "xml" }, { "INI / TOML", "ini" },
            { "Java", "java" }, { "JavaScript", "javascript" }, { "JSON", "json" }, { "Kotlin", "kotlin" },
            { "Less", "less" }, { "Lua", "lua" }, { "Makefile", "makefile" }, { "Markdown", "markdown" },
            { "Mermaid", "mermaid" }, { "Objective-C", "objectivec" }, { "PHP", "php" }, { "Perl", "perl" },
            { "Plain text", "plaintext" }, { "Python", "python" }, { "R", "r" }, { "Ruby", "ruby" },
            { "Rust", "rust" }, { "SCSS", "scss" }, { "SQL", "sql" }, { "Shell", "shell" }, { "Swift", "swift" },
            { "TypeScript", "typescript" }, { "YAML", "yaml" } };
        QList<Language> list;
        for (const auto &pair : pairs)
            list.append({ QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]) });
        return list;
    }();
    return table;
}

// An empty query returns the whole table, since every string starts with the empty one. "txt"
// finds Plain text through its alias. Blanks are not trimmed here.
QList<QHCodeBlockLanguagePicker::Language> QHCodeBlockLanguagePicker::matches(const QString &query)
{
    const QString lowered = query.toLower();
    QList<Language> found;
    for (const Language &language : languages()) {
        bool match = beginsWith(language, lowered);
        if (!match) {
            const QStringList words = aliases().value(language.identifier);
            match = std::any_of(
                words.begin(), words.end(), [&lowered](const QString &word) { return word.startsWith(lowered); });
        }
        if (match)
            found.append(language);
    }
    return found;
}

QHCodeBlockLanguagePicker *QHCodeBlockLanguagePicker::active()
{
    return activePicker();
}

QHCodeBlockLanguagePicker::QHCodeBlockLanguagePicker(
    SelectHandler onSelect, CancelHandler onCancel, const QString &initialQuery, QWidget *parent)
    : QHPopover(parent)
    , m_onSelect(std::move(onSelect))
    , m_onCancel(std::move(onCancel))
    , m_filtered(languages())
    , m_pendingInitialQuery(initialQuery)
{
    setBehavior(Behavior::transient);
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(8, 8, 0, 0);
    stack->setSpacing(8);
    m_searchField = new QLineEdit(content);
    m_searchField->setPlaceholderText(QStringLiteral("Filter languages…"));
    m_searchField->installEventFilter(this);
    m_list = new QListWidget(content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    stack->addWidget(m_searchField);
    stack->addWidget(m_list, 1);
    setContentWidget(content);
    setContentSize(QSize(220, 300));
    // textEdited is sent for the user's edits but not for setText, which is why showEvent calls
    // applyFilter itself.
    connect(m_searchField, &QLineEdit::textEdited, this, &QHCodeBlockLanguagePicker::applyFilter);
    // A single click already chooses.
    connect(m_list, &QListWidget::itemClicked, this, [this] { commit(); });
    // Covers a close that did not go through finish. The check keeps a picker that closes late
    // from clearing the slot of its successor.
    connect(this, &QHPopover::closed, this, [this] {
        if (activePicker() == this)
            activePicker() = nullptr;
    });
    for (const Language &language : m_filtered)
        m_list->addItem(language.name);
    if (!m_filtered.isEmpty())
        m_list->setCurrentRow(0);
}

QHCodeBlockLanguagePicker::~QHCodeBlockLanguagePicker() = default;

void QHCodeBlockLanguagePicker::open(const QRect &fenceRect, QWidget *view)
{
    if (activePicker() && activePicker() != this)
        activePicker()->close();
    activePicker() = this;
    showRelativeTo(fenceRect, view, Qt::BottomEdge);
}

void QHCodeBlockLanguagePicker::showEvent(QShowEvent *event)
{
    QHPopover::showEvent(event);
    m_searchField->setFocus(Qt::PopupFocusReason);
    if (m_pendingInitialQuery.isEmpty())
        return;
    // The pending query is emptied first, so a later show does not apply it again. The filter may
    // close the popover from within this event: "rust" leaves one match and is committed at once.
    const QString query = std::exchange(m_pendingInitialQuery, QString());
    m_searchField->setText(query);
    m_searchField->setCursorPosition(int(query.size()));
    applyFilter(query);
}

// Rebuilds the list, then acts on how many languages are left. "java" leaves Java and JavaScript
// and waits; "javas" leaves one and commits it; "zz" leaves none and cancels.
void QHCodeBlockLanguagePicker::applyFilter(const QString &query)
{
    const QString lowered = query.trimmed().toLower();
    m_filtered.clear();
    for (const Language &language : languages()) {
        if (lowered.isEmpty() || beginsWith(language, lowered))
            m_filtered.append(language);
    }
    m_list->clear();
    for (const Language &language : m_filtered)
        m_list->addItem(language.name);
    if (!m_filtered.isEmpty()) {
        m_list->setCurrentRow(0);
        m_list->scrollToItem(m_list->item(0));
    }
    // Clearing the field, or leaving only blanks in it, brings back the full list and neither
    // chooses nor cancels.
    if (lowered.isEmpty())
        return;
    if (m_filtered.isEmpty()) {
        // The copy lets the handler run after finish without reading a member, whatever closing
        // does to the picker. It receives the text untrimmed and in its own case.
        CancelHandler onCancel = m_onCancel;
        finish();
        if (onCancel)
            onCancel(query);
    } else if (m_filtered.size() == 1) {
        commit();
    }
}

void QHCodeBlockLanguagePicker::commit()
{
    const int row = m_list->currentRow();
    // The identifier is copied out before finish for the same reason. With no current row the
    // picker closes and neither handler is called.
    const std::optional<QString> identifier
        = row >= 0 && row < m_filtered.size() ? std::optional(m_filtered.at(row).identifier) : std::nullopt;
    SelectHandler onSelect = m_onSelect;
    finish();
    if (identifier && onSelect)
        onSelect(*identifier);
}

void QHCodeBlockLanguagePicker::finish()
{
    // Cleared before close, so a handler called afterwards finds no active picker and can open
    // another.
    if (activePicker() == this)
        activePicker() = nullptr;
    close();
}

void QHCodeBlockLanguagePicker::moveSelection(int step)
{
    if (m_filtered.isEmpty())
        return;
    // Without a selection currentRow is -1 and counting starts from 0. The ends hold instead of
    // wrapping: with three rows, Down on row 2 stays on row 2.
    const int start = std::max(0, m_list->currentRow());
    const int row = std::clamp(start + step, 0, int(m_filtered.size()) - 1);
    m_list->setCurrentRow(row);
    m_list->scrollToItem(m_list->item(row));
}

bool QHCodeBlockLanguagePicker::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps these keys from the line edit. Escape goes straight to finish, so
    // neither handler hears of it.
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            return true;
        case Qt::Key_Up:
            moveSelection(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commit();
            return true;
        case Qt::Key_Escape:
            finish();
            return true;
        default:
            break;
        }
    }
    return QHPopover::eventFilter(watched, event);
}
