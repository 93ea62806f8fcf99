/*
 * Holds the stored texts of the option sets, the sizes and labels that go with them, the built-in
 * styles and the JSON form of a style. Reading and writing share one listing of fields: Reader and
 * Writer offer the same required, lenient and optional calls, specFields walks the top level, and
 * each section's own fields method walks its members, with a further Reader or Writer nested per
 * section. A field added to a listing is thereby both read and written. decode returns a spec only
 * when everything has been read; on failure it throws.
 */
#include "QHBindSpec.h"

#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHJsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace QHBindOptions {

// Each list is built on first use and lives for the rest of the run. The texts must stand in the
// order of the enum's cases, because rawValue and fromRawValue convert by position alone.
#define QH_BIND_RAW_VALUES(Type, ...)                                                                                  \
    template <> const QStringList &rawValues<Type>()                                                                   \
    {                                                                                                                  \
        static const QStringList values { __VA_ARGS__ };                                                               \
        return values;                                                                                                 \
    }

// tradePaperback6x9 is the sixth case, index 5, and so is stored as trade_paperback_6x9, the text
// at index 5. Changing a text makes documents that hold the old one fail to decode.
QH_BIND_RAW_VALUES(
    QHBindPageSize, "letter", "legal", "a4", "a5", "b5", "trade_paperback_6x9", "mass_market_4_25x7", "custom")
QH_BIND_RAW_VALUES(QHBindOrientation, "portrait", "landscape")
QH_BIND_RAW_VALUES(QHBindLineSpacing, "single", "1.5", "double")
QH_BIND_RAW_VALUES(QHBindHeadingTreatment, "chapter", "part", "section", "subsection", "plain")
QH_BIND_RAW_VALUES(QHBindHeadingNumbering, "none", "arabic", "roman_upper", "roman_lower", "word")
QH_BIND_RAW_VALUES(QHBindAlignment, "left", "center", "right", "justify")
QH_BIND_RAW_VALUES(QHBindFontWeight, "regular", "bold")
QH_BIND_RAW_VALUES(QHBindSceneBreakRendering, "centered_text", "horizontal_rule", "blank_line")
QH_BIND_RAW_VALUES(QHBindStripTasks, "keep", "metadata", "lines")
QH_BIND_RAW_VALUES(QHBindPageNumberStyle, "arabic", "roman_lower", "roman_upper")
QH_BIND_RAW_VALUES(QHBindOutputFormat, "pdf", "docx", "epub", "rtf", "html_bundle", "markdown_bundle", "text_bundle")
QH_BIND_RAW_VALUES(QHBindHeaderFooterStyle, "publishedBook", "agentSubmission", "none")
QH_BIND_RAW_VALUES(QHBindFootnotePlacement, "perPage", "endOfBook", "endOfChapter")
QH_BIND_RAW_VALUES(QHBindParagraphStyle, "quillhiveNative", "commonmark")

#undef QH_BIND_RAW_VALUES

std::optional<std::pair<double, double>> dimensionsIn(QHBindPageSize size)
{
    switch (size) {
    case QHBindPageSize::letter:
        return std::pair { 8.5, 11.0 };
    case QHBindPageSize::legal:
        return std::pair { 8.5, 14.0 };
    // The ISO sizes are rounded to hundredths of an inch: 210 mm by 297 mm become 8.27 by 11.69.
    case QHBindPageSize::a4:
        return std::pair { 8.27, 11.69 };
    case QHBindPageSize::a5:
        return std::pair { 5.83, 8.27 };
    case QHBindPageSize::b5:
        return std::pair { 6.93, 9.84 };
    case QHBindPageSize::tradePaperback6x9:
        return std::pair { 6.0, 9.0 };
    case QHBindPageSize::massMarket425x7:
        return std::pair { 4.25, 7.0 };
    case QHBindPageSize::custom:
        break;
    }
    return std::nullopt;
}

double lineHeightMultiplier(QHBindLineSpacing spacing)
{
    switch (spacing) {
    case QHBindLineSpacing::single:
        return 1.0;
    case QHBindLineSpacing::oneAndAHalf:
        return 1.5;
    case QHBindLineSpacing::doubleSpacing:
        return 2.0;
    }
    return 1.0;
}

QString displayName(QHBindHeaderFooterStyle style)
{
    switch (style) {
    case QHBindHeaderFooterStyle::publishedBook:
        return QStringLiteral("Published book (page # at foot)");
    case QHBindHeaderFooterStyle::agentSubmission:
        return QStringLiteral("Agent submission (standard manuscript format \u2014 Author / Title / Page top-right)");
    case QHBindHeaderFooterStyle::none:
        return QStringLiteral("None (no header or footer)");
    }
    return {};
}

QString displayName(QHBindFootnotePlacement placement)
{
    switch (placement) {
    case QHBindFootnotePlacement::perPage:
        return QStringLiteral("Footnotes at bottom of page (default)");
    case QHBindFootnotePlacement::endOfBook:
        return QStringLiteral("Endnotes at end of book");
    case QHBindFootnotePlacement::endOfChapter:
        return QStringLiteral("Endnotes at end of each chapter");
    }
    return {};
}

QString displayName(QHBindParagraphStyle style)
{
    // Any value other than quillhiveNative gets the CommonMark label, so a third case would need a
    // branch of its own.
    return style == QHBindParagraphStyle::quillhiveNative
        ? QStringLiteral("Quillhive (each line is a paragraph)")
        : QStringLiteral("CommonMark (blank line between paragraphs)");
}

} // namespace QHBindOptions

QString QHBindSpecError::errorDescription() const
{
    return QStringLiteral(
        "Bind spec uses schema version %1; this app supports up to %2. Upgrade Quillhive to read this spec.")
        .arg(m_found)
        .arg(m_supported);
}

// ---- Standard values ----

QHBindHeading QHBindHeading::defaultPart()
{
    // The values are matched to QHBindHeading's members by position. Moving a member there would
    // shift them, and two neighbours of one type, such as the spacing before (200) and after (60),
    // would swap without an error.
    return { QHBindHeadingTreatment::part, true, QHBindHeadingNumbering::romanUpper,
        QStringLiteral("Part {part_n_roman_upper}\n{title}"), {}, QHBindAlignment::center, 24.0, QHBindFontWeight::bold,
        200.0, 60.0, true };
}

QHBindHeading QHBindHeading::defaultH1()
{
    return { QHBindHeadingTreatment::chapter, true, QHBindHeadingNumbering::arabic,
        QStringLiteral("Chapter {n}\n{title}"), {}, QHBindAlignment::center, 18.0, QHBindFontWeight::bold, 144.0, 48.0,
        true };
}

QHBindHeading QHBindHeading::defaultH2()
{
    // Unlike a chapter, a section starts no new page and carries no number, yet it is still marked
    // for the contents; defaultH3 is not.
    return { QHBindHeadingTreatment::section, false, QHBindHeadingNumbering::none, {}, {}, QHBindAlignment::left, 14.0,
        QHBindFontWeight::bold, 24.0, 12.0, true };
}

QHBindHeading QHBindHeading::defaultH3()
{
    return { QHBindHeadingTreatment::subsection, false, QHBindHeadingNumbering::none, {}, {}, QHBindAlignment::left,
        12.0, QHBindFontWeight::bold, 12.0, 6.0, false };
}

QHBindTypography QHBindSpec::standardTypography()
{
    // Paragraphs are set apart by the half-inch indent alone, as the paragraph spacing is 0. A
    // document without a typography section gets these values too.
    return { QStringLiteral("Times New Roman"), 12.0, QStringLiteral("Times New Roman"), QStringLiteral("Menlo"), 10.0,
        QHBindLineSpacing::doubleSpacing, 0.5, 0.0, false };
}

QHBindSpec QHBindSpec::iOSStandardManuscript()
{
    // Only the labels are set: the rest is the default of each struct, so a changed default
    // changes this style, and also what decode fills in.
    QHBindSpec spec;
    spec.name = QStringLiteral("Standard Manuscript");
    spec.specDescription = QStringLiteral("Times 12pt, double-spaced. Agent/editor submission format.");
    return spec;
}

QHBindSpec QHBindSpec::iOSPaperback()
{
    QHBindSpec spec;
    spec.name = QStringLiteral("Paperback");
    spec.specDescription = QStringLiteral("6\u00D79 trim, Garamond 11pt single-spaced. Self-publishing default.");
    // The named size does not set the measurements, so all three are given together. The margins
    // stay at 1 inch, which leaves a text area of 4 by 7 inches on this page.
    spec.page.size = QHBindPageSize::tradePaperback6x9;
    spec.page.widthIn = 6.0;
    spec.page.heightIn = 9.0;
    spec.typography = { QStringLiteral("Garamond"), 11.0, QStringLiteral("Garamond"), QStringLiteral("Menlo"), 10.0,
        QHBindLineSpacing::single, 0.25, 0.0, true };
    return spec;
}

QHBindSpec QHBindSpec::iOSPlain()
{
    QHBindSpec spec;
    spec.name = QStringLiteral("Plain");
    spec.specDescription = QStringLiteral("System font, single-spaced. General-purpose PDF.");
    // With no first-line indent, the 8 points between paragraphs are what separates them.
    spec.typography = { QStringLiteral("-apple-system"), 12.0, QStringLiteral("-apple-system"), QStringLiteral("Menlo"),
        10.0, QHBindLineSpacing::single, 0.0, 8.0, false };
    spec.headings.h1 = { QHBindHeadingTreatment::plain, false, QHBindHeadingNumbering::none, {}, {},
        QHBindAlignment::left, 16.0, QHBindFontWeight::bold, 12.0, 6.0, false };
    spec.sceneBreak.rendering = QHBindSceneBreakRendering::horizontalRule;
    spec.sceneBreak.text.clear();
    return spec;
}

QList<QHBindSpec> QHBindSpec::iOSStyles()
{
    return { iOSStandardManuscript(), iOSPaperback(), iOSPlain() };
}

// ---- JSON ----

namespace {

[[noreturn]] void fail(QHJsonCodingError::Case errorCase, const QString &path, const QString &what)
{
    // Both texts are filled in by one arg call. what can quote a value from the document, and a
    // percent sequence in it is then left alone and not taken for a placeholder.
    throw QHJsonCodingError(
        errorCase, QStringLiteral("The manuscript style could not be read: %1 at \u201C%2\u201D.").arg(what, path));
}

// Only ASCII capitals start a new word: bodySizePt becomes body_size_pt, while h1 has none and
// stays as it is.
QString snakeCase(const char *key)
{
    QString out;
    for (const char *c = key; *c; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            out += u'_';
            out += QChar(*c - 'A' + 'a');
        } else {
            out += QChar(*c);
        }
    }
    return out;
}

// The declared key a written key names: unchanged without an underscore, else the words between
// underscores joined in camel case, leading and trailing underscores kept.
QString camelCase(const QString &key)
{
    if (!key.contains(u'_'))
        return key;
    qsizetype first = 0;
    while (first < key.size() && key[first] == u'_')
        ++first;
    // A key of underscores alone has no word in it. Returning here guarantees that the loop below
    // meets another character to stop at and that words.first() finds an entry.
    if (first == key.size())
        return key;
    qsizetype last = key.size() - 1;
    while (key[last] == u'_')
        --last;
    const QStringList words = key.mid(first, last - first + 1).split(u'_', Qt::SkipEmptyParts);
    // body_size_pt becomes bodySizePt, and _top_IN_ becomes _topIn_: the letters after each word's
    // first are lowered, whatever their case was.
    QString joined = words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i)
        joined += words[i].left(1).toUpper() + words[i].mid(1).toLower();
    return key.left(first) + joined + key.mid(last + 1);
}

QJsonObject declaredKeys(const QJsonObject &object)
{
    QJsonObject out;
    // Should an object hold both spellings of a key, the later in key order wins: top_in replaces
    // topIn, as the underscore sorts after capital letters.
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(camelCase(it.key()), it.value());
    return out;
}

// Reads one JSON object into the fields it is asked for. Keys are looked up by their declared
// names, keys nobody asks for are ignored, and m_path records the place in the document for the
// error texts.
class Reader {
public:
    Reader(const QJsonValue &value, QString path)
        : m_path(std::move(path))
    {
        if (!value.isObject())
            fail(QHJsonCodingError::Case::typeMismatch, m_path, QStringLiteral("an object was expected"));
        m_object = declaredKeys(value.toObject());
    }

    template <class T> void required(const char *key, T &field)
    {
        // A null counts as missing, here and in the other lookups.
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            fail(QHJsonCodingError::Case::missingKey, at(key), QStringLiteral("a required value is missing"));
        read(value, at(key), field);
    }
    template <class T> void lenient(const char *key, T &field, const T &fallback)
    {
        // The fallback covers absence only: a value of the wrong type still fails.
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            field = fallback;
        else
            read(value, at(key), field);
    }
    void optional(const char *key, std::optional<QString> &field)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            field.reset();
        } else {
            QString text;
            read(value, at(key), text);
            field = text;
        }
    }
    void optional(const char *key, std::optional<QDateTime> &field)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull()) {
            field.reset();
            return;
        }
        QString text;
        read(value, at(key), text);
        // A text that does not parse leaves the field empty, which would look like an absent date;
        // hence the check.
        field = QHInternetDateTime::parse(text);
        if (!field)
            fail(QHJsonCodingError::Case::corruptedData, at(key), QStringLiteral("the date is not an ISO 8601 date"));
    }

private:
    QString at(const char *key) const
    {
        // The top level has an empty path, so its keys get no leading dot; further down a path
        // reads page.marginIn.topIn, in declared names whatever the document's spelling.
        return m_path.isEmpty() ? QString::fromLatin1(key) : m_path + u'.' + QLatin1String(key);
    }

    static void read(const QJsonValue &value, const QString &path, double &field)
    {
        if (!value.isDouble())
            fail(QHJsonCodingError::Case::typeMismatch, path, QStringLiteral("a number was expected"));
        field = value.toDouble();
    }
    static void read(const QJsonValue &value, const QString &path, qint64 &field)
    {
        const double number = value.toDouble();
        if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > 9.2e18)
            fail(QHJsonCodingError::Case::typeMismatch, path, QStringLiteral("a whole number was expected"));
        field = static_cast<qint64>(number);
    }
    static void read(const QJsonValue &value, const QString &path, bool &field)
    {
        if (!value.isBool())
            fail(QHJsonCodingError::Case::typeMismatch, path, QStringLiteral("true or false was expected"));
        field = value.toBool();
    }
    static void read(const QJsonValue &value, const QString &path, QString &field)
    {
        if (!value.isString())
            fail(QHJsonCodingError::Case::typeMismatch, path, QStringLiteral("a text was expected"));
        field = value.toString();
    }
    template <class T> static void read(const QJsonValue &value, const QString &path, T &field)
    {
        // The overloads above take numbers, truth values and texts, so only option sets and
        // sections arrive here. A section gets a Reader of its own, whose constructor refuses
        // anything but an object.
        if constexpr (std::is_enum_v<T>) {
            QString raw;
            read(value, path, raw);
            const std::optional<T> option = QHBindOptions::fromRawValue<T>(raw);
            if (!option)
                fail(QHJsonCodingError::Case::corruptedData, path,
                    QStringLiteral("\u201C%1\u201D is no known choice").arg(raw));
            field = *option;
        } else {
            Reader nested(value, path);
            field.fields(nested);
        }
    }

    QJsonObject m_object;
    QString m_path;
};

class Writer {
public:
    template <class T> void required(const char *key, const T &field) { m_object.insert(snakeCase(key), write(field)); }
    // The fallback is ignored: a value equal to its default is written too, so a later change of
    // defaults does not alter a stored style.
    template <class T> void lenient(const char *key, const T &field, const T &) { required(key, field); }
    void optional(const char *key, const std::optional<QString> &field)
    {
        // An empty optional writes no key at all, which Reader takes as none.
        if (field)
            m_object.insert(snakeCase(key), *field);
    }
    void optional(const char *key, const std::optional<QDateTime> &field)
    {
        if (field)
            m_object.insert(snakeCase(key), QHInternetDateTime::format(*field));
    }
    QJsonObject object() const { return m_object; }

private:
    static QJsonValue write(double value)
    {
        // JSON has no notation for infinity or NaN, so such a value is refused before it enters
        // the object.
        if (!std::isfinite(value))
            throw QHJsonCodingError(QHJsonCodingError::Case::invalidValue,
                QStringLiteral("The manuscript style could not be written: a number is not finite."));
        return value;
    }
    // The number is stored as a double, exact for whole numbers up to 2 to the power of 53.
    static QJsonValue write(qint64 value) { return static_cast<double>(value); }
    static QJsonValue write(bool value) { return value; }
    static QJsonValue write(const QString &value) { return value; }
    template <class T> static QJsonValue write(const T &field)
    {
        if constexpr (std::is_enum_v<T>) {
            return QHBindOptions::rawValue(field);
        } else {
            Writer nested;
            // fields is not const because Reader assigns through it; Writer takes its arguments by
            // const reference, so the section stays unchanged.
            const_cast<T &>(field).fields(nested);
            return nested.object();
        }
    }

    QJsonObject m_object;
};

// The top level: the fifteen fields, a whole missing section taking the standard one.
template <class V, class S> void specFields(V &v, S &spec)
{
    // S is const when writing and plain when reading. A missing page takes the whole standard
    // page, but a page that is present as an empty object fails at page.size, since its own fields
    // are required.
    const QHBindSpec d {};
    v.lenient("schemaVersion", spec.schemaVersion, d.schemaVersion);
    v.lenient("name", spec.name, d.name);
    v.optional("description", spec.specDescription);
    v.optional("createdDate", spec.createdDate);
    v.optional("modifiedDate", spec.modifiedDate);
    v.lenient("page", spec.page, d.page);
    v.lenient("typography", spec.typography, d.typography);
    v.lenient("headings", spec.headings, d.headings);
    v.lenient("sceneBreak", spec.sceneBreak, d.sceneBreak);
    v.lenient("frontMatter", spec.frontMatter, d.frontMatter);
    v.lenient("backMatter", spec.backMatter, d.backMatter);
    v.lenient("headerFooter", spec.headerFooter, d.headerFooter);
    v.lenient("filters", spec.filters, d.filters);
    v.lenient("output", spec.output, d.output);
    v.lenient("theme", spec.theme, d.theme);
}

} // namespace

QHBindSpec QHBindSpec::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw QHJsonCodingError(QHJsonCodingError::Case::corruptedData,
            QStringLiteral("The manuscript style could not be read: %1 at offset %2.")
                .arg(error.errorString())
                .arg(error.offset));
    if (!document.isObject())
        fail(QHJsonCodingError::Case::typeMismatch, QStringLiteral("(top level)"),
            QStringLiteral("an object was expected"));
    QHBindSpec spec;
    Reader reader(document.object(), {});
    specFields(reader, spec);
    // Lower versions pass without conversion, and a document without a version counts as version
    // 1.
    if (spec.schemaVersion > currentSchemaVersion)
        throw QHBindSpecError(spec.schemaVersion, currentSchemaVersion);
    return spec;
}

QByteArray QHBindSpec::encodedJSON() const
{
    // The version is written as the spec holds it, not raised to currentSchemaVersion.
    Writer writer;
    specFields(writer, *this);
    return QJsonDocument(writer.object()).toJson(QJsonDocument::Indented);
}
