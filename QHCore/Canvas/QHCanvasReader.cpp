// Reading board files: a strict UTF-8 JSON parser straight into QHCanvasJSON, then the tolerant
// reading of nodes and edges over it.

#include "QHCore/Canvas/QHCanvasDocument.h"
#include "QHCore/Canvas/QHCanvasOwnKeys.h"

#include "QHPlatform/QHUnicode.h"

#include <QHash>
#include <QVarLengthArray>
#include <QSet>

#include <charconv>
#include <cstring>
#include <cmath>

namespace {

// Objects and arrays recurse once per level, so this bounds the stack a file can use. The
// outermost container is level 1: 512 levels pass, and the next one fails.
constexpr int maximumDepth = 512;

// ASCII text is already in NFC.
bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// A recursive descent parser with one cursor, m_p, that moves forward only. Each parse function
// starts with the cursor on the first character of its construct and leaves it just past the last.
// Errors leave by exception through fail, so no function returns a partial value. The parser
// borrows the bytes, which must outlive it, while the values it returns own their text.
class Parser {
public:
    explicit Parser(const QByteArray &bytes) : m_p(bytes.constData()), m_begin(m_p), m_end(m_p + bytes.size())
    {
        // Steps over a UTF-8 byte order mark. m_begin stays at the real start, so byte positions
        // in error messages count the mark as well.
        if (m_end - m_p >= 3 && static_cast<uchar>(m_p[0]) == 0xEF && static_cast<uchar>(m_p[1]) == 0xBB && static_cast<uchar>(m_p[2]) == 0xBF)
            m_p += 3;
    }

    // Exactly one value may stand in the bytes, with white space around it; empty input fails in
    // parseValue.
    QHCanvasJSON document()
    {
        skipSpace();
        QHCanvasJSON value = parseValue(0);
        skipSpace();
        if (m_p != m_end)
            fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char *why) const
    {
        throw QHCanvasDecodeError(QHCanvasDecodeError::Case::notJSON,
            std::string("not JSON at byte ") + std::to_string(m_p - m_begin) + ": " + why);
    }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }

    // Moves the cursor only on a full match. What follows the word is left to the caller: in
    // "truex" the word matches and the x then fails as text after the value.
    bool literal(const char *word)
    {
        const size_t n = std::strlen(word);
        if (static_cast<size_t>(m_end - m_p) >= n && std::memcmp(m_p, word, n) == 0) {
            m_p += n;
            return true;
        }
        return false;
    }

    QHCanvasJSON parseValue(int depth)
    {
        if (m_p == m_end)
            fail("unexpected end");
        // A word that does not match breaks out of the switch and ends at the failure below it, as
        // does any character that cannot start a value.
        switch (*m_p) {
        case '{': return parseObject(depth + 1);
        case '[': return parseArray(depth + 1);
        case '"': return QHCanvasJSON(parseString());
        case 't': if (literal("true")) return QHCanvasJSON(true); break;
        case 'f': if (literal("false")) return QHCanvasJSON(false); break;
        case 'n': if (literal("null")) return QHCanvasJSON(QHCanvasJSON::Null {}); break;
        default:
            if (*m_p == '-' || (*m_p >= '0' && *m_p <= '9'))
                return parseNumber();
        }
        fail("unexpected character");
    }

    // The cursor stands on the opening brace. The depth is checked before anything is read, so the
    // recursion stops before it goes a level deeper.
    QHCanvasJSON parseObject(int depth)
    {
        if (depth > maximumDepth)
            fail("nested too deeply");
        ++m_p;
        QHCanvasJSON::Object object;
        skipSpace();
        // The empty object is handled before the loop because the loop insists on a key. That also
        // rejects a trailing comma: after the comma in {"a":1,} the next character is a brace, not
        // a quote.
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
            return QHCanvasJSON(std::move(object));
        }
        for (;;) {
            skipSpace();
            if (m_p == m_end || *m_p != '"')
                fail("expected a key");
            QString key = parseKey();
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                fail("expected a colon");
            ++m_p;
            skipSpace();
            // A repeated key: the last one wins.
            object.insert_or_assign(key, parseValue(depth));
            skipSpace();
            if (m_p != m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p != m_end && *m_p == '}') {
                ++m_p;
                return QHCanvasJSON(std::move(object));
            }
            fail("expected a comma or a closing brace");
        }
    }

    // Works as parseObject does. A trailing comma fails here because parseValue meets the closing
    // bracket, which starts no value.
    QHCanvasJSON parseArray(int depth)
    {
        if (depth > maximumDepth)
            fail("nested too deeply");
        ++m_p;
        QHCanvasJSON::Array array;
        skipSpace();
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
            return QHCanvasJSON(std::move(array));
        }
        for (;;) {
            skipSpace();
            array.push_back(parseValue(depth));
            skipSpace();
            if (m_p != m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            if (m_p != m_end && *m_p == ']') {
                ++m_p;
                return QHCanvasJSON(std::move(array));
            }
            fail("expected a comma or a closing bracket");
        }
    }

    // Walks the JSON number grammar first and converts afterwards, so from_chars sees only text
    // that already has the right form. The exact text is kept as the source, which lets the writer
    // give back digits that a double cannot hold.
    QHCanvasJSON parseNumber()
    {
        const char *start = m_p;
        auto digits = [this] {
            const char *from = m_p;
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
            return m_p - from;
        };
        if (*m_p == '-')
            ++m_p;
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller then
        // fails on the 1.
        if (m_p != m_end && *m_p == '0')
            ++m_p;
        else if (digits() == 0)
            fail("bad number");
        if (m_p != m_end && *m_p == '.') {
            ++m_p;
            if (digits() == 0)
                fail("bad number");
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (digits() == 0)
                fail("bad number");
        }
        QHCanvasJSON::Number number;
        number.source = QByteArray(start, m_p - start);
        const auto result = std::from_chars(start, m_p, number.value);
        // from_chars leaves the value untouched when it is out of range, so it has to be set here.
        // For -1e999 it becomes negative infinity, and literalNeedsKeeping then has the source
        // written instead.
        if (result.ec == std::errc::result_out_of_range) {
            // Kept as read; the double says only which way it went.
            const bool tiny = number.source.contains("e-") || number.source.contains("E-");
            number.value = tiny ? 0.0 : (start[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        }
        return QHCanvasJSON(std::move(number));
    }

    // The cursor is already past the u. Each digit shifts the value by four bits, so 00e9 gives
    // 0xE9. The length is checked once up front, which lets the loop read without testing for the
    // end.
    uint hex4()
    {
        if (m_end - m_p < 4)
            fail("bad escape");
        uint value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= uint(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= uint(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= uint(c - 'A' + 10);
            else
                fail("bad escape");
        }
        return value;
    }

    // Keys repeat in every node and edge: the same few are made once and shared.
    QString parseKey()
    {
        // Scans ahead without moving the cursor. A plain key has at most 32 bytes, all printable
        // ASCII with no escape, so it needs neither decoding nor normalising and its raw bytes can
        // serve as the lookup key.
        const char *start = m_p + 1;
        const char *stop = start;
        while (stop != m_end && stop - start < 32 && *stop != '"' && *stop != '\\' && static_cast<uchar>(*stop) >= 0x20
            && static_cast<uchar>(*stop) < 0x80)
            ++stop;
        if (stop != m_end && *stop == '"') {
            // Borrows the bytes for the lookup, so a key seen before costs no allocation for it.
            // The insert further down stores a copy that owns its bytes.
            const QByteArray plain = QByteArray::fromRawData(start, stop - start);
            if (const auto found = m_keys.constFind(plain); found != m_keys.constEnd()) {
                // parseString is skipped on a hit, so the cursor has to be put past the closing
                // quote by hand.
                m_p = stop + 1;
                return *found;
            }
            QString key = parseString();
            m_keys.insert(QByteArray(start, stop - start), key);
            return key;
        }
        // Long, escaped or non-ASCII keys come here. They are brought to NFC because the object
        // map compares keys unit by unit, and two spellings of one key would otherwise become two
        // entries.
        QString key = parseString();
        return isAscii(key) ? key : QHUnicode::canonical(key);
    }

    // Copies unescaped runs whole and decodes the escapes between them. The bytes of a run are
    // validated before flush converts them, so fromUtf8 has nothing to replace. The text is
    // returned as it stands; only parseKey normalises.
    QString parseString()
    {
        ++m_p;
        QString out;
        const char *run = m_p;
        auto flush = [&] {
            if (m_p != run)
                out.append(QString::fromUtf8(run, m_p - run));
        };
        for (;;) {
            if (m_p == m_end)
                fail("unterminated string");
            const auto c = static_cast<uchar>(*m_p);
            if (c == '"') {
                flush();
                ++m_p;
                return out;
            }
            if (c < 0x20)
                fail("control character in a string");
            if (c == '\\') {
                // What came before the backslash must go in first, or the decoded character would
                // land ahead of it. After the escape, run restarts at the cursor so that the
                // escape's own bytes are not copied.
                flush();
                ++m_p;
                if (m_p == m_end)
                    fail("bad escape");
                const char e = *m_p++;
                switch (e) {
                case '"': out.append(u'"'); break;
                case '\\': out.append(u'\\'); break;
                case '/': out.append(u'/'); break;
                case 'b': out.append(u'\b'); break;
                case 'f': out.append(u'\f'); break;
                case 'n': out.append(u'\n'); break;
                case 'r': out.append(u'\r'); break;
                case 't': out.append(u'\t'); break;
                case 'u': {
                    const uint unit = hex4();
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (!literal("\\u"))
                            fail("lone surrogate");
                        const uint low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF)
                            fail("lone surrogate");
                        out.append(QChar(char16_t(unit)));
                        out.append(QChar(char16_t(low)));
                    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                        fail("lone surrogate");
                    } else {
                        out.append(QChar(char16_t(unit)));
                    }
                    break;
                }
                default: fail("bad escape");
                }
                run = m_p;
                continue;
            }
            if (c < 0x80) {
                ++m_p;
                continue;
            }
            validateUtf8Sequence();
        }
    }

    // One multi-byte UTF-8 sequence: no overlong forms, no surrogates, nothing past U+10FFFF.
    void validateUtf8Sequence()
    {
        const auto c = static_cast<uchar>(*m_p);
        int length;
        uint minimum;
        uint scalar;
        // The first byte fixes the length, the least scalar allowed and the first bits. C0 and C1
        // are left out because they could start only overlong forms, and bytes above F4 because
        // they lie past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2; minimum = 0x80; scalar = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3; minimum = 0x800; scalar = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4; minimum = 0x10000; scalar = c & 0x07;
        } else {
            fail("not UTF-8");
        }
        if (m_end - m_p < length)
            fail("not UTF-8");
        // Each further byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC. The range test
        // that follows catches what the first byte alone cannot, such as E0 80 80 (overlong) and
        // ED A0 80 (a surrogate).
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<uchar>(m_p[i]);
            if ((next & 0xC0) != 0x80)
                fail("not UTF-8");
            scalar = (scalar << 6) | (next & 0x3F);
        }
        if (scalar < minimum || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            fail("not UTF-8");
        m_p += length;
    }

    const char *m_p;
    const char *m_begin;
    const char *m_end;
    QHash<QByteArray, QString> m_keys;
};

} // namespace

// Throws QHCanvasDecodeError on anything but strict JSON. The result holds no reference to the
// bytes.
QHCanvasJSON QHCanvasDocument::parseJSON(const QByteArray &bytes)
{
    return Parser(bytes).document();
}

namespace {

// Digits alone, as the writer writes a whole number: "-0" and long runs are not.
bool isPlainWhole(const QHCanvasJSON::Number &number)
{
    // At most 15 digits stay well below 2^53, so the double is exact and equal values mean equal
    // text. A number without a source has no digits and gives false.
    const QByteArray &text = number.source;
    const qsizetype digits = text.startsWith('-') ? text.size() - 1 : text.size();
    if (digits < 1 || digits > 15 || text == "-0")
        return false;
    for (qsizetype i = text.size() - digits; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Fills a record from one JSON object in three steps: sort the members into own keys and extras,
// read the own keys in table order, then move into the extras each raw value the field would write
// differently. It empties values out of the object, so the caller must look up whatever it needs
// beforehand.
template <typename Record>
void takeRecord(Record &record, QHCanvasJSON::Object &&object, const QList<QHCanvasOwnKey<Record>> &keys)
{
    const QStringList &names = QHCanvasOwnKeys::names(keys);
    // Made once per record type from the first list passed in, as names is. Each type must
    // therefore come with the same key list every time, or the positions would be wrong.
    static const QHash<QString, qsizetype> indexOf = [&names] {
        QHash<QString, qsizetype> made;
        for (qsizetype i = 0; i < names.size(); ++i)
            made.insert(names[i], i);
        return made;
    }();
    // One pass over the object: own keys found by name, the rest kept in their order.
    QVarLengthArray<QHCanvasJSON *, 32> own(keys.size(), nullptr);
    QHCanvasJSON::Object extras;
    // Both maps sort alike, so each extra belongs at the end and the hint spares a search.
    for (auto &[name, value] : object) {
        const auto found = indexOf.constFind(name);
        if (found != indexOf.constEnd())
            own[*found] = &value;
        else
            extras.emplace_hint(extras.end(), name, std::move(value));
    }
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (own[i])
            keys[i].read(record, *own[i]);
    // An own key whose value the field cannot give back as it was (another type, a fraction the
    // writer rounds, a number standing for a colour) stays beside the field. Not the identifier:
    // a node or an edge is known by the one it has.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!own[i] || std::strcmp(keys[i].key, "id") == 0)
            continue;
        const QHCanvasJSON &raw = *own[i];
        // Asked after reading, so it shows what the writer would make of the field now.
        const std::optional<QHCanvasJSON> field = keys[i].value(record);
        // A string the field took whole, or a plain whole number it holds, is written back the same.
        if (field && raw.string() && field->string() && *raw.string() == *field->string())
            continue;
        if (field && raw.number() && field->number() && isPlainWhole(*raw.number())
            && raw.number()->value == field->number()->value)
            continue;
        // The deciding test compares written text. An x of 10.5 would be written as 11, so 10.5 is
        // kept; an x of 10.0 comes out as 10 on both sides and is not. A colour of 3 would be
        // written as the string "3", so the number is kept.
        QByteArray rawText;
        raw.appendCompact(rawText);
        if (!field || QHCanvasOwnKeys::written(keys[i], *field) != rawText)
            extras.insert_or_assign(names[i], std::move(*own[i]));
    }
    record.extras = std::move(extras);
}

} // namespace

// Throws when the bytes are not JSON or the top value is no object. Beyond that it is lenient:
// without "nodes" or "edges" the list stays empty, and elements that cannot be a node or an edge
// are set aside unchanged. The parsed tree is taken apart on the way, with its parts moved into
// the document.
QHCanvasDocument QHCanvasDocument::decode(const QByteArray &bytes)
{
    QHCanvasJSON json = parseJSON(bytes);
    QHCanvasJSON::Object *top = json.object();
    if (!top)
        throw QHCanvasDecodeError(QHCanvasDecodeError::Case::notACanvas, "not a board");

    QHCanvasDocument document;
    QSet<QString> seen;
    if (const auto found = top->find(QStringLiteral("nodes")); found != top->end()) {
        if (auto *elements = found->second.array()) {
            for (QHCanvasJSON &element : *elements) {
                auto *object = element.object();
                if (!object) {
                    document.otherNodeElements.push_back(std::move(element));
                    continue;
                }
                // Looked up before takeRecord takes the object apart.
                const auto id = object->find(QStringLiteral("id"));
                const bool hasID = id != object->end() && id->second.string();
                QHCanvasNode node;
                takeRecord(node, std::move(*object), QHCanvasOwnKeys::node());
                if (!hasID)
                    node.id = makeID();
                // The first node keeps a repeated identifier, and later ones get a new one, so
                // edges that name it mean the first.
                if (seen.contains(node.id))
                    node.id = makeID();
                seen.insert(node.id);
                document.nodes.append(std::move(node));
            }
            // A list that was taken in must leave the object, or it would also end up among the
            // extras.
            top->erase(found);
        }
    }
    if (const auto found = top->find(QStringLiteral("edges")); found != top->end()) {
        if (auto *elements = found->second.array()) {
            for (QHCanvasJSON &element : *elements) {
                auto *object = element.object();
                // Without an object both iterators are mere placeholders; the test below checks
                // the object first and never compares them then.
                const auto from = object ? object->find(QStringLiteral("fromNode")) : QHCanvasJSON::Object::const_iterator();
                const auto to = object ? object->find(QStringLiteral("toNode")) : QHCanvasJSON::Object::const_iterator();
                // An edge needs both ends as strings. An element without them is kept whole, so
                // nothing of it is lost on writing.
                if (!object || from == object->end() || !from->second.string() || to == object->end() || !to->second.string()) {
                    document.otherEdgeElements.push_back(std::move(element));
                    continue;
                }
                const auto id = object->find(QStringLiteral("id"));
                const bool hasID = id != object->end() && id->second.string();
                QHCanvasEdge edge;
                takeRecord(edge, std::move(*object), QHCanvasOwnKeys::edge());
                if (!hasID)
                    edge.id = makeID();
                document.edges.append(std::move(edge));
            }
            top->erase(found);
        }
    }
    // A "nodes" or "edges" that is no list stays among the extras and is written back.
    document.extras = std::move(*top);
    // Comes last, when the fields and extras of the nodes are in place.
    for (QHCanvasNode &node : document.nodes)
        node.takeTaskListHeight();
    return document;
}
