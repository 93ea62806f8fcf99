/*
 * Implements the non-inline parts of the paragraph model: readable names and hashes, the JSON
 * coding of task data, and the bookkeeping of a folded section's rows. Task data is written by two
 * parallel encoders, one giving text and one a QJsonObject, which share the date helpers. It is
 * read along one path, from bytes to object to checked fields to a QHTaskDetail, and a fault is
 * turned into a QHDecodingError at the end. Each change of a folded section's list brings the fold
 * positions up to date first, then applies the running count, which also drops the kept text.
 */
#include "QHCore/Lexer/Paragraph.h"

#include "QHPlatform/QHDateFormatter.h"
#include "QHPlatform/QHJsonFields.h"
#include "QHPlatform/QHRandomUuid.h"
#include "QHPlatform/QHRegex.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------------------------
// ParagraphType

const char *toString(ParagraphType::Case kind)
{
    using C = ParagraphType::Case;
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added case; a value outside the enumerators falls through to the last return.
    switch (kind) {
    case C::heading: return "heading";
    case C::ordered: return "ordered";
    case C::unordered: return "unordered";
    case C::blockQuote: return "blockQuote";
    case C::task: return "task";
    case C::doneTask: return "doneTask";
    case C::inProgressTask: return "inProgressTask";
    case C::cancelledTask: return "cancelledTask";
    case C::isEmpty: return "isEmpty";
    case C::codeBlockFence: return "codeBlockFence";
    case C::tableRow: return "tableRow";
    case C::horizontalRule: return "horizontalRule";
    case C::footnoteDefinition: return "footnoteDefinition";
    case C::htmlCommentOpen: return "htmlCommentOpen";
    case C::htmlCommentClose: return "htmlCommentClose";
    case C::undefined: return "undefined";
    }
    return "undefined";
}

QString toString(const ParagraphType &type)
{
    QString out = QString::fromLatin1(toString(type.kind));
    if (type.kind == ParagraphType::Case::heading || type.kind == ParagraphType::Case::ordered)
        out += QLatin1Char('(') + QString::number(type.payload) + QLatin1Char(')');
    return out;
}

// A payload left on another kind is replaced by 0, so {task, 7} and {task, 0}, which compare
// equal, land in the same bucket.
size_t qHash(const ParagraphType &type, size_t seed) noexcept
{
    // Equal values hash alike: the payload counts only where == looks at it.
    const bool hasPayload = type.kind == ParagraphType::Case::heading || type.kind == ParagraphType::Case::ordered;
    return qHashMulti(seed, static_cast<int>(type.kind), hasPayload ? type.payload : qint64(0));
}

// ---------------------------------------------------------------------------------------------
// ParagraphArrayType

QString rawValue(ParagraphArrayType type)
{
    switch (type) {
    case ParagraphArrayType::editor: return QStringLiteral("Editor");
    case ParagraphArrayType::debug: return QStringLiteral("Debug");
    case ParagraphArrayType::deleted: return QStringLiteral("Deleted");
    case ParagraphArrayType::unfold: return QStringLiteral("Unfold");
    }
    // Reached only by a value outside the four enumerators; the result is then a null string.
    return QString();
}

// Compares against rawValue() rather than repeating the words, so both directions share one
// spelling. A new enumerator has to be added to this list as well, or its label will not read
// back.
std::optional<ParagraphArrayType> paragraphArrayTypeFromRawValue(const QString &raw)
{
    for (const auto type : {ParagraphArrayType::editor, ParagraphArrayType::debug, ParagraphArrayType::deleted,
             ParagraphArrayType::unfold}) {
        if (raw == rawValue(type))
            return type;
    }
    return std::nullopt;
}

size_t qHash(ParagraphArrayType type, size_t seed) noexcept
{
    return qHash(rawValue(type), seed);
}

// ---------------------------------------------------------------------------------------------
// QHTaskDetail

namespace {

// Milliseconds from 1970-01-01 to 2001-01-01 00:00:00 UTC (the reference date of the stored task dates).
constexpr qint64 kReferenceDateMSecs = Q_INT64_C(978307200000);

// Matches one white space character, "@done(", a capital and two small letters, white space, one
// or two digits, any single character (normally the comma), white space, four digits and ")". The
// pattern checks only this shape; whether the date exists is left to the formatter.
const QHRegex &legacyDoneRegex()
{
    static const QHRegex regex(QStringLiteral("\\s@done\\([A-Z][a-z][a-z]\\s[0-9]{1,2}.\\s[0-9]{4}\\)"));
    return regex;
}

// The medium-style "en_US" formatter of the current time zone; made again when the zone changes.
const QHDateFormatter &legacyDoneFormatter()
{
    // One formatter per thread needs no lock. The returned reference must not be kept: a later
    // call on the same thread replaces the object when the system zone has changed.
    thread_local QByteArray zoneId;
    thread_local std::optional<QHDateFormatter> formatter;
    const QByteArray current = QTimeZone::systemTimeZoneId();
    if (!formatter || current != zoneId) {
        formatter.emplace(QHDateFormatter::withStyles(QHDateFormatter::Style::medium, QHDateFormatter::Style::none,
            QStringLiteral("en_US"), QTimeZone::systemTimeZone()));
        zoneId = current;
    }
    return *formatter;
}

// Appends text as a quoted JSON string, working on UTF-8 bytes. Bytes of multi-byte characters are
// all 0x80 or above, so they match no escape and pass through unchanged.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        // The comparison with 0x20 needs an unsigned value: where char is signed, bytes from 0x80
        // up would be negative and be escaped as control characters.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// The shortest text that reads back as the same double ("726192000", "726192000.5").
QByteArray jsonNumber(double value)
{
    // The shortest form of a double is far below 64 characters, so the call cannot run out of
    // room. to_chars writes no terminating zero, so the length comes from the end pointer.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// Subtracts in whole milliseconds before dividing, so no precision is lost on the large epoch
// values. 1.5 seconds after the start of 2001 gives 1500 and then 1.5; earlier dates come out
// negative.
double referenceSeconds(const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch() - kReferenceDateMSecs;
    return static_cast<double>(msecs) / 1000.0;
}

QString iso8601Text(const QDateTime &date)
{
    return date.toUTC().toString(Qt::ISODate);
}

// The QJsonValue counterpart of appendDate(); both use the same two helpers, so the text and
// object encoders agree on what a date looks like.
QJsonValue dateValue(const QDateTime &date, QHDateCodingStrategy dates)
{
    if (dates == QHDateCodingStrategy::iso8601)
        return iso8601Text(date);
    return referenceSeconds(date);
}

void appendDate(QByteArray &out, const QDateTime &date, QHDateCodingStrategy dates)
{
    if (dates == QHDateCodingStrategy::iso8601)
        appendJsonString(out, iso8601Text(date));
    else
        out += jsonNumber(referenceSeconds(date));
}

// A date and a time with a zone designator; a text without a zone does not read.
std::optional<QDateTime> iso8601Date(const QString &text)
{
    // Qt marks a text without a zone designator, a bare date included, as local time. Accepting it
    // would make the result depend on the machine's zone, so it is refused.
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return parsed.toUTC();
}

// The inverse of referenceSeconds(): 726192000.5 becomes 726192000500 ms, and adding the reference
// offset gives 1704499200500, half a second into 2024-01-06 UTC.
std::optional<QDateTime> referenceDate(double seconds)
{
    // Rounding rather than truncating keeps a product that lands just below a whole millisecond
    // from losing one.
    const double msecs = std::round(seconds * 1000.0);
    // QDateTime's own range is far smaller than a double's; keep to what it can hold.
    constexpr double kLimit = 8.0e15;
    // Has to come before the cast, since converting a NaN or an out-of-range double to qint64 is
    // undefined. The limit also leaves room for adding the reference offset without overflow.
    if (!std::isfinite(msecs) || std::fabs(msecs) > kLimit)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(msecs) + kReferenceDateMSecs, Qt::UTC);
}

// The strategy alone decides which JSON type is asked for, a string or a number; nothing is
// inferred from the value. Data must therefore be read with the strategy it was written with.
std::optional<QDateTime> readDate(QHJsonFields &read, const char *key, QHDateCodingStrategy dates, bool required)
{
    if (dates == QHDateCodingStrategy::iso8601)
        return required ? read.string(key, iso8601Date) : read.optionalString(key, iso8601Date);
    return required ? read.number(key, referenceDate) : read.optionalNumber(key, referenceDate);
}

// The bounds passed are exactly those of qint32, so a value within them survives the narrowing
// cast unchanged.
qint32 readInt32(QHJsonFields &read, const char *key)
{
    return static_cast<qint32>(
        read.integer(key, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// The error a keyed decoder reports for the first member that did not read. Task details hold only
// texts, Booleans, 32-bit integers and dates, the last written as a text or as a number.
QHDecodingError decodingError(const QHJsonFields::Failure &failure)
{
    using Kind = QHJsonFields::Kind;
    // "Double" stands for the kind left over after the three tests below, which here means a date
    // written as a number.
    QLatin1StringView type("Double");
    if (failure.expected == Kind::string)
        type = QLatin1StringView("String");
    else if (failure.expected == Kind::boolean)
        type = QLatin1StringView("Bool");
    else if (failure.expected == Kind::integer)
        type = QLatin1StringView("Int32");

    // The first three problems return at once; only a value of the right type that could not be
    // used goes on to the messages below.
    switch (failure.problem) {
    case QHJsonFields::Problem::missing:
        return QHDecodingError { QHDecodingError::Kind::keyNotFound, failure.key,
            QStringLiteral("No value associated with key \"%1\".").arg(failure.key) };
    case QHJsonFields::Problem::null:
        return QHDecodingError { QHDecodingError::Kind::valueNotFound, failure.key,
            QStringLiteral("Expected %1 value but found null instead.").arg(type) };
    case QHJsonFields::Problem::wrongType:
        return QHDecodingError { QHDecodingError::Kind::typeMismatch, failure.key,
            QStringLiteral("Expected to decode %1 but found another type instead.").arg(type) };
    case QHJsonFields::Problem::badValue:
        break;
    }
    // This default serves dates written as numbers, which referenceDate() turns down; integers and
    // date strings replace it with their own message.
    QString message = QStringLiteral("Date out of range.");
    if (failure.expected == Kind::integer)
        message = QStringLiteral("Parsed JSON number <%1> does not fit in Int32.").arg(failure.value.toDouble());
    else if (failure.expected == Kind::string)
        message = QStringLiteral("Expected date string to be ISO8601-formatted.");
    return QHDecodingError { QHDecodingError::Kind::dataCorrupted, failure.key, message };
}

} // namespace

// Creation time is stamped here, also when decoding, so fromJsonObject() has to overwrite it with
// the stored one.
QHTaskDetail::QHTaskDetail(const QString &text)
    : dateCreated(QDateTime::currentDateTimeUtc())
    , text(text)
{
}

// Only the first suffix in the text counts. Both early returns leave a dateCompleted set earlier
// as it is.
void QHTaskDetail::parse()
{
    if (text.isEmpty())
        return;
    const auto match = legacyDoneRegex().firstMatch(text);
    if (!match)
        return;
    // The 7 covers one white space character plus "@done(", the 8 also the closing parenthesis.
    // For " @done(Jan 5, 2024)" the length is 19, so 11 characters from offset 7 are taken: "Jan
    // 5, 2024".
    const QHRange range = match->range();
    // Without the white space, "@done(" and the closing parenthesis.
    const QString dateText = text.mid(range.location + 7, range.length - 8);
    dateCompleted = legacyDoneFormatter().parse(dateText);
}

// Builds the text by hand because a QJsonObject would sort the keys and lose the promised order.
// Keys and the conditions for optional ones must stay in step with toJsonObject() and
// fromJsonObject().
QByteArray QHTaskDetail::toJson(QHDateCodingStrategy dates) const
{
    QByteArray out;
    // Only a capacity hint: escapes, multi-byte characters and comments can take more, and the
    // array then grows.
    out.reserve(160 + text.size());
    // Puts a comma before every key but the first. Names are written unescaped, so they must be
    // plain literals without quotes or backslashes.
    const auto key = [&out](const char *name, bool first = false) {
        if (!first)
            out += ',';
        out += '"';
        out += name;
        out += "\":";
    };
    out += '{';
    key("dateCreated", true);
    appendDate(out, dateCreated, dates);
    key("text");
    appendJsonString(out, text);
    if (dateCompleted) {
        key("dateCompleted");
        appendDate(out, *dateCompleted, dates);
    }
    if (dateDue) {
        key("dateDue");
        appendDate(out, *dateDue, dates);
    }
    if (startDate) {
        key("startDate");
        appendDate(out, *startDate, dates);
    }
    key("priority");
    out += QByteArray::number(priority);
    key("isComplete");
    out += isComplete ? "true" : "false";
    if (comments) {
        key("comments");
        appendJsonString(out, *comments);
    }
    key("reminderSet");
    out += reminderSet ? "true" : "false";
    key("percentComplete");
    out += QByteArray::number(percentComplete);
    out += '}';
    return out;
}

QJsonObject QHTaskDetail::toJsonObject(QHDateCodingStrategy dates) const
{
    QJsonObject object;
    object.insert(QLatin1String("dateCreated"), dateValue(dateCreated, dates));
    object.insert(QLatin1String("text"), text);
    if (dateCompleted)
        object.insert(QLatin1String("dateCompleted"), dateValue(*dateCompleted, dates));
    if (dateDue)
        object.insert(QLatin1String("dateDue"), dateValue(*dateDue, dates));
    if (startDate)
        object.insert(QLatin1String("startDate"), dateValue(*startDate, dates));
    object.insert(QLatin1String("priority"), priority);
    object.insert(QLatin1String("isComplete"), isComplete);
    if (comments)
        object.insert(QLatin1String("comments"), *comments);
    object.insert(QLatin1String("reminderSet"), reminderSet);
    object.insert(QLatin1String("percentComplete"), percentComplete);
    return object;
}

// Checks in two stages before any field is read: text that does not parse is dataCorrupted, while
// valid JSON of another shape, such as an array, is a typeMismatch. The error object is optional
// and is left untouched on success.
std::optional<QHTaskDetail> QHTaskDetail::fromJson(const QByteArray &json, QHDateCodingStrategy dates, QHDecodingError *error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QHDecodingError{QHDecodingError::Kind::dataCorrupted, QString(),
                QStringLiteral("The given data was not valid JSON: %1").arg(parseError.errorString())};
        return std::nullopt;
    }
    if (!document.isObject()) {
        if (error)
            *error = QHDecodingError{QHDecodingError::Kind::typeMismatch, QString(),
                QStringLiteral("Expected to decode a keyed object but found another type instead.")};
        return std::nullopt;
    }
    return fromJsonObject(document.object(), dates, error);
}

std::optional<QHTaskDetail> QHTaskDetail::fromJsonObject(const QJsonObject &object, QHDateCodingStrategy dates,
    QHDecodingError *error)
{
    QHJsonFields read(object);
    // In the order of the fields, as a synthesised decoder reads them: the first fault is the one reported.
    const std::optional<QDateTime> dateCreated = readDate(read, "dateCreated", dates, true);
    const QString text = read.string("text");
    const std::optional<QDateTime> dateCompleted = readDate(read, "dateCompleted", dates, false);
    const std::optional<QDateTime> dateDue = readDate(read, "dateDue", dates, false);
    const std::optional<QDateTime> startDate = readDate(read, "startDate", dates, false);
    const qint32 priority = readInt32(read, "priority");
    const bool isComplete = read.boolean("isComplete");
    const std::optional<QString> comments = read.optionalString("comments");
    const bool reminderSet = read.boolean("reminderSet");
    const qint32 percentComplete = readInt32(read, "percentComplete");
    // One check after all the reads covers every field. Until it has passed, the locals may hold
    // placeholders and dateCreated may be empty.
    if (!read.ok()) {
        if (error)
            *error = decodingError(*read.failure());
        return std::nullopt;
    }
    QHTaskDetail detail(text);
    // The dereference relies on the check above: a required date that did not read counts as a
    // failure, so the function has already returned.
    detail.dateCreated = *dateCreated;
    detail.dateCompleted = dateCompleted;
    detail.dateDue = dateDue;
    detail.startDate = startDate;
    detail.priority = priority;
    detail.isComplete = isComplete;
    detail.comments = comments;
    detail.reminderSet = reminderSet;
    detail.percentComplete = percentComplete;
    return detail;
}

// ---------------------------------------------------------------------------------------------
// Paragraph

Paragraph::Paragraph(QHRange location, std::optional<QString> tag)
    : range(location)
    , id(QHRandomUuid::make())
    , tag(std::move(tag))
    , tableID(QHRandomUuid::make())
{
}

// Only the id is carried over; tableID is drawn anew. As equality looks at id alone, the new
// paragraph equals the one whose id it takes, whatever their ranges.
Paragraph::Paragraph(const QUuid &id, QHRange location, const QString &tag)
    : range(location)
    , id(id)
    , tag(tag)
    , tableID(QHRandomUuid::make())
{
}

// Delegates, so even a placeholder draws its own random ids, and two default paragraphs do not
// compare equal.
Paragraph::Paragraph()
    : Paragraph(QHRange{}, std::nullopt)
{
}

// Uses id alone to agree with ==, so the other fields may change without disturbing the hash.
size_t qHash(const Paragraph &paragraph, size_t seed) noexcept
{
    return qHash(paragraph.id, seed);
}

// ---------------------------------------------------------------------------------------------
// FoldedSection

FoldedSection::FoldedSection(const QUuid &id)
    : id(id)
{
}

// Adds and never subtracts. Appending rows of length 5 and then 3 gives 5 + 3 = 8; removing the
// last one then adds 5 for the row now at the end, giving 13. Appending both in one call to a
// fresh section adds only 3.
void FoldedSection::applyRunningCount()
{
    m_keptText.reset();
    if (!m_paragraphs.isEmpty())
        characters += m_paragraphs.constLast().range.length;
}

// A start of 0 rebuilds the index. Any other start only appends to it, so the positions held must
// already be right for the rows before it and none may lie at or beyond it. With positions {1} and
// two rows added to four, the second folded, a start of 4 gives {1, 5}.
void FoldedSection::findFoldedPositions(qsizetype from)
{
    if (from == 0)
        m_foldedPositions.clear();
    // Read without detaching: the list may share its rows with the caller's.
    for (qsizetype i = from; i < m_paragraphs.size(); ++i) {
        if (m_paragraphs.at(i).childrenAreFolded)
            m_foldedPositions.append(i);
    }
}

void FoldedSection::setParagraphs(QList<Paragraph> paragraphs)
{
    m_paragraphs = std::move(paragraphs);
    findFoldedPositions();
    applyRunningCount();
}

// Appending moves no earlier row, so only the new one needs reading.
void FoldedSection::appendParagraph(const Paragraph &paragraph)
{
    m_paragraphs.append(paragraph);
    findFoldedPositions(m_paragraphs.size() - 1);
    applyRunningCount();
}

void FoldedSection::appendParagraphs(const QList<Paragraph> &paragraphs)
{
    // One change of the list, as appending a sequence is: the rule applies once.
    const qsizetype from = m_paragraphs.size();
    m_paragraphs.append(paragraphs);
    findFoldedPositions(from);
    applyRunningCount();
}

// Inserting shifts the rows behind it, so the whole index is read again. In a list of three,
// position -1 inserts at the front and 10 at the end.
void FoldedSection::insertParagraph(qsizetype position, const Paragraph &paragraph)
{
    m_paragraphs.insert(std::clamp<qsizetype>(position, 0, m_paragraphs.size()), paragraph);
    findFoldedPositions();
    applyRunningCount();
}

void FoldedSection::replaceParagraph(qsizetype position, const Paragraph &paragraph)
{
    // Leaving before the running rule means the kept text survives too, as the list it belongs to
    // has not changed.
    if (position < 0 || position >= m_paragraphs.size())
        return;
    m_paragraphs[position] = paragraph;
    findFoldedPositions();
    applyRunningCount();
}

void FoldedSection::removeParagraphAt(qsizetype position)
{
    if (position < 0 || position >= m_paragraphs.size())
        return;
    m_paragraphs.removeAt(position);
    findFoldedPositions();
    applyRunningCount();
}

void FoldedSection::removeLastParagraph()
{
    if (m_paragraphs.isEmpty())
        return;
    m_paragraphs.removeLast();
    // After the removal, size() equals the index the removed row had. Positions are ascending, so
    // only the last can match: with five rows and {1, 4}, the size becomes 4 and {1} remains. No
    // rescan is needed.
    if (!m_foldedPositions.isEmpty() && m_foldedPositions.constLast() == m_paragraphs.size())
        m_foldedPositions.removeLast();
    applyRunningCount();
}

void FoldedSection::clearParagraphs()
{
    m_paragraphs.clear();
    m_foldedPositions.clear();
    // Adds nothing for an empty list but still drops the kept text; characters keeps the total it
    // had reached and is not set back to 0.
    applyRunningCount();
}

// ---------------------------------------------------------------------------------------------
// HoistState

HoistState::HoistState(const QUuid &rootID)
    : rootID(rootID)
    , token(QUuid::createUuid())
{
}
