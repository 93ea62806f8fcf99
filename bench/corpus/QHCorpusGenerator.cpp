/*
 * Builds synthetic Markdown notes from a seed and a note number, and can write a whole collection
 * of them to a folder. generateNote() decides which application a note should seem to come from,
 * then hands over to a NoteWriter, which appends random blocks to one body until it reaches a
 * target size and puts front matter on top last. Everything random comes from Random streams keyed
 * by seed and note number, so a note can be made alone, without the ones before it. The order of
 * draws is part of the output: adding, dropping or moving a draw changes the text that follows it.
 */
#include "QHCorpusGenerator.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace QHCorpus {
namespace {

// A self-contained generator (splitmix64 to seed xoshiro256**): the standard distributions may
// change their output between library versions, and a corpus must stay the same everywhere so
// that benchmark numbers and test failures compare across machines.
class Random {
public:
    // Streams of one seed are kept apart by multiplying the stream number by an odd constant,
    // which maps different streams to different values. The four state words come from successive
    // splitmix64 steps and therefore differ from each other, so they can't all be zero, a state
    // xoshiro would never leave.
    Random(quint64 seed, quint64 stream)
    {
        quint64 x = seed;
        x = splitmix64(x) ^ ((stream + 1) * 0xD1B54A32D192ED03ull);
        for (quint64 &word : m_state)
            word = splitmix64(x);
    }

    // One xoshiro256** step: the result is taken from the old state, before the words are mixed.
    // The xor lines depend on each other's results, so their order matters.
    quint64 next()
    {
        const quint64 result = rotl(m_state[1] * 5, 7) * 9;
        const quint64 t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // 0 <= result < n; the slight bias of a modulo does not matter for a corpus.
    int below(int n) { return n <= 1 ? 0 : static_cast<int>((next() >> 16) % static_cast<quint64>(n)); }
    // Both ends are included: between(1, 3) gives 1, 2 or 3. When high is not above low it returns
    // low, and below() then takes nothing from the stream.
    int between(int low, int high) { return low + below(high - low + 1); }
    // Takes one draw whatever the percentage, so changing a percentage doesn't by itself shift
    // later draws. 0 is never true and 100 always is.
    bool chance(int percent) { return below(100) < percent; }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // is at least 0 and always below 1.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    template <typename T, size_t N> const T &pick(const std::array<T, N> &items) { return items[below(int(N))]; }

    // An index chosen by weight.
    int weighted(std::initializer_list<int> weights)
    {
        // With weights 50, 25, 25 a roll of 60 fails the first test, becomes 10, and is under 25,
        // so the result is 1. Weights need not add up to 100; only their share of the total
        // counts.
        int total = 0;
        for (int w : weights)
            total += w;
        int roll = below(total);
        int index = 0;
        for (int w : weights) {
            if (roll < w)
                return index;
            roll -= w;
            ++index;
        }
        // Reached only when no weight is positive: the last index is returned, or -1 for an empty
        // list.
        return index - 1;
    }

private:
    // Advances the state it is given as well as returning a mixed value, so repeated calls on one
    // variable give a sequence.
    static quint64 splitmix64(quint64 &state)
    {
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // k must lie between 1 and 63, since a shift by 64 bits is undefined.
    static quint64 rotl(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }

    std::array<quint64, 4> m_state {};
};

// pick() takes a draw modulo the table's size, so adding, removing or reordering entries in this
// or the tables below changes the notes a seed gives.
constexpr std::array kWords = { "the", "plan", "meeting", "notes", "review", "draft", "budget", "team", "design",
    "release", "customer", "feedback", "schedule", "sprint", "backlog", "garden", "recipe", "book", "chapter", "idea",
    "research", "question", "answer", "summary", "project", "client", "invoice", "travel", "weekend", "morning",
    "evening", "list", "outline", "reference", "quote", "workflow", "server", "database", "migration", "index",
    "search", "editor", "paragraph", "token", "window", "keyboard", "shortcut", "theme", "colour", "layout", "and",
    "or", "with", "for", "from", "about", "after", "before", "during", "while", "should", "could", "will", "might",
    "must", "is", "was", "has", "needs", "keeps", "makes", "takes", "moves", "checks", "writes", "reads", "quickly",
    "carefully", "again", "later", "today", "tomorrow", "every", "some", "most", "few", "new", "old", "small", "large",
    "clear", "simple", "important", "open", "final", "second", "third", "several", "a", "an", "to", "of", "in", "on",
    "at" };

// Text the lexers must step over by scalars: accents (precomposed and combining), CJK, emoji
// outside the basic plane, and a joined emoji sequence.
constexpr std::array kForeignWords
    = { "café", "naïve", "résumé", "Zürich", "São Paulo", "Ærøskøbing", "jalapeño", "crème brûlée", "Cafe\xCC\x81",
          "会议记录", "東京", "计划", "メモ", "한국어", "Ελληνικά", "Привет", "🚀", "✅", "🎉", "📌", "👩‍💻", "🇩🇪" };

constexpr std::array kTitleWords = { "Quarterly", "Planning", "Review", "Reading", "Notes", "Garden", "Kitchen",
    "Project", "Roadmap", "Ideas", "Journal", "Research", "Interview", "Retrospective", "Budget", "Travel", "Recipes",
    "Meeting", "Design", "Release", "Checklist", "Weekly", "Lisbon", "Café", "Zürich", "Sketches", "Inbox", "Archive" };

constexpr std::array kTags = { "work", "home", "reading", "ideas", "inbox", "later", "health", "finance", "travel",
    "writing", "research", "family", "urgent", "someday", "book-club", "2024", "café", "日本" };

constexpr std::array kProjects = { "Acme", "Apollo", "Garden", "Website", "Thesis", "Move", "Kitchen", "Q3-Launch" };

constexpr std::array kTaskVerbs = { "Call", "Email", "Write", "Review", "Send", "Book", "Fix", "Plan", "Buy", "Prepare",
    "Update", "Read", "Clean", "Draft", "Check", "Order", "Pay", "Renew", "Schedule", "Ask" };

constexpr std::array kContexts = { "home", "office", "phone", "errands", "computer", "garden" };
constexpr std::array kPriorities = { "high", "medium", "low" };
constexpr std::array kRepeats = { "every-day", "every-week", "every-2-weeks", "every-month", "every-year" };
constexpr std::array kCallouts = { "NOTE", "TIP", "IMPORTANT", "WARNING", "CAUTION" };
// Several snippets hold characters that would be markup outside code. inlineConstruct() puts them
// between single backticks, so an entry must not contain a backtick itself.
constexpr std::array kCodeSnippets = { "git rebase -i", "QString::fromUtf8", "x * y", "a == b", "~/notes",
    "npm install", "SELECT * FROM notes", "std::vector<int>", "--force", "#include", "[x]" };
constexpr std::array kAuthors = { "Ada Lovelace", "Grace Hopper", "José Martín", "Søren Kierkegaard", "Mei Chen" };
constexpr std::array kStatuses = { "draft", "active", "review", "done", "archived" };
constexpr std::array kCategories = { "meeting", "journal", "reference", "project", "recipe", "reading" };

// The info string follows the opening fence and may be empty. codeBlock() drops up to two leading
// lines, so at least four of the six are always written.
struct CodeSample {
    const char *info;
    std::array<const char *, 6> lines;
};

// Code keeps its own indentation of spaces, as pasted code does.
constexpr std::array kCode = {
    CodeSample { "cpp",
        { "int main(int argc, char **argv)", "{", "    QCoreApplication app(argc, argv);",
            "    // *not* emphasis, ==not== highlight", "    return app.exec();", "}" } },
    CodeSample { "python",
        { "def total(items):", "    \"\"\"Sum of **all** prices.\"\"\"", "    result = 0",
            "    for item in items:", "        result += item.price", "    return result" } },
    CodeSample { "js",
        { "const notes = await load('~/Notes');", "for (const note of notes) {",
            "    if (note.tags.includes('#work')) {", "        console.log(`${note.title}`);", "    }", "}" } },
    CodeSample { "json",
        { "{", "    \"id\": \"3F2504E0-4F89-11D3-9A0C-0305E82C3301\",", "    \"title\": \"Plan\",",
            "    \"tags\": [\"work\", \"home\"],", "    \"done\": false", "}" } },
    CodeSample { "bash",
        { "#!/usr/bin/env bash", "set -euo pipefail", "for f in *.md; do", "    grep -n '\\- \\[ \\]' \"$f\"", "done",
            "echo \"ok\"" } },
    CodeSample { "",
        { "plain preformatted text", "    with indentation", "* not a bullet", "# not a heading", "| not | a table |",
            "> not a quote" } },
};

// Turns a title into a file name: each illegal character becomes a hyphen, so "a: b" gives "a-
// b.md". A name that is empty or starts with a dot, which would be hidden on Unix, gets "Note " in
// front. The limit of 200 is in UTF-8 bytes, not characters, and leaves room for the extension
// under the usual 255-byte limit.
QString fileNameFor(const QString &title)
{
    // The characters a note file name may not hold, plus control characters.
    static const QString kIllegal = QStringLiteral(":/?*\"<>|\\#");
    QString name;
    for (QChar c : title)
        name += (kIllegal.contains(c) || c.category() == QChar::Other_Control) ? u'-' : c;
    name = name.trimmed();
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("Note "));
    // Shorten by whole characters, never half a surrogate pair.
    while (name.toUtf8().size() > 200)
        name.chop(name.size() > 1 && name.back().isLowSurrogate() ? 2 : 1);
    return name + QStringLiteral(".md");
}

// The stream that decides which notes another application wrote and what its blocks hold: apart
// from the notes' own stream, so that the notes say the same either way.
constexpr quint64 kForeignStream = 0x4F7468657241ull;
// The stream that decides which links name other notes of the collection, apart as well.
constexpr quint64 kLinkStream = 0x4C696E6B73ull;

// Two to four words, which may repeat. The generator is a parameter because openingOf() also runs
// on streams that belong to other notes.
QString titlePhraseFrom(Random &random)
{
    QString out = QString::fromUtf8(random.pick(kTitleWords));
    for (int i = random.between(1, 3); i > 0; --i)
        out += u' ' + QString::fromUtf8(random.pick(kTitleWords));
    return out;
}

// The first draws of a note's stream: the size its body aims at, and its title (a day's date for
// a daily note).
struct Opening {
    qsizetype target = 0;
    QString title;
    // Empty unless the note is a daily one; the front matter tests it for that.
    QString daily;
};

// Must be the first thing drawn from a note's stream. write() uses it for the note itself, and
// linkTarget() replays it on a fresh stream to learn another note's title without generating that
// note; a draw placed before it in only one of the two would make links name titles that don't
// exist.
Opening openingOf(Random &random, int index)
{
    // The target is 250 * 2^(6.2 * u): 250 for u = 0, about 2,140 for u = 0.5 and just under
    // 18,400 near u = 1. write() compares it with the body's length in UTF-16 units.
    Opening opening;
    // Sizes spread evenly on a log scale, from a few hundred bytes to about 20 KB.
    opening.target = qsizetype(250.0 * std::pow(2.0, 6.2 * random.unit()));
    if (random.chance(12)) {
        // One day for each index, so index 31 is 2022-02-01 and no two daily notes share a date.
        opening.daily = QDate(2022, 1, 1).addDays(index).toString(Qt::ISODate);
        opening.title = opening.daily;
    } else {
        // The number at the end keeps titles apart when two notes draw the same phrase. File names
        // are made from titles, so it also keeps one note from overwriting another.
        opening.title = titlePhraseFrom(random) + u' ' + QString::number(index + 1);
    }
    return opening;
}

// Writes one note and is then spent: the body, the footnote count and the task lines pile up as
// blocks are added and are never reset. Block methods append whole lines to m_body and end with a
// blank line, so that the next block starts fresh.
class NoteWriter {
public:
    // Linking is switched off for a collection of fewer than two notes, because there is no other
    // note to name.
    NoteWriter(quint64 seed, int index, bool foreign, bool plain, int linkedPercent = 0, int noteCount = 0)
        : m_random(seed, static_cast<quint64>(index))
        , m_foreignRandom(seed ^ kForeignStream, static_cast<quint64>(index))
        , m_linkRandom(seed ^ kLinkStream, static_cast<quint64>(index))
        , m_seed(seed)
        , m_index(index)
        , m_foreign(foreign)
        , m_plain(plain)
        , m_linkedPercent(noteCount > 1 ? linkedPercent : 0)
        , m_noteCount(noteCount)
    {
    }

    Note write();

private:
    // Some foreign entries hold a space, so one call can add two words as a reader would count
    // them.
    QString word()
    {
        if (m_random.chance(6))
            return QString::fromUtf8(m_random.pick(kForeignWords));
        return QString::fromUtf8(m_random.pick(kWords));
    }
    // Always gives at least one word, since the first is drawn before the count. words(0, 2)
    // therefore yields one word for a count of 0 or 1, and two for a count of 2.
    QString words(int low, int high)
    {
        QString out = word();
        for (int i = m_random.between(low, high) - 1; i > 0; --i)
            out += u' ' + word();
        return out;
    }
    // Changes the first UTF-16 unit only. Text that opens with markup, such as an asterisk or a
    // bracket, comes back as it was.
    static QString capitalised(QString text)
    {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
    // A day within 1,095 days from 1 January of the given year: 2023 gives 2023-01-01 to
    // 2025-12-30, the leap day of 2024 costing the last one.
    QString day(int fromYear = 2023)
    {
        return QDate(fromYear, 1, 1).addDays(m_random.below(3 * 365)).toString(Qt::ISODate);
    }
    // A version-4 UUID drawn from the note's own sequence, in the upper-case form notes store.
    QString uuid()
    {
        QByteArray bytes(16, '\0');
        for (int i = 0; i < 16; ++i)
            bytes[i] = static_cast<char>(m_random.next() >> 32);
        // Sets the version and variant bits and keeps the other random bits: 0x9A in byte 6
        // becomes 0x4A, and 0xFF in byte 8 becomes 0xBF.
        bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
        bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
        return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
    }
    QString titlePhrase() { return titlePhraseFrom(m_random); }
    // A wiki link's target: a phrase, or for the linked share the title of another note.
    QString linkTarget()
    {
        // The phrase is drawn even when a real title replaces it, so that the choice doesn't shift
        // the later draws of m_random.
        const QString phrase = titlePhrase();
        if (m_linkedPercent == 0 || !m_linkRandom.chance(m_linkedPercent))
            return phrase;
        // Draws from one note fewer than there are and steps over this one, so a note never links
        // to itself. With five notes and index 2, the draws 0, 1, 2, 3 become 0, 1, 3, 4, each
        // equally likely.
        int other = m_linkRandom.below(m_noteCount - 1);
        if (other >= m_index)
            ++other;
        // The same seed and stream number that the other note's own m_random starts from, hence
        // the same title.
        Random random(m_seed, static_cast<quint64>(other));
        return openingOf(random, other).title;
    }

    QString inlineConstruct();
    QString sentence(int low = 5, int high = 16);
    QString taskMetadata(int state);

    void frontMatter(const QString &title, const QString &daily);
    void foreignFrontMatter(const QString &title, const QString &daily);
    void indentWithSpaces();
    void heading();
    void paragraph();
    void bulletList();
    void orderedList();
    void taskList();
    void blockQuote();
    void callout();
    void table();
    void codeBlock();
    void rule();
    void comment();
    void footnoteDefinitions();
    // The text may itself hold line breaks, as a paragraph with a hard break does.
    void line(const QString &text) { m_body += text + u'\n'; }
    void blank() { m_body += u'\n'; }

    // Decides what the body says. The two streams below exist so that choices about origin and
    // links take nothing from this one.
    Random m_random;
    Random m_foreignRandom;
    Random m_linkRandom;
    quint64 m_seed;
    int m_index;
    bool m_foreign;
    bool m_plain;
    int m_linkedPercent;
    int m_noteCount;
    // Nested list items are indented with tabs while the body grows; indentWithSpaces() converts
    // them afterwards where needed.
    QString m_body;
    // The number of the last footnote reference written; references count up from 1 through the
    // note.
    int m_footnotes = 0;
    // Line numbers of the tasks, counted from 0 at the first line of the body, without the front
    // matter.
    QList<int> m_taskLines;
};

// Picks one of fourteen kinds of inline markup with equal chance. A footnote reference also raises
// m_footnotes, so the returned text must end up in the note, or a definition would be written for
// a reference nobody sees.
QString NoteWriter::inlineConstruct()
{
    switch (m_random.below(14)) {
    case 0:
        return u'*' + words(1, 3) + u'*';
    case 1:
        return QStringLiteral("**") + words(1, 3) + QStringLiteral("**");
    case 2:
        return QStringLiteral("==") + words(1, 3) + QStringLiteral("==");
    case 3:
        return QStringLiteral("~~") + words(1, 2) + QStringLiteral("~~");
    case 4:
        return u'`' + QString::fromUtf8(m_random.pick(kCodeSnippets)) + u'`';
    case 5:
        return u'[' + words(1, 3) + QStringLiteral("](https://example.com/") + QString::fromUtf8(m_random.pick(kWords))
            + u'/' + QString::number(m_random.below(1000)) + u')';
    case 6:
        return QStringLiteral("[[") + linkTarget() + QStringLiteral("]]");
    case 7:
        return u'#' + QString::fromUtf8(m_random.pick(kTags));
    case 8:
        return QStringLiteral("#projects/") + QString::fromUtf8(m_random.pick(kProjects));
    case 9:
        // A day without its hyphens: 2023-04-05 becomes @20230405.
        return u'@' + day().remove(u'-');
    case 10:
        return QStringLiteral("[^%1]").arg(++m_footnotes);
    case 11:
        return QStringLiteral("<!-- ") + words(2, 5) + QStringLiteral(" -->");
    case 12:
        return QStringLiteral("![") + words(0, 2) + QStringLiteral("](attachments/")
            + QString::fromUtf8(m_random.pick(kWords)) + QStringLiteral(".png)");
    default:
        return QStringLiteral("***") + words(1, 2) + QStringLiteral("***");
    }
}

// Each position has a 12 percent chance of holding markup instead of a word, so the visible word
// count can go past the upper limit.
QString NoteWriter::sentence(int low, int high)
{
    QString out;
    const int count = m_random.between(low, high);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += u' ';
        out += m_random.chance(12) ? inlineConstruct() : word();
    }
    // The full stop is listed three times to make it the end of three sentences in seven.
    static constexpr std::array kEnds = { ".", ".", ".", "!", "?", ":", "…" };
    return capitalised(out) + QString::fromUtf8(m_random.pick(kEnds));
}

// Adds none to three fields, each starting with a space so that the result can follow the task's
// text directly. Kinds are drawn independently, so the same key can appear twice on one task.
QString NoteWriter::taskMetadata(int state)
{
    QString out;
    const int count = m_random.weighted({ 30, 35, 25, 10 });
    for (int i = 0; i < count; ++i) {
        switch (m_random.below(6)) {
        case 0:
            out += QStringLiteral(" due:") + day(2024);
            break;
        case 1:
            out += QStringLiteral(" scheduled:") + day(2024);
            break;
        case 2:
            out += QStringLiteral(" priority:") + QString::fromUtf8(m_random.pick(kPriorities));
            break;
        case 3:
            out += QStringLiteral(" repeat:") + QString::fromUtf8(m_random.pick(kRepeats));
            break;
        case 4:
            out += QStringLiteral(" project:") + QString::fromUtf8(m_random.pick(kProjects));
            break;
        default:
            out += QStringLiteral(" context:") + QString::fromUtf8(m_random.pick(kContexts));
            break;
        }
    }
    // State is an index into kBoxes in taskList(), where 2 is the ticked box; only ticked tasks
    // get a completion date, and half of them at that.
    if (state == 2 && m_random.chance(50))
        out += QStringLiteral(" done:") + day(2024);
    return out;
}

// Runs after the body is finished, because the cursor is drawn from the body's length and the task
// entries need the collected line numbers.
void NoteWriter::frontMatter(const QString &title, const QString &daily)
{
    const QString id = uuid();
    const QDateTime created(
        QDate(2021, 1, 1).addDays(m_random.below(4 * 365)), QTime(0, 0).addSecs(m_random.below(86400)), Qt::UTC);

    QString block = QStringLiteral("---\nid: %1\ncreated: %2\n").arg(id, created.toString(Qt::ISODate));
    block += QStringLiteral("title: %1\n").arg(title);
    // The first number is 0 to 4 and the second 5 to 24, so the two are always different and
    // ascending.
    if (m_random.chance(10))
        block += QStringLiteral("qh-folded: %1,%2\n").arg(m_random.below(5)).arg(5 + m_random.below(20));
    if (m_random.chance(70))
        block += QStringLiteral("qh-cursor: %1\n").arg(m_random.below(std::max<int>(1, int(m_body.size()))));
    if (!daily.isEmpty())
        block += QStringLiteral("qh-daily: %1\n").arg(daily);
    // Either all tasks of the note get an entry or none do. An entry is the task's line and a
    // fresh id joined by a colon, in the order of the lines.
    if (!m_taskLines.isEmpty() && m_random.chance(40)) {
        QStringList entries;
        for (int line : std::as_const(m_taskLines))
            entries += QStringLiteral("%1:%2").arg(line).arg(uuid());
        block += QStringLiteral("qh-tasks: %1\n").arg(entries.join(u','));
    }
    if (m_random.chance(10))
        block += QStringLiteral("qh-favourite: true\n");
    if (m_random.chance(5))
        block += QStringLiteral("qh-archived: true\n");

    // User properties, in the ascending key order the application writes them in.
    if (m_random.chance(40))
        block += QStringLiteral("author: %1\n").arg(QString::fromUtf8(m_random.pick(kAuthors)));
    if (m_random.chance(40))
        block += QStringLiteral("category: %1\n").arg(QString::fromUtf8(m_random.pick(kCategories)));
    if (m_random.chance(25))
        block += QStringLiteral("rating: %1\n").arg(m_random.between(1, 5));
    if (m_random.chance(20))
        block += QStringLiteral("source: https://example.com/articles/%1\n").arg(m_random.below(10000));
    if (m_random.chance(50))
        block += QStringLiteral("status: %1\n").arg(QString::fromUtf8(m_random.pick(kStatuses)));
    block += QStringLiteral("---\n");
    m_body.prepend(block);
}

// As vault and static-site tools write blocks: their own keys, lists in both forms, quoted
// titles, dates without a time.
void NoteWriter::foreignFrontMatter(const QString &title, const QString &daily)
{
    // Choices come from the foreign stream, but titlePhrase() and day() still draw from m_random.
    // That can't alter the body, which is complete by now.
    Random &random = m_foreignRandom;
    QString block = QStringLiteral("---\n");
    if (random.chance(40))
        block += QStringLiteral("title: \"%1\"\n").arg(title);
    QStringList tags;
    for (int i = random.between(0, 3); i > 0; --i)
        tags.append(QString::fromUtf8(random.pick(kTags)));
    // The inline form and the one-per-line form are equally likely. Without tags the key is left
    // out altogether.
    if (!tags.isEmpty() && random.chance(50)) {
        block += QStringLiteral("tags: [%1]\n").arg(tags.join(QStringLiteral(", ")));
    } else if (!tags.isEmpty()) {
        block += QStringLiteral("tags:\n");
        for (const QString &tag : std::as_const(tags))
            block += QStringLiteral("  - %1\n").arg(tag);
    }
    if (random.chance(30))
        block += QStringLiteral("aliases:\n  - \"%1\"\n").arg(titlePhrase());
    block += QStringLiteral("date: %1\n").arg(daily.isEmpty() ? day(2021) : daily);
    if (random.chance(30))
        block += QStringLiteral("publish: %1\n")
                     .arg(random.chance(50) ? QStringLiteral("true") : QStringLiteral("false"));
    if (random.chance(40))
        block += QStringLiteral("status: %1\n").arg(QString::fromUtf8(random.pick(kStatuses)));
    if (random.chance(20))
        block += QStringLiteral("cssclasses: wide\n");
    block += QStringLiteral("---\n");
    m_body.prepend(block);
}

// Other applications indent nested list items with two or four spaces, never inside code.
void NoteWriter::indentWithSpaces()
{
    // Drawn once, so a note uses one width throughout: with four spaces, an item two tabs deep
    // starts after eight.
    const QString level(m_foreignRandom.chance(50) ? 2 : 4, u' ');
    QStringList lines = m_body.split(u'\n');
    bool inCode = false;
    for (QString &line : lines) {
        // A fence line flips the state before the test below, so the code between two fences is
        // skipped. This relies on codeBlock() writing its fences at the very start of a line.
        if (line.startsWith(QStringLiteral("```")))
            inCode = !inCode;
        if (inCode)
            continue;
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t')
            ++tabs;
        if (tabs > 0)
            line = level.repeated(tabs) + line.mid(tabs);
    }
    // Splitting and joining on the same character keeps the number of lines and the ending as they
    // were.
    m_body = lines.join(u'\n');
}

// The weighted index plus one is the level, so level 2 is the most common at 40 percent and level
// 6 the rarest at 4.
void NoteWriter::heading()
{
    const int level = 1 + m_random.weighted({ 5, 40, 30, 15, 6, 4 });
    line(QString(level, u'#') + u' ' + capitalised(words(1, 5)));
    blank();
}

void NoteWriter::paragraph()
{
    QString text = sentence();
    // The index is the number of extra sentences, which makes one to five in all before the
    // possible hard break.
    for (int i = m_random.weighted({ 25, 30, 25, 12, 8 }); i > 0; --i)
        text += u' ' + sentence();
    // Some paragraphs keep hard line breaks, as text pasted from mail does.
    if (m_random.chance(15))
        text += u'\n' + sentence();
    line(text);
    blank();
}

void NoteWriter::bulletList()
{
    const QString bullet = m_random.chance(85) ? QStringLiteral("- ") : QStringLiteral("* ");
    int level = 0;
    for (int i = m_random.between(2, 10); i > 0; --i) {
        line(QString(level, u'\t') + bullet + (m_random.chance(30) ? sentence(2, 8) : capitalised(words(1, 6))));
        // The next item goes at most one level deeper and never past 3: from level 3 a step of +1
        // would give 4 and is held at 3. The first item is always at level 0, so no item lacks a
        // parent.
        level = std::clamp(level + m_random.between(-1, 1), 0, std::min(level + 1, 3));
    }
    blank();
}

void NoteWriter::orderedList()
{
    // A stack with the next number for each open level. From [1], item "1." leaves [2]; opening a
    // level gives [2, 1], whose item "1." leaves [2, 2]; closing it returns to [2], and the outer
    // list goes on with "2.".
    QList<int> numbers { 1 };
    for (int i = m_random.between(2, 9); i > 0; --i) {
        const int level = int(numbers.size()) - 1;
        line(QString(level, u'\t') + QString::number(numbers.last()++) + QStringLiteral(". ") + sentence(2, 10));
        // Three levels at most. The outermost counter is never removed, so last() always has an
        // entry.
        if (m_random.chance(20) && level < 2)
            numbers.append(1);
        else if (level > 0 && m_random.chance(35))
            numbers.removeLast();
    }
    blank();
}

void NoteWriter::taskList()
{
    // The order must match the weights below and the state that taskMetadata() tests.
    static constexpr std::array kBoxes = { "- [ ] ", "- [/] ", "- [x] ", "- [-] " };
    int level = 0;
    for (int i = m_random.between(2, 10); i > 0; --i) {
        const int state = m_random.weighted({ 55, 10, 25, 10 });
        QString text = QString::fromUtf8(m_random.pick(kTaskVerbs)) + u' ' + words(1, 5);
        if (m_random.chance(15))
            text += u' ' + inlineConstruct();
        m_taskLines.append(int(m_body.count(u'\n')));
        line(QString(level, u'\t') + QString::fromUtf8(kBoxes[state]) + text + taskMetadata(state));
        // A quarter of the items lead one level deeper while the level is below 2; otherwise the
        // list returns to the top or stays, with equal chance.
        level = m_random.chance(25) && level < 2 ? level + 1 : (m_random.chance(50) ? 0 : level);
    }
    blank();
}

void NoteWriter::blockQuote()
{
    // No blank line comes between the drawn lines, so plain, nested and list lines share one
    // quote.
    for (int i = m_random.between(1, 4); i > 0; --i) {
        switch (m_random.weighted({ 70, 15, 15 })) {
        case 0:
            line(QStringLiteral("> ") + sentence());
            break;
        case 1:
            line(QStringLiteral("> > ") + sentence());
            break;
        default:
            line(QStringLiteral("> - ") + sentence(2, 8));
            break;
        }
    }
    if (m_random.chance(40))
        line(QStringLiteral("> — ") + QString::fromUtf8(m_random.pick(kAuthors)));
    blank();
}

// A quote whose first line holds the type in brackets, with a title half of the time, followed by
// one to three quoted sentences.
void NoteWriter::callout()
{
    QString type = QString::fromUtf8(m_random.pick(kCallouts));
    // Callouts typed by hand often come in lower case.
    if (m_random.chance(15))
        type = type.toLower();
    QString header = QStringLiteral("> [!") + type + u']';
    if (m_random.chance(50))
        header += u' ' + capitalised(words(1, 4));
    line(header);
    for (int i = m_random.between(1, 3); i > 0; --i)
        line(QStringLiteral("> ") + sentence());
    blank();
}

void NoteWriter::table()
{
    static constexpr std::array kAlignments = { "---", ":---", ":---:", "---:" };
    // One column count serves the header, the alignment line and all rows, so every row has as
    // many cells as the header.
    const int columns = m_random.between(2, 5);
    QString header = QStringLiteral("|");
    QString alignment = QStringLiteral("|");
    for (int c = 0; c < columns; ++c) {
        header += u' ' + capitalised(QString::fromUtf8(m_random.pick(kWords))) + QStringLiteral(" |");
        alignment += u' ' + QString::fromUtf8(m_random.pick(kAlignments)) + QStringLiteral(" |");
    }
    line(header);
    line(alignment);
    for (int r = m_random.between(1, 8); r > 0; --r) {
        QString row = QStringLiteral("|");
        for (int c = 0; c < columns; ++c) {
            QString cell;
            switch (m_random.weighted({ 50, 25, 25 })) {
            case 0:
                cell = words(1, 3);
                break;
            case 1:
                // An amount from 0.00 to 999.99: a draw of 12345 is written as 123.45.
                cell = QString::number(m_random.below(100000) / 100.0, 'f', 2);
                break;
            default:
                cell = inlineConstruct();
                break;
            }
            row += u' ' + cell + QStringLiteral(" |");
        }
        line(row);
    }
    blank();
}

void NoteWriter::codeBlock()
{
    const CodeSample &sample = m_random.pick(kCode);
    line(QStringLiteral("```") + QString::fromUtf8(sample.info));
    // Skipping up to two lines gives each sample three variants, some of which start in the middle
    // of a construct.
    const int first = m_random.below(3);
    for (size_t i = first; i < sample.lines.size(); ++i)
        line(QString::fromUtf8(sample.lines[i]));
    line(QStringLiteral("```"));
    blank();
}

// The blank line that ends the block before matters here: straight under a paragraph, "---" would
// turn that text into a heading.
void NoteWriter::rule()
{
    static constexpr std::array kRules = { "---", "***", "___", "-----" };
    line(QString::fromUtf8(m_random.pick(kRules)));
    blank();
}

void NoteWriter::comment()
{
    if (m_random.chance(50)) {
        line(QStringLiteral("<!-- ") + capitalised(words(2, 6)) + QStringLiteral(" -->"));
    } else {
        line(QStringLiteral("<!--"));
        for (int i = m_random.between(1, 3); i > 0; --i)
            line(sentence());
        line(QStringLiteral("-->"));
    }
    blank();
}

void NoteWriter::footnoteDefinitions()
{
    // The limit is read again on every round because sentence() can itself add a reference. With
    // two references, if the text of definition 2 brings in a third, the loop goes on to define it
    // too. Such additions are rare, well under one per definition, so the loop soon ends.
    for (int n = 1; n <= m_footnotes; ++n)
        line(QStringLiteral("[^%1]: ").arg(n) + sentence(3, 12));
}

// The order is fixed: the opening first, then blocks, then definitions for the footnotes those
// blocks used, and front matter last, since it describes the finished body.
Note NoteWriter::write()
{
    const auto [target, title, daily] = openingOf(m_random, m_index);
    if (m_random.chance(80)) {
        line(QStringLiteral("# ") + title);
        blank();
    }
    // Tested only between blocks, so the body runs past the target by part of a block, and the
    // footnotes and front matter come on top.
    while (m_body.size() < target) {
        // The weights add up to 95, so a paragraph has a chance of 30 in 95, about 32 percent.
        switch (m_random.weighted({ 30, 10, 12, 6, 12, 5, 4, 5, 5, 3, 3 })) {
        case 0:
            paragraph();
            break;
        case 1:
            heading();
            break;
        case 2:
            bulletList();
            break;
        case 3:
            orderedList();
            break;
        case 4:
            taskList();
            break;
        case 5:
            blockQuote();
            break;
        case 6:
            callout();
            break;
        case 7:
            table();
            break;
        case 8:
            codeBlock();
            break;
        case 9:
            rule();
            break;
        default:
            comment();
            break;
        }
    }
    footnoteDefinitions();
    // Many notes end without a final line break.
    if (m_random.chance(40))
        m_body.chop(1);
    // Foreign notes get spaces and another tool's front matter, plain ones get spaces and no front
    // matter, and the rest keep their tabs and get the application's own block.
    if (m_foreign) {
        indentWithSpaces();
        foreignFrontMatter(title, daily);
    } else if (m_plain) {
        indentWithSpaces();
    } else {
        frontMatter(title, daily);
    }

    Note note;
    note.fileName = fileNameFor(title);
    note.text = m_body;
    return note;
}

} // namespace

Note generateNote(quint64 seed, int index, int foreignPercent, int plainPercent, int linkedPercent, int noteCount)
{
    // The complemented index gives this draw a stream apart from the one NoteWriter opens with the
    // same key. With 20 percent foreign and 10 plain, draws 0 to 19 are foreign, 20 to 29 plain
    // and the rest the application's own. If the two add up to more than 100, the plain share is
    // what gets cut.
    const int draw = Random(seed ^ kForeignStream, ~static_cast<quint64>(index)).below(100);
    const bool foreign = draw < foreignPercent;
    const bool plain = !foreign && draw < foreignPercent + plainPercent;
    return NoteWriter(seed, index, foreign, plain, linkedPercent, noteCount).write();
}

// Passes the collection's size to each note, so that links point only to notes in the returned
// list.
QList<Note> generate(const Options &options)
{
    QList<Note> notes;
    notes.reserve(options.noteCount);
    for (int i = 0; i < options.noteCount; ++i)
        notes.append(generateNote(
            options.seed, i, options.foreignPercent, options.plainPercent, options.linkedPercent, options.noteCount));
    return notes;
}

// Copies files with their relative paths, hidden ones included. Folders without files are not
// recreated, and a file already at the target stays as it is, because QFile::copy does not
// overwrite.
void copyCollection(const QString &source, const QString &folder)
{
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(folder).filePath(QDir(source).relativeFilePath(file));
        // QFile::copy does not create folders, so the parent has to exist first.
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(file, target);
    }
}

// Generates the whole collection in memory before the first file is written, and replaces files of
// the same name. It stops at the first failure and leaves the files written so far; the error
// pointer may be null.
bool writeCollection(const QString &folder, const Options &options, QString *error)
{
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create %1").arg(folder));
    for (const Note &note : generate(options)) {
        QFile file(QDir(folder).filePath(note.fileName));
        const QByteArray bytes = note.text.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return fail(QStringLiteral("Cannot write %1").arg(file.fileName()));
    }
    return true;
}

// Strings notes 0, 1, 2 and so on together, front matter included, until there are exactly
// lineCount lines, each ending in a line break. The last note may be cut anywhere, and a count of
// zero or less gives an empty text.
QString noteOfLines(quint64 seed, int lineCount)
{
    QString text;
    int lines = 0;
    for (int index = 0; lines < lineCount; ++index) {
        // A text that ends in a line break yields one more, empty entry, which counts as a line:
        // "a", "b" and a final break make three.
        const QStringList noteLines = generateNote(seed, index).text.split(u'\n');
        for (const QString &line : noteLines) {
            if (lines == lineCount)
                break;
            text += line + u'\n';
            ++lines;
        }
    }
    return text;
}

} // namespace QHCorpus
