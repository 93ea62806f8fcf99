/*
 * Reduces a note body to what the index keeps, in one pass over its lexer tokens. No-index regions
 * are blanked first; then Walk takes the tokens in order, carrying the heading path, the task line
 * being read and a line counter, and records a task when its line ends. Comments under tasks come
 * from a second pass over the raw lines, which relies on the line number each task was given. The
 * range lookups share the lexing and the fence mask but add up token lengths to find positions,
 * and property tags are sent back through the same extraction.
 */
#include "QHTagExtractor.h"

#include "QHCore/Attachments/QHAttachmentTypes.h"
#include "QHCore/Days/QHCalendar.h"
#include "QHCore/Days/QHDateOnly.h"
#include "QHCore/Lexer/Lexer.h"
#include "QHCore/Lexer/QHWikiLink.h"
#include "QHCore/Properties/QHMultiSelectValue.h"
#include "QHCore/Properties/QHProjectTerms.h"
#include "QHCore/Tasks/QHTaskDue.h"
#include "QHCore/Tasks/QHTaskLiveEvent.h"
#include "QHPlatform/QHUnicode.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace {

using Kind = LToken::Kind;

constexpr qsizetype detailLimit = 200;

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == u' ' || text[from] == u'\t'))
        ++from;
    while (to > from && (text[to - 1] == u' ' || text[to - 1] == u'\t'))
        --to;
    return text.mid(from, to - from);
}

// The first `count` user-perceived characters of the text.
QString leftGraphemes(const QString &text, qsizetype count)
{
    // The finder starts at 0 and gives -1 once no boundary is left, so a text shorter than the
    // count is returned whole. Cutting at a grapheme boundary keeps a letter and its combining
    // accent, or a surrogate pair, together.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    return seen < count ? text : text.left(finder.position());
}

std::optional<QDateTime> localDay(const QString &value)
{
    return QHDateOnly::local().date(value);
}

// The state of the task line being read.
struct TaskLine {
    // Text and metadata are collected only while this is set, from a task marker to the end of its
    // line.
    bool active = false;
    QString text;
    int statusRaw = 0;
    bool isComplete = false;
    bool mayBeOverdue = false;
    std::optional<QDateTime> due;
    std::optional<QDateTime> done;
    std::optional<QDateTime> scheduled;
    int priority = 0;
    std::optional<QString> project;
    QStringList contexts;

    void start(Kind marker)
    {
        *this = TaskLine();
        active = true;
        statusRaw = marker == Kind::task ? 0 : marker == Kind::inProgressTask ? 1 : marker == Kind::doneTask ? 2 : 3;
        // Done (2) and cancelled (3) both close a task, so a cancelled one adds to doneTaskCount
        // and is never overdue.
        isComplete = statusRaw >= 2;
        mayBeOverdue = !isComplete;
    }
};

// Made for a single run, since no state is reset at its start. The terms and the directory are
// held by reference and must outlive the walk; the moment and the calendar are fixed at
// construction, so all due dates of a body are judged alike.
class Walk {
public:
    Walk(const QHProjectTermsSnapshot &terms, const std::optional<QString> &attachmentsDirectory, const QDateTime &now)
        : m_terms(terms)
        , m_attachmentsDirectory(attachmentsDirectory)
        , m_now(now)
        , m_calendar(QHCalendar::current())
    {
    }

    void run(const QList<LToken> &tokens)
    {
        const QList<bool> masked = maskFencedCode(tokens);
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const LToken &token = tokens[i];
            if (masked[i]) {
                // Line ends inside fenced code still count; otherwise tasks below the block would
                // get too small a paragraphIndex and attachDetails would look at the wrong lines.
                if (token.kind == Kind::eol)
                    ++m_line;
                continue;
            }
            // Must come before handle, which clears m_headingMode at a line end; the other way
            // round no heading would reach the path. Tokens of a heading go on to handle too, so a
            // tag in a heading is still collected.
            if (m_headingMode) {
                if (token.kind == Kind::eol || token.kind == Kind::end)
                    closeHeading();
                else
                    token.appendDescription(m_headingText);
            }
            handle(token);
        }
    }

    QHTagExtractor::ExtractionResult result;

    // Fences pair up in order, and the mask is set only when the closing one is found, so an
    // unclosed fence hides nothing: with fences at tokens 2, 9 and 15, tokens 2 to 9 are masked
    // and those from 15 on are read normally.
    static QList<bool> maskFencedCode(const QList<LToken> &tokens)
    {
        QList<bool> masked(tokens.size(), false);
        qsizetype open = -1;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (tokens[i].kind != Kind::codeBlockFence)
                continue;
            if (open < 0) {
                open = i;
            } else {
                for (qsizetype j = open; j <= i; ++j)
                    masked[j] = true;
                open = -1;
            }
        }
        return masked;
    }

private:
    void appendToTask(const LToken &token)
    {
        if (m_task.active)
            token.appendDescription(m_task.text);
    }

    void handle(const LToken &token)
    {
        // Decides whether an image token seen earlier still applies to a url that comes after this
        // token. Kinds that leave it false break that tie.
        bool keepsImageFlag = false;
        switch (token.kind) {
        case Kind::heading:
            m_headingMode = true;
            m_headingLevel = token.number;
            m_headingText.clear();
            keepsImageFlag = true;
            break;
        case Kind::tag: {
            const QString tag = token.text.startsWith(u'#') ? token.text.mid(1) : token.text;
            if (!tag.isEmpty())
                result.tags.insert(tag);
            appendToTask(token);
            keepsImageFlag = true;
            break;
        }
        case Kind::dateRef: {
            const QString ref = token.text.startsWith(u'@') ? token.text.mid(1) : token.text;
            // Only the length is tested, not that these are digits: "@20240131" is kept as
            // "20240131", while a shorter reference stays in the task text but not in dateRefs.
            if (QHUnicode::graphemeCount(ref) == 8)
                result.dateRefs.insert(ref);
            appendToTask(token);
            break;
        }
        case Kind::backLink: {
            // A link names its note by the target alone: "[[Plan#Goals|the goals]]" links to Plan.
            const QString target = QHWikiLink::parse(token.text).target;
            if (!target.isEmpty())
                result.backlinks.insert(target);
            appendToTask(token);
            break;
        }
        case Kind::image:
            appendToTask(token);
            // Returns here because the shared exit below would clear the flag just set.
            m_afterImage = true;
            return;
        case Kind::url:
            noteAttachment(token.text);
            appendToTask(token);
            break;
        case Kind::taskMeta:
            // Metadata stays in the task text as well as being parsed into the task's fields.
            appendToTask(token);
            readMeta(token.text, token.value);
            keepsImageFlag = true;
            break;
        // Footnote references are left out of the task text.
        case Kind::footnoteRef:
            break;
        case Kind::task:
        case Kind::inProgressTask:
        case Kind::doneTask:
        case Kind::cancelledTask:
            // The marker itself is not appended, so the task text begins with what follows it.
            m_task.start(token.kind);
            if (m_task.isComplete)
                ++result.doneTaskCount;
            else
                ++result.activeTaskCount;
            keepsImageFlag = true;
            break;
        case Kind::eol:
        case Kind::end:
            // Emitted before the line counter moves on, so paragraphIndex is the task's own line.
            // The end token does the same for a last line without a newline.
            if (m_task.active)
                emitTask();
            if (token.kind == Kind::eol)
                ++m_line;
            m_task.active = false;
            m_task.mayBeOverdue = false;
            m_headingMode = false;
            keepsImageFlag = true;
            break;
        default:
            appendToTask(token);
            break;
        }
        if (!keepsImageFlag)
            m_afterImage = false;
    }

    // A new heading replaces those of its own level and deeper: with Plan at level 1 and Goals at
    // level 2, a level 2 heading Risks leaves Plan and Risks. A heading without text drops them as
    // well but adds nothing itself.
    void closeHeading()
    {
        QList<std::pair<qint64, QString>> kept;
        for (const auto &entry : std::as_const(m_headings)) {
            if (entry.first < m_headingLevel)
                kept.append(entry);
        }
        m_headings = kept;
        const QString text = trimmedSpacesAndTabs(m_headingText);
        if (!text.isEmpty())
            m_headings.append({ m_headingLevel, text });
        m_headingMode = false;
        m_headingText.clear();
    }

    void readMeta(const QString &key, const QString &value)
    {
        if (!m_task.active)
            return;
        if (key == u"due") {
            // A due value that does not parse leaves an earlier one on the line in place, whereas
            // done and scheduled are overwritten even by an empty result.
            if (const auto day = localDay(value)) {
                m_task.due = day;
                // The cutoff moment itself already counts as overdue.
                if (m_task.mayBeOverdue && m_now >= QHTaskDue::cutoff(*day, m_calendar))
                    ++result.overdueTaskCount;
            }
        } else if (key == u"done") {
            m_task.done = localDay(value);
        } else if (key == u"scheduled") {
            m_task.scheduled = localDay(value);
        } else if (key == u"priority") {
            m_task.priority = QHTaskPriority::rawValue(value);
        } else if (key == u"context" || key == u"contexts") {
            for (const QString &piece : value.split(u',', Qt::SkipEmptyParts)) {
                // Contexts are compared in lower case and keep their first position: "Home,
                // work,home" gives home and work.
                const QString context = trimmedSpacesAndTabs(piece).toLower();
                if (!context.isEmpty() && !m_task.contexts.contains(context))
                    m_task.contexts.append(context);
            }
        } else if (m_terms.isProjectKeyword(key)) {
            // Tested last, so a project keyword that equals one of the fixed keys above has no
            // effect. If a line names several projects, the last one stands.
            m_task.project = value;
        }
    }

    void noteAttachment(QString target)
    {
        // Following an image token, a target of any type may count. A plain link needs an
        // attachable type, tested without its fragment, so "scan.pdf#page=2" is judged as
        // "scan.pdf".
        if (!m_afterImage) {
            const QString beforeFragment = target.section(u'#', 0, 0);
            if (!QHAttachmentTypes::isAttachable(beforeFragment))
                return;
        }
        const QString lower = target.toLower();
        if (lower.startsWith(u"http://") || lower.startsWith(u"https://"))
            return;
        // The prefix is 13 characters long, so ".attachments/a.png#x" ends up as "a.png". A target
        // that is only a fragment becomes empty and is dropped below.
        if (target.startsWith(u".attachments/"))
            target.remove(0, 13);
        target = target.section(u'#', 0, 0);
        if (target.isEmpty())
            return;
        if (m_attachmentsDirectory && !QFileInfo::exists(QDir(*m_attachmentsDirectory).filePath(target)))
            return;
        // A file mentioned twice is listed twice, in body order.
        result.imageAttachments.append(target);
    }

    void emitTask()
    {
        QHTagExtractor::TaskInfo info;
        info.text = trimmedSpacesAndTabs(m_task.text);
        info.isComplete = m_task.isComplete;
        info.statusRaw = m_task.statusRaw;
        info.dueDate = m_task.due;
        info.doneDate = m_task.done;
        info.priority = m_task.priority;
        info.project = m_task.project;
        info.contexts = m_task.contexts;
        info.paragraphIndex = m_line;
        info.scheduledDate = m_task.scheduled;
        for (const auto &entry : std::as_const(m_headings))
            info.headingPath.append(entry.second);
        result.tasks.append(std::move(info));
    }

    const QHProjectTermsSnapshot &m_terms;
    const std::optional<QString> &m_attachmentsDirectory;
    const QDateTime m_now;
    const QHCalendar m_calendar;

    qint64 m_line = 0;
    QList<std::pair<qint64, QString>> m_headings;
    bool m_headingMode = false;
    qint64 m_headingLevel = 0;
    QString m_headingText;
    TaskLine m_task;
    bool m_afterImage = false;
};

qsizetype leadingTabs(const QString &line)
{
    qsizetype count = 0;
    while (count < line.size() && line[count] == u'\t')
        ++count;
    return count;
}

// Quote lines right under a task are its comment.
void attachDetails(const QString &body, QList<QHTagExtractor::TaskInfo> &tasks)
{
    // This is the body as written, not the blanked copy; line numbers from the walk still fit
    // because blanking keeps the newlines.
    const QStringList lines = body.split(u'\n');
    for (auto &task : tasks) {
        if (task.paragraphIndex < 0 || task.paragraphIndex >= lines.size())
            continue;
        const qsizetype indent = leadingTabs(lines[task.paragraphIndex]);
        QStringList pieces;
        qsizetype total = 0;
        for (qsizetype i = task.paragraphIndex + 1; i < lines.size(); ++i) {
            const QString trimmed = trimmedSpacesAndTabs(lines[i]);
            // Stays empty for a bare ">", which puts a blank line into the comment; a mark
            // followed only by spaces is trimmed to the same form. Any other line that is not a
            // quote ends the comment.
            QString piece;
            if (trimmed.startsWith(u"> ")) {
                // Tabs beyond the task's own indent are kept as nesting: under a task with one
                // tab, a quote with two tabs starts with one. A quote indented less gets none.
                const qsizetype extra = leadingTabs(lines[i]) - indent;
                piece = QString(qMax<qsizetype>(extra, 0), u'\t') + trimmed.mid(2);
            } else if (trimmed != u">") {
                break;
            }
            pieces.append(piece);
            total += QHUnicode::graphemeCount(piece);
            // Stops once 200 characters are gathered. Newlines are not in the total, so the exact
            // cut is made after joining: lines of 150 and 120 stop the loop at 270, and the joined
            // 271 are cut to 200.
            if (total > detailLimit - 1)
                break;
        }
        if (!pieces.isEmpty())
            task.detail = leftGraphemes(pieces.join(u'\n'), detailLimit);
    }
}

} // namespace

QString QHTagExtractor::blankingNoIndexRegions(const QString &body)
{
    if (!body.contains(noIndexOpenMarker))
        return body;
    QStringList lines = body.split(u'\n');
    // A marker counts only when alone on its line, spaces and tabs aside. A region that is never
    // closed runs to the end of the body, and a closing marker outside a region is left as
    // ordinary text.
    bool inside = false;
    for (QString &line : lines) {
        const QString trimmed = trimmedSpacesAndTabs(line);
        if (!inside && trimmed == noIndexOpenMarker)
            inside = true;
        else if (inside && trimmed == noIndexCloseMarker)
            inside = false;
        else if (!inside)
            continue;
        // Both marker lines reach this point too, since only lines outside a region are skipped.
        line = QString(QHUnicode::graphemeCount(line), u' ');
    }
    return lines.join(u'\n');
}

QHTagExtractor::ExtractionResult QHTagExtractor::extract(
    const QString &body, const std::optional<QString> &attachmentsDirectory)
{
    // UTC does not shift the overdue test, as QDateTime compares moments whatever their time zone.
    return extract(body, attachmentsDirectory, QDateTime::currentDateTimeUtc());
}

QHTagExtractor::ExtractionResult QHTagExtractor::extract(
    const QString &body, const std::optional<QString> &attachmentsDirectory, const QDateTime &now)
{
    // One snapshot serves both the lexer and the walk, so they agree on what a project keyword is.
    // It must stay alive until the walk is done.
    const QHProjectTermsSnapshot terms = QHProjectTerms::current();
    Lexer lexer(blankingNoIndexRegions(body), terms);
    Walk walk(terms, attachmentsDirectory, now);
    walk.run(lexer.lex());
    ExtractionResult result = std::move(walk.result);
    result.hasActiveTasks = result.activeTaskCount > 0;
    if (!result.tasks.isEmpty())
        attachDetails(body, result.tasks);
    return result;
}

QList<QHRange> QHTagExtractor::tagRanges(const QString &body)
{
    return metadataRanges(body, QHProjectTerms::current()).tags;
}

QHTagExtractor::MetadataRanges QHTagExtractor::metadataRanges(const QString &body, const QHProjectTermsSnapshot &terms)
{
    Lexer lexer(blankingNoIndexRegions(body), terms);
    const QList<LToken> tokens = lexer.lex();
    const QList<bool> masked = Walk::maskFencedCode(tokens);
    MetadataRanges ranges;
    // Position in UTF-16 units, found by adding up the length of each token's description, masked
    // tokens included.
    qsizetype offset = 0;
    QString form;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        form.clear();
        tokens[i].appendDescription(form);
        const Kind kind = tokens[i].kind;
        // The comparison with the original body drops a token whose computed position does not
        // hold the same text, and with it tokens that no longer match what was written.
        if ((kind == Kind::tag || kind == Kind::taskMeta) && !masked[i]
            && QStringView(body).mid(offset, form.size()) == form) {
            if (kind == Kind::tag && form.startsWith(u'#'))
                ranges.tags.append({offset, form.size()});
            else if (kind == Kind::taskMeta && terms.isProjectKeyword(tokens[i].text))
                ranges.projectMeta.append({offset, form.size()});
        }
        offset += form.size();
    }
    return ranges;
}

QSet<QString> QHTagExtractor::extractTags(const QString &body)
{
    return extract(body).tags;
}

QSet<QString> QHTagExtractor::propertyTags(const QMap<QString, QString> &userProperties)
{
    QSet<QString> tags;
    const auto value = userProperties.constFind(QStringLiteral("tags"));
    if (value == userProperties.cend())
        return tags;
    for (QString item : QHMultiSelectValue::parse(*value)) {
        // The length test keeps a lone quote mark from being taken as both ends of a pair. Quotes
        // go before the "#", so "'#work'" becomes "work".
        if (item.size() >= 2 && (item.front() == u'"' || item.front() == u'\'') && item.back() == item.front())
            item = item.mid(1, item.size() - 2).trimmed();
        if (item.startsWith(u'#'))
            item.remove(0, 1);
        if (item.isEmpty())
            continue;
        // The body's rule decides what a tag is: the item must read as exactly that one tag.
        const QSet<QString> read = extractTags(u'#' + item);
        // If the lexer reads only "two" from "#two words", the sets differ and the item is refused
        // rather than shortened.
        if (read.size() == 1 && read.contains(item))
            tags.insert(item);
    }
    return tags;
}
