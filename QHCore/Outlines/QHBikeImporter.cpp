/*
 * Turns a Bike outline's XHTML into Markdown lines in one forward read, with no document tree. An
 * opening "li" pushes a row context worked out from the row above it on the stack, a "p" gathers
 * text and inline marks in a buffer, and the closing "p" writes a row from that buffer and the
 * innermost context. Side data is keyed by line index and recorded as soon as a row's lines are
 * appended, so nothing may later be inserted ahead of them. The public functions run the same
 * parser with different options.
 */
#include "QHBikeImporter.h"

#include "QHBikeDocument.h"

#include "QHCore/Lexer/QHLineSeparators.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace {

using QHBikeImporter::Attributes;

const QSet<QString> &knownRowTypes()
{
    // A type outside this set is written like a body row, and record() keeps its name by line so
    // that it is not lost.
    static const QSet<QString> types { QStringLiteral("body"), QStringLiteral("task"), QStringLiteral("heading"),
        QStringLiteral("quote"), QStringLiteral("code"), QStringLiteral("ordered"), QStringLiteral("unordered"),
        QStringLiteral("hr") };
    return types;
}

const QSet<QString> &bikeTaskStatuses()
{
    // The "data-status" values a task marker can show; a task's other values stay among its extra
    // attributes.
    static const QSet<QString> statuses { QStringLiteral("todo"), QStringLiteral("started"), QStringLiteral("done"),
        QStringLiteral("canceled") };
    return statuses;
}

// Never kept among a row's other attributes.
const QSet<QString> &interpretedNames()
{
    // "data-status" and "data-qh-done" are left out on purpose: rowContext() reads them but
    // decides at its end whether they are also kept.
    static const QSet<QString> names { QStringLiteral("id"), QStringLiteral("data-type"), QStringLiteral("data-done"),
        QStringLiteral("data-qh-note-id"), QStringLiteral("data-qh-id"), QStringLiteral("data-qh-status"),
        QStringLiteral("data-qh-due"), QStringLiteral("data-qh-priority"), QStringLiteral("data-qh-rev"),
        QStringLiteral("data-qh-updated"), QStringLiteral("data-qh-code-language") };
    return names;
}

void sortByName(Attributes &attributes)
{
    // Compares by code unit, so the list does not depend on the order in which the document writes
    // the attributes.
    std::stable_sort(attributes.begin(), attributes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

std::optional<QString> value(const QXmlStreamAttributes &attributes, QLatin1StringView name)
{
    // Matches the full name in exact letter case, unlike element names. An attribute that is
    // present but empty still gives a value; none means it is absent.
    for (const QXmlStreamAttribute &attribute : attributes)
        if (attribute.qualifiedName() == name)
            return attribute.value().toString();
    return std::nullopt;
}

QString nonEmpty(const std::optional<QString> &text)
{
    // Makes an absent value and an empty one look the same to the caller.
    return text.value_or(QString());
}

// What one open "li" carries until its "p" closes. Child rows read the depths and the type of the
// context below them on the stack, so it has to stay there until the "li" ends.
struct LIContext {
    QString dataType;
    bool isDone = false;
    std::optional<QString> status;
    std::optional<QString> due;
    std::optional<QString> priority;
    std::optional<QString> done;
    std::optional<QString> nativeID;
    // "data-done" as written. Its presence alone makes the row done; the value matters for the
    // timestamp and the done date.
    std::optional<QString> nativeDone;
    std::optional<QString> bikeStatus;
    std::optional<QString> codeLanguage;
    Attributes extraAttributes;
    // The "#" count of a heading; other rows inherit it from their parent, so a heading below them
    // continues from that level.
    int headingDepth = 0;
    // Leading tabs of the row's lines. It starts again at 0 directly under a heading.
    int contentDepth = 0;
    // Set for a heading that would be level 7 or deeper, which Markdown lacks; it is written as an
    // indented body line.
    bool isDemotedHeading = false;
};

// Rows nested deeper stay at this many tabs: a child of a row at 20 gets min(21, 20) = 20.
constexpr int kMaxContentDepth = 20;

// Good for one run() only, since that moves the result out and leaves the stack, counters and
// lines as they ended.
class BikeParser {
public:
    explicit BikeParser(const QHBikeImporter::Options &options)
        : m_options(options)
    {
    }

    QHBikeImporter::BikeImportResult run(const QByteArray &data)
    {
        QXmlStreamReader reader(data);
        // Names are then compared as written, prefix included, so "x:li" is not taken for "li".
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                startElement(reader.qualifiedName(), reader.attributes());
                break;
            case QXmlStreamReader::EndElement:
                endElement(reader.qualifiedName());
                break;
            case QXmlStreamReader::Characters:
                // Text between tags, such as the indentation of the XHTML, lies outside a "p" and
                // is dropped here; so are CDATA sections.
                if (m_inParagraph && m_skipDepth == 0 && !reader.isCDATA())
                    m_textBuffer += reader.text();
                break;
            default:
                break;
            }
        }
        // The loop also ends on a parse error, so this has to be asked before the result is used.
        // It comes before the root list check, so broken XML is reported as such even when no list
        // was reached.
        if (reader.hasError())
            throw QHBikeImporter::BikeImportError(QHBikeImporter::BikeImportError::Kind::invalidXML,
                QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber()));
        if (!m_foundRootUL)
            throw QHBikeImporter::BikeImportError(QHBikeImporter::BikeImportError::Kind::noRootList);
        m_result.body = m_lines.join(u'\n');
        m_result.title = m_firstHeadingTitle;
        return std::move(m_result);
    }

private:
    void append(QStringView text)
    {
        // Inline marks, links and breaks outside a paragraph thus add nothing.
        if (m_inParagraph)
            m_textBuffer += text;
    }

    // Element names compare in any letter case.
    static bool is(QStringView name, QStringView lower) { return name.compare(lower, Qt::CaseInsensitive) == 0; }
    // The Markdown that opens and closes an inline element, or nothing for other elements.
    static QStringView inlineMark(QStringView name)
    {
        if (is(name, u"strong") || is(name, u"b"))
            return u"**";
        if (is(name, u"em") || is(name, u"i"))
            return u"*";
        if (is(name, u"code"))
            return u"`";
        if (is(name, u"del") || is(name, u"s"))
            return u"~~";
        if (is(name, u"mark"))
            return u"==";
        return {};
    }

    void startElement(QStringView name, const QXmlStreamAttributes &attributes)
    {
        // Counts open elements inside a skipped one so that the right end tag stops the skipping:
        // for a head holding one "meta" the depth goes 1, 2, 1, 0.
        if (m_skipDepth > 0) {
            ++m_skipDepth;
            return;
        }
        if (is(name, u"head")) {
            m_skipDepth = 1;
        } else if (is(name, u"ul")) {
            // Only an outermost list supplies the root's id and attributes. Should a second
            // outermost list follow, its values replace those of the first, while the rows of both
            // are kept.
            if (++m_ulDepth == 1) {
                m_foundRootUL = true;
                m_result.rootID = value(attributes, QLatin1StringView("id"));
                m_result.rootExtraAttributes.clear();
                for (const QXmlStreamAttribute &attribute : attributes) {
                    const QString key = attribute.qualifiedName().toString();
                    if (key != u"id" && key != u"data-qh-note-id")
                        m_result.rootExtraAttributes.append({ key, attribute.value().toString() });
                }
                sortByName(m_result.rootExtraAttributes);
            } else {
                m_foundRootUL = true;
            }
        } else if (is(name, u"li")) {
            // The context is worked out before it is pushed, because rowContext() takes the top of
            // the stack as the parent.
            m_liStack.append(rowContext(attributes));
        } else if (is(name, u"p")) {
            m_inParagraph = true;
            m_textBuffer.clear();
            m_textBuffer.reserve(128);
        } else if (const QStringView mark = inlineMark(name); !mark.isEmpty()) {
            append(mark);
        } else if (is(name, u"a")) {
            if (!m_inParagraph)
                return;
            const QString target = value(attributes, QLatin1StringView("href")).value_or(QString());
            // Such a link loses its target and brackets but keeps its label as plain text: with no
            // href stored, the end tag adds nothing either.
            if (target.toLower().startsWith(u"javascript:")) {
                m_currentHref.reset();
            } else {
                m_currentHref = target;
                append(u"[");
            }
        } else if (is(name, u"span")) {
            // The mode waits here for the next "img" in the paragraph, which uses it up, so it
            // applies to one picture.
            if (m_inParagraph)
                m_pendingAttachmentMode = value(attributes, QLatin1StringView("mode"));
        } else if (is(name, u"img")) {
            if (!m_inParagraph)
                return;
            const QString source = value(attributes, QLatin1StringView("src")).value_or(QString());
            const QString alt = value(attributes, QLatin1StringView("alt")).value_or(QString());
            // A picture without a source leaves no Markdown, not even its alt text, but still uses
            // up the waiting mode.
            if (!source.isEmpty()) {
                append(QString(QStringLiteral("![") + alt + QStringLiteral("](") + source + QStringLiteral(")")));
                if (m_pendingAttachmentMode)
                    m_pendingRowAttachmentModes.insert(source, *m_pendingAttachmentMode);
            }
            m_pendingAttachmentMode.reset();
        } else if (is(name, u"br")) {
            // A break becomes a line feed for now; emitRow() keeps it in code and quote rows and
            // turns it into a space elsewhere.
            append(u"\n");
        }
    }

    void endElement(QStringView name)
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (is(name, u"ul")) {
            --m_ulDepth;
        } else if (is(name, u"li")) {
            if (!m_liStack.isEmpty())
                m_liStack.removeLast();
        } else if (is(name, u"p")) {
            // A paragraph outside every "li" writes no row; its text stays in the buffer until the
            // next "p" clears it.
            if (m_inParagraph && !m_liStack.isEmpty()) {
                m_inParagraph = false;
                emitRow(std::exchange(m_textBuffer, QString()), m_liStack.last());
            } else {
                m_inParagraph = false;
            }
        } else if (const QStringView mark = inlineMark(name); !mark.isEmpty()) {
            append(mark);
        } else if (is(name, u"a")) {
            // The href is present only if the opening tag wrote "[", so brackets stay paired. A
            // link without an href attribute has an empty target and gives "[text]()".
            if (m_inParagraph && m_currentHref)
                append(QString(QStringLiteral("](") + *m_currentHref + QStringLiteral(")")));
            m_currentHref.reset();
        }
    }

    // Reads a row's attributes and derives its depths from the parent on top of the stack.
    // Although const, it also files the timestamps of done tasks in the mutable result.
    LIContext rowContext(const QXmlStreamAttributes &attributes) const
    {
        LIContext row;
        std::optional<QString> status;
        // One pass: the names read here are taken out, every other one kept as it stands.
        for (const QXmlStreamAttribute &attribute : attributes) {
            const QStringView key = attribute.qualifiedName();
            const QStringView value = attribute.value();
            if (key == u"id") {
                row.nativeID = value.toString();
                continue;
            }
            if (key.startsWith(u"data-")) {
                const QStringView rest = key.sliced(5);
                if (rest == u"type") {
                    row.dataType = value.toString();
                    continue;
                }
                if (rest == u"done") {
                    row.nativeDone = value.toString();
                    continue;
                }
                // Unlike the names handled with "continue", these two fall through and are also
                // kept as extra attributes; the end of this method takes them out again where they
                // are not needed. An unknown "data-qh-" name is kept as well.
                if (rest == u"status")
                    status = value.toString();
                else if (rest == u"qh-done")
                    row.done = value.toString();
                else if (rest.startsWith(u"qh-") && interpretedNames().contains(key.toString())) {
                    if (rest == u"qh-status")
                        row.status = value.toString();
                    else if (rest == u"qh-due")
                        row.due = value.toString();
                    else if (rest == u"qh-priority")
                        row.priority = value.toString();
                    else if (rest == u"qh-code-language" && !value.isEmpty())
                        row.codeLanguage = value.toString();
                    // Reached by every interpreted "data-qh-" name, so those without a branch of
                    // their own, such as "data-qh-rev", are dropped.
                    continue;
                }
            }
            row.extraAttributes.append({ key.toString(), value.toString() });
        }
        if (row.dataType.isNull())
            row.dataType = QStringLiteral("body");
        row.isDone = row.nativeDone.has_value();
        const bool isTask = row.dataType == u"task";

        if (isTask && row.isDone && row.nativeID && !row.nativeID->isEmpty())
            m_result.doneTimestamps.insert(*row.nativeID, *row.nativeDone);

        int parentHeading = 0;
        int parentContent = 0;
        // A row at the top of the outline counts as lying under a heading and so gets no tabs.
        bool headingParent = true;
        if (!m_liStack.isEmpty()) {
            const LIContext &parent = m_liStack.last();
            parentHeading = parent.headingDepth;
            parentContent = parent.contentDepth;
            headingParent = parent.dataType == u"heading" && !parent.isDemotedHeading;
        }
        if (row.dataType == u"heading") {
            // A heading inside level 2 becomes level 3. Inside level 6 it is demoted: the heading
            // depth stays 6 and it gets one tab more than its parent, so under a level 6 heading
            // with 0 tabs it has 1, and its own children have 2.
            if (parentHeading + 1 <= 6) {
                row.headingDepth = parentHeading + 1;
            } else {
                row.headingDepth = parentHeading;
                row.contentDepth = std::min(parentContent + 1, kMaxContentDepth);
                row.isDemotedHeading = true;
            }
        } else {
            row.headingDepth = parentHeading;
            // Under a real heading the nesting is already shown by the heading, so content starts
            // at 0; under any other row, a demoted heading included, it goes one deeper.
            row.contentDepth = headingParent ? 0 : std::min(parentContent + 1, kMaxContentDepth);
        }

        if (isTask && status && bikeTaskStatuses().contains(*status))
            row.bikeStatus = status;
        // A recognized status leaves the extra attributes unless "data-done" is there too.
        // "data-qh-done" leaves those of a task that neither "data-done" nor a "done" status marks
        // as done; an absent status compares as unequal to "done".
        const bool dropStatus = row.bikeStatus && !row.isDone;
        const bool dropOwnDone = isTask && row.done && !row.isDone && row.bikeStatus != u"done";
        if (dropStatus || dropOwnDone)
            row.extraAttributes.removeIf([&](const auto &entry) {
                return (dropStatus && entry.first == u"data-status") || (dropOwnDone && entry.first == u"data-qh-done");
            });
        if (row.extraAttributes.size() > 1)
            sortByName(row.extraAttributes);
        return row;
    }

    // Asks the sources in order of rank: "data-qh-status", then "data-status", then whether
    // "data-done" is present. So "in-progress" gives "- [/] " even on a row with "data-done". A
    // value the chain does not know falls through to the next source; note the two spellings
    // "cancelled" and "canceled".
    static QString taskMarker(const LIContext &row)
    {
        if (row.status == u"not-started")
            return QStringLiteral("- [ ] ");
        if (row.status == u"in-progress")
            return QStringLiteral("- [/] ");
        if (row.status == u"done")
            return QStringLiteral("- [x] ");
        if (row.status == u"cancelled")
            return QStringLiteral("- [-] ");
        if (row.bikeStatus == u"todo")
            return QStringLiteral("- [ ] ");
        if (row.bikeStatus == u"started")
            return QStringLiteral("- [/] ");
        if (row.bikeStatus == u"done")
            return QStringLiteral("- [x] ");
        if (row.bikeStatus == u"canceled")
            return QStringLiteral("- [-] ");
        return row.isDone ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ");
    }

    QString withInlineFields(QString text, const LIContext &row) const
    {
        const QString due = nonEmpty(row.due);
        // A field already typed in the row's text wins over the attribute, so it is not written
        // twice. The test is a substring search over the whole text.
        if (!due.isEmpty() && !text.contains(u"due:"))
            text += QStringLiteral(" due:") + due;
        const QString priority = nonEmpty(row.priority);
        if (!priority.isEmpty() && !text.contains(u"priority:"))
            text += QStringLiteral(" priority:") + priority;
        if (m_options.emitDoneDateInBody && !text.contains(u"done:")) {
            // "data-qh-done" comes first; otherwise the part of "data-done" before its "T" is
            // used, or the whole value when it has no "T".
            QString doneDate = nonEmpty(row.done);
            if (doneDate.isEmpty() && !nonEmpty(row.nativeDone).isEmpty())
                doneDate = row.nativeDone->section(u'T', 0, 0);
            if (!doneDate.isEmpty())
                text += QStringLiteral(" done:") + doneDate;
        }
        return text;
    }

    // Appends a row's Markdown lines, then records the side data for exactly the lines from
    // "first" to the end of the list.
    void emitRow(QString text, const LIContext &row)
    {
        m_foundRootUL = true;
        qsizetype first = m_lines.size();
        if (QHLineSeparators::containsAny(text))
            text = QHLineSeparators::toSpaces(text);
        // Any other row must stay on a single line, since a line feed would begin a new Markdown
        // line without the row's marker: "a", a break and "b" in a body row become "a b".
        const bool keepsBreaks = row.dataType == u"code" || row.dataType == u"quote";
        if (!keepsBreaks)
            text.replace(u'\n', u' ');
        const QString indent(row.contentDepth, u'\t');

        // Leaving a depth forgets the numbering below it. Two items at depth 1 under item 1 are
        // numbered 1 and 2; after item 2 at depth 0, the next item at depth 1 is 1 again. A row of
        // another type at the same depth restarts that depth, a deeper one does not, and a heading
        // restarts all.
        for (auto it = m_orderedCounters.begin(); it != m_orderedCounters.end();)
            it = it.key() > row.contentDepth ? m_orderedCounters.erase(it) : std::next(it);
        const QString type = row.isDemotedHeading ? QStringLiteral("body") : row.dataType;
        int number = 0;
        if (row.dataType == u"ordered") {
            number = m_orderedCounters.value(row.contentDepth, 0) + 1;
            m_orderedCounters.insert(row.contentDepth, number);
        } else if (row.dataType == u"heading") {
            m_orderedCounters.clear();
        } else {
            m_orderedCounters.remove(row.contentDepth);
        }

        if (type == u"heading") {
            if (m_options.blankLineBeforeHeadings && !m_lines.isEmpty())
                m_lines.append(QString());
            m_lines.append(QString(std::max(1, row.headingDepth), u'#') + u' ' + text);
            // The first heading sets the title even when its text is empty; demoted headings do
            // not come here.
            if (!m_firstHeadingTitle)
                m_firstHeadingTitle = text;
        } else if (type == u"task") {
            m_lines.append(indent + taskMarker(row) + withInlineFields(text, row));
        } else if (type == u"ordered") {
            m_lines.append(indent + QString::number(number) + QStringLiteral(". ") + text);
        } else if (type == u"unordered") {
            m_lines.append(indent + QStringLiteral("- ") + text);
        } else if (type == u"quote") {
            // Each line needs its own marker. Empty text splits into one empty piece, so the row
            // still gets a line.
            for (const QString &piece : text.split(u'\n'))
                m_lines.append(indent + QStringLiteral("> ") + piece);
        } else if (type == u"code") {
            static const QString fence = QStringLiteral("```");
            const QStringList pieces = text.split(u'\n');
            if (m_lastEmittedWasCode && !m_lines.isEmpty() && m_lines.last() == fence) {
                m_lines.removeLast();
                first = m_lines.size();
                m_lines.append(pieces);
                m_lines.append(fence);
            } else {
                m_lines.append(fence + row.codeLanguage.value_or(QString()));
                m_lines.append(pieces);
                m_lines.append(fence);
            }
        } else if (type == u"hr") {
            m_lines.append(indent + QStringLiteral("---"));
        } else if (!text.isEmpty()) {
            m_lines.append(indent.isEmpty() ? std::move(text) : indent + text);
        } else if (m_options.preserveEmptyRows) {
            // Without this option an empty row writes no line and so has no side data; with it the
            // line holds just the row's tabs.
            m_lines.append(indent);
        }
        // Set even when the row wrote no line, so an empty row between two code rows still keeps
        // their fences apart.
        m_lastEmittedWasCode = row.dataType == u"code";
        record(row, first);
        // Cleared only after record() has read them, so that the next row does not inherit these
        // pictures.
        m_pendingRowAttachmentModes.clear();
    }

    void record(const LIContext &row, qsizetype first)
    {
        const qsizetype end = m_lines.size();
        if (first >= end)
            return;
        std::optional<QString> id = row.nativeID;
        // Comes after the check for written lines, so no id is made for a row that left none. An
        // "id" attribute that is present but empty counts as an id.
        if (!id && m_options.mintMissingRowIDs) {
            id = QHBikeDocument::mintRowID();
            m_result.mintedRowIDs.insert(*id);
        }
        // Noted only where the Markdown cannot show the type: an unknown one, or a heading written
        // as body.
        std::optional<QString> type;
        if (!knownRowTypes().contains(row.dataType))
            type = row.dataType;
        else if (row.isDemotedHeading)
            type = QStringLiteral("heading");
        // A row of several lines, such as a quote or code block, repeats its id and attributes on
        // each of them.
        for (qsizetype line = first; line < end; ++line) {
            if (id)
                m_result.rowIDs.insert(line, *id);
            if (type)
                m_result.rowTypes.insert(line, *type);
            if (!row.extraAttributes.isEmpty())
                m_result.rowExtraAttributes.insert(line, row.extraAttributes);
            if (!m_pendingRowAttachmentModes.isEmpty())
                m_result.rowAttachmentModes.insert(line, m_pendingRowAttachmentModes);
        }
    }

    QHBikeImporter::Options m_options;
    // Mutable because the const rowContext() adds done timestamps to it.
    mutable QHBikeImporter::BikeImportResult m_result;
    QStringList m_lines;
    std::optional<QString> m_firstHeadingTitle;
    bool m_foundRootUL = false;
    // The open "li" elements, innermost last.
    QList<LIContext> m_liStack;
    bool m_inParagraph = false;
    QString m_textBuffer;
    std::optional<QString> m_currentHref;
    int m_ulDepth = 0;
    int m_skipDepth = 0;
    std::optional<QString> m_pendingAttachmentMode;
    QMap<QString, QString> m_pendingRowAttachmentModes;
    bool m_lastEmittedWasCode = false;
    // Content depth to the last number written there.
    QMap<int, int> m_orderedCounters;
};

} // namespace

QString QHBikeImporter::BikeImportError::errorDescription() const
{
    if (m_kind == Kind::noRootList)
        return QStringLiteral("No outline found \u2014 expected <ul> inside <body>.");
    return QStringLiteral("Invalid XML: ") + m_underlying;
}

QHBikeImporter::BikeImportResult QHBikeImporter::importResult(const QByteArray &data, const Options &options)
{
    return BikeParser(options).run(data);
}

QHBikeImporter::BikeImportResult QHBikeImporter::roundTripResult(const QByteArray &data, bool mintMissingRowIDs)
{
    // The values go by position, in the order the fields of Options are declared.
    return importResult(data, Options { false, false, true, mintMissingRowIDs });
}

QHBikeImporter::PlainImport QHBikeImporter::markdownFromBike(const QByteArray &data)
{
    // The ids, types and attributes are dropped here, as a plain note has no place for them.
    BikeImportResult result = importResult(data, Options { true, true, false, false });
    return { std::move(result.title), std::move(result.body) };
}
