#include "QHCore/DocumentModel/QHEditScript.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include <QHash>
#include <QSet>

#include <array>

namespace {

// Characters typed one at a time: letters, and the ones that change what a line is.
constexpr std::array<char16_t, 18> kTyped { u'a', u'e', u'x', u' ', u'\t', u'#', u'-', u'*', u'>', u'`', u'|', u'[',
    u']', u'1', u'.', u':', u'<', u'!' };

// Text pasted: Markdown blocks, and line ends of every kind.
const std::array<QString, 16> &snippets()
{
    static const std::array<QString, 16> all {
        QStringLiteral("```\ncode\n```\n"),
        QStringLiteral("```swift\n"),
        QStringLiteral("| a | b |\n|:--|--:|\n| 1 | 2 |\n"),
        QStringLiteral("|---|\n"),
        QStringLiteral("<!-- note\nhidden\n-->\n"),
        QStringLiteral("-->"),
        QStringLiteral("<!--\n"),
        QStringLiteral("# Heading\n\tbody\n"),
        QStringLiteral("- [ ] task\n\t- [x] done\n"),
        QStringLiteral("> quote\n> > deeper\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("line one\r\nline two\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("a\u2028b\u2029c\u0085"),
        QStringLiteral("1. first\n2. second\n"),
        QStringLiteral("  \n---\n"),
    };
    return all;
}

QString describe(const QHRange &range)
{
    return QStringLiteral("%1+%2").arg(range.location).arg(range.length);
}

} // namespace

QHEditScript::QHEditScript(QHHeadlessTextMutator &editor)
    : m_editor(editor)
{
}

QHEditScript::Edit QHEditScript::nextEdit(const Source &draw) const
{
    const QString text = m_editor.string();
    const qsizetype length = text.size();
    // Half of the edits happen at the start of a line, where they change what the line is.
    const auto position = [&] {
        qsizetype at = qsizetype(draw(quint32(length + 1)));
        if (draw(2) == 0) {
            while (at > 0 && !QHLineSeparators::isTerminator(text[at - 1]))
                --at;
        }
        return at;
    };
    const auto stretch = [&](qsizetype from, qsizetype most) {
        return std::min<qsizetype>(qsizetype(draw(quint32(most + 1))), length - from);
    };
    switch (draw(20)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: // typing
        return { { position(), 0 }, QString(QChar(kTyped[draw(quint32(kTyped.size()))])), QStringLiteral("Typing") };
    case 7:
    case 8:
    case 9: // Return
        return { { position(), 0 }, QStringLiteral("\n"), QStringLiteral("Typing") };
    case 10:
    case 11: { // paste, at the caret or over a selection
        const qsizetype at = position();
        const qsizetype replaced = draw(2) == 0 ? 0 : stretch(at, 40);
        return { { at, replaced }, snippets()[draw(quint32(snippets().size()))], QStringLiteral("Paste") };
    }
    case 12:
    case 13:
    case 14: { // backspace
        const qsizetype at = position();
        return { { std::max<qsizetype>(at - 1, 0), at > 0 ? 1 : 0 }, QString(), QStringLiteral("Typing") };
    }
    case 15:
    case 16:
    case 17:
    case 18: { // several lines deleted
        const qsizetype at = position();
        return { { at, stretch(at, 120) }, QString(), QStringLiteral("Delete") };
    }
    default: // select all and delete
        return { { 0, length }, QString(), QStringLiteral("Delete") };
    }
}

QString QHEditScript::apply(const Edit &edit)
{
    const QHParagraphList &rows = m_editor.core().paragraphs();
    // Rows wholly before or after the edit, by their place from the start and from the end.
    QList<std::pair<qsizetype, QUuid>> before;
    QList<std::pair<qsizetype, QUuid>> after;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QHRange range = rows.rangeAt(i);
        if (range.end() < edit.range.location)
            before.append({ i, rows.at(i).id });
        else if (range.location > edit.range.end())
            after.append({ rows.size() - i, rows.at(i).id });
    }
    m_editor.edit(edit.range, edit.text, edit.actionName);
    const QString what = QStringLiteral("after %1 %2 \"%3\": ").arg(edit.actionName, describe(edit.range), edit.text);
    if (const QString problem = check(); !problem.isEmpty())
        return what + problem;
    for (const auto &[index, id] : std::as_const(before)) {
        if (index >= rows.size() || rows.at(index).id != id)
            return what + QStringLiteral("untouched row %1 lost its identity").arg(index);
    }
    for (const auto &[fromEnd, id] : std::as_const(after)) {
        const qsizetype index = rows.size() - fromEnd;
        if (index < 0 || rows.at(index).id != id)
            return what + QStringLiteral("untouched row %1 from the end lost its identity").arg(fromEnd);
    }
    return {};
}

QString QHEditScript::check() const
{
    const QHDocumentCore &core = m_editor.core();
    if (const QString difference = differenceFromFreshBuild(core); !difference.isEmpty())
        return difference;
    QSet<QUuid> ids;
    for (const Paragraph &row : core.paragraphs())
        ids.insert(row.id);
    if (ids.size() != core.paragraphs().size())
        return QStringLiteral("two rows share an identity");
    if (core.savableState(std::nullopt).body != m_editor.string())
        return QStringLiteral("the saved body differs from the text");
    return {};
}

QString QHEditScript::undoAll(const QString &expected)
{
    QHUndoManager &undo = m_editor.undoManager();
    for (int step = 0; undo.canUndo(); ++step) {
        undo.undo();
        if (const QString problem = check(); !problem.isEmpty())
            return QStringLiteral("after undo %1: ").arg(step) + problem;
    }
    return m_editor.string() == expected ? QString() : QStringLiteral("undoing everything did not give the first text");
}

QString QHEditScript::redoAll(const QString &expected)
{
    QHUndoManager &undo = m_editor.undoManager();
    for (int step = 0; undo.canRedo(); ++step) {
        undo.redo();
        if (const QString problem = check(); !problem.isEmpty())
            return QStringLiteral("after redo %1: ").arg(step) + problem;
    }
    return m_editor.string() == expected ? QString() : QStringLiteral("redoing everything did not give the last text");
}

QString QHEditScript::differenceFromFreshBuild(const QHDocumentCore &core)
{
    const QString text = core.mutator()->string();
    const QHParagraphList &cache = core.paragraphs();
    // An emptied note keeps one blank row until text arrives.
    if (text.isEmpty() && cache.size() == 1 && cache.at(0).range == QHRange {})
        return {};
    QHHeadlessTextMutator fresh(text);
    fresh.core().setCapabilities(core.capabilities());
    fresh.core().buildParagraphCache();
    const QHParagraphList &built = fresh.core().paragraphs();
    if (cache.size() != built.size())
        return QStringLiteral("%1 rows, a full build has %2").arg(cache.size()).arg(built.size());
    for (qsizetype i = 0; i < cache.size(); ++i) {
        const Paragraph &a = cache.at(i);
        const Paragraph &b = built.at(i);
        QStringList fields;
        if (a.range != b.range)
            fields << QStringLiteral("range %1 (built %2)").arg(describe(a.range), describe(b.range));
        if (a.type != b.type)
            fields << QStringLiteral("type %1 (built %2)").arg(toString(a.type), toString(b.type));
        if (a.tabLevel != b.tabLevel)
            fields << QStringLiteral("tabLevel");
        if (a.quoteLevel != b.quoteLevel)
            fields << QStringLiteral("quoteLevel");
        if (a.inCodeBlock != b.inCodeBlock)
            fields << QStringLiteral("inCodeBlock");
        if (a.isUnpairedFence != b.isUnpairedFence)
            fields << QStringLiteral("isUnpairedFence");
        if (a.inTable != b.inTable || a.tableRole != b.tableRole)
            fields << QStringLiteral("table role");
        if (a.inComment != b.inComment)
            fields << QStringLiteral("inComment");
        if (a.hasChildren != b.hasChildren)
            fields << QStringLiteral("hasChildren");
        if (a.childrenAreFolded != b.childrenAreFolded)
            fields << QStringLiteral("childrenAreFolded");
        if (a.text != b.text)
            fields << QStringLiteral("text");
        if (!a.attrText || !b.attrText || a.attrText->string() != b.attrText->string())
            fields << QStringLiteral("attrText");
        if (!fields.isEmpty()) {
            return QStringLiteral("row %1 \"%2\": %3")
                .arg(i)
                .arg(b.text.value_or(QString()))
                .arg(fields.join(QStringLiteral(", ")));
        }
    }
    return {};
}
