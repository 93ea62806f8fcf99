// The manuscript style: its options, its JSON document read leniently and written
// sorted in snake case, and the three built-in styles.

#include "QHCore/Bind/QHBindSpec.h"
#include "QHPlatform/QHJsonText.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// The JSON is passed as plain literal text, and whatever decode throws passes through, so a test
// can put the call straight into EXPECT_THROW.
QHBindSpec decoded(const char *json)
{
    return QHBindSpec::decode(QByteArray(json));
}

// Encodes the style and parses the bytes again, so a test can look up keys and values without
// depending on spacing. Text that did not parse would give an empty object, and a lookup would
// then find nothing.
QJsonObject written(const QHBindSpec &spec)
{
    return QJsonDocument::fromJson(spec.encodedJSON()).object();
}

} // namespace

TEST(BindSpec, OptionsReadTheirRawValuesExactly)
{
    using namespace QHBindOptions;
    EXPECT_EQ(fromRawValue<QHBindLineSpacing>("1.5"), QHBindLineSpacing::oneAndAHalf);
    // The raw value is the text used in the document, not the enumerator's name, and case counts:
    // "1.5" reads, while "oneAndAHalf" and "Letter" give no value.
    EXPECT_FALSE(fromRawValue<QHBindLineSpacing>("oneAndAHalf"));
    EXPECT_FALSE(fromRawValue<QHBindPageSize>("Letter"));
    EXPECT_EQ(fromRawValue<QHBindPageSize>("trade_paperback_6x9"), QHBindPageSize::tradePaperback6x9);
    EXPECT_EQ(rawValue(QHBindHeadingNumbering::romanUpper), "roman_upper");
    EXPECT_EQ(rawValue(QHBindPageNumberStyle::romanUpper), "roman_upper");
    // The two enums share raw texts such as "roman_upper", yet romanLower has a different number
    // in each. Casting from one enum to the other through int would therefore pick the wrong
    // style.
    EXPECT_NE(int(QHBindHeadingNumbering::romanLower), int(QHBindPageNumberStyle::romanLower));
    // A custom size has no fixed dimensions, so a caller must test the result before using it.
    EXPECT_FALSE(dimensionsIn(QHBindPageSize::custom));
    EXPECT_EQ(dimensionsIn(QHBindPageSize::a4), std::pair(8.27, 11.69));
    EXPECT_EQ(dimensionsIn(QHBindPageSize::massMarket425x7), std::pair(4.25, 7.0));
    // These counts fail when a case is added or removed. The first and last formats also pin both
    // ends of the list's order.
    EXPECT_EQ(allCases<QHBindPageSize>().size(), 8);
    EXPECT_EQ(allCases<QHBindOutputFormat>().size(), 7);
    EXPECT_EQ(allCases<QHBindOutputFormat>().first(), QHBindOutputFormat::pdf);
    EXPECT_EQ(allCases<QHBindOutputFormat>().last(), QHBindOutputFormat::textBundle);
    EXPECT_EQ(allCases<QHBindHeaderFooterStyle>().size(), 3);
    EXPECT_EQ(allCases<QHBindFootnotePlacement>().size(), 3);
    EXPECT_EQ(allCases<QHBindParagraphStyle>().size(), 2);
    EXPECT_TRUE(displayName(QHBindHeaderFooterStyle::agentSubmission).contains(u" \u2014 "));
}

TEST(BindSpec, AnEmptyDocumentAndNullSectionsReadAsTheStandardManuscript)
{
    // An empty document gives the standard style in everything but two fields: the name becomes a
    // placeholder and the description is absent, not empty.
    QHBindSpec expected = QHBindSpec::iOSStandardManuscript();
    expected.name = QStringLiteral("Untitled Spec");
    expected.specDescription.reset();
    EXPECT_EQ(decoded("{}"), expected);
    EXPECT_EQ(decoded(R"({"page": null, "typography": null, "headings": null, "scene_break": null,
        "front_matter": null, "back_matter": null, "header_footer": null, "filters": null, "output": null,
        "theme": null, "name": null})"),
        expected);
    // These three sections may also be present but empty, and an unknown key such as "extra" is
    // ignored.
    EXPECT_EQ(decoded(R"({"headings": {}, "header_footer": {}, "filters": {}, "extra": 1})"), expected);
}

TEST(BindSpec, SectionsReadTheirMembersStrictlyOrLeniently)
{
    // Header and footer members are lenient: a null member takes its default, as if the key were
    // absent.
    const QHBindHeaderFooter hf = decoded(R"({"header_footer": {"first_page_blank": null}})").headerFooter;
    EXPECT_EQ(hf, QHBindHeaderFooter {});
    EXPECT_EQ(hf.headerLeft, "{author_surname}");
    const QHBindFilters filters = decoded(R"({"filters": {"strip_tasks": "metadata"}})").filters;
    EXPECT_EQ(filters.stripTasks, QHBindStripTasks::metadata);
    // Naming one filter leaves the others at their defaults: comments are stripped, diagrams are
    // rendered and no tag is set for skipping notes.
    EXPECT_TRUE(filters.stripComments && filters.renderMermaid && !filters.skipNotesTagged);
    // A page is strict, unlike the filters: once the section is an object, its size, both
    // dimensions, orientation and margins are given together.
    const QHBindPage page
        = decoded(R"({"page": {"size": "a4", "width_in": 8.27, "height_in": 11.69, "orientation": "landscape",
        "margin_in": {"top_in": 1, "bottom_in": 1, "left_in": 1, "right_in": 1}}})")
              .page;
    EXPECT_EQ(page.orientation, QHBindOrientation::landscape);
    EXPECT_EQ(page.widthIn, 8.27);

    // The first two pages each lack one required member, orientation and then width_in. Later
    // entries show that leniency covers absent or null members, not wrong ones: "yes" is no
    // boolean, "Lines" has the wrong case and 2.5 is no whole depth. The last two fail as
    // documents, one with an array at its root and one cut off in the middle.
    const char *failing[] {
        R"({"page": {"size": "a4", "width_in": 8.27, "height_in": 11.69,
            "margin_in": {"top_in": 1, "bottom_in": 1, "left_in": 1, "right_in": 1}}})",
        R"({"page": {"size": "a4", "height_in": 11.69, "orientation": "portrait",
            "margin_in": {"top_in": 1, "bottom_in": 1, "left_in": 1, "right_in": 1}}})",
        R"({"headings": {"h2": {"treatment": "section", "page_break_before": false, "numbering": "none",
            "prefix": "", "suffix": "", "alignment": "left", "size_pt": 14, "spacing_before_pt": 24,
            "spacing_after_pt": 12, "include_in_toc": true}}})",
        R"({"header_footer": {"first_page_blank": "yes"}})",
        R"({"filters": {"strip_tasks": "Lines"}})",
        R"({"front_matter": {"title_page": {"include": true, "title": "", "subtitle": "", "author": "",
            "alignment": "center", "vertical_position": "middle"},
            "table_of_contents": {"include": true, "title": "C", "max_depth": 2.5}}})",
        R"({"created_date": "yesterday"})",
        R"([])",
        R"({"name": )",
    };
    // EXPECT_THROW lets the loop go on after a failure, so the JSON is printed to tell which entry
    // it was.
    for (const char *json : failing)
        EXPECT_THROW(decoded(json), QHJsonCodingError) << json;
}

TEST(BindSpec, NewerSchemaVersionsAreRefusedAndOlderOnesKept)
{
    // A try block is used because the error's contents are checked too. FAIL is reached when
    // nothing was thrown, and an exception of another type would leave this catch and fail the
    // test.
    try {
        decoded(R"({"schema_version": 2})");
        FAIL() << "a version 2 document was read";
    } catch (const QHBindSpecError &error) {
        EXPECT_EQ(error.found(), 2);
        EXPECT_EQ(error.supported(), 1);
        EXPECT_EQ(error.errorDescription(),
            "Bind spec uses schema version 2; this app supports up to 1. Upgrade Quillhive to read this spec.");
    }
    // A newer document that also does not decode reports the decoding fault.
    EXPECT_THROW(decoded(R"({"schema_version": 2, "filters": {"strip_tasks": 3}})"), QHJsonCodingError);
    // An older version number is neither refused nor raised to 1: it stays 0 in memory and is
    // written back as 0.
    const QHBindSpec old = decoded(R"({"schema_version": 0})");
    EXPECT_EQ(old.schemaVersion, 0);
    EXPECT_EQ(written(old).value("schema_version").toInt(), 0);
}

TEST(BindSpec, CamelCaseKeysReadAsSnakeCaseOnes)
{
    // The two spacings have different values, 3 and 4, so a key mapped to the wrong one would make
    // the two styles unequal.
    EXPECT_EQ(decoded(R"({"schemaVersion": 1, "sceneBreak": {"rendering": "blank_line", "text": "~",
        "alignment": "left", "spacingBeforePt": 3, "spacingAfterPt": 4}})"),
        decoded(R"({"schema_version": 1, "scene_break": {"rendering": "blank_line", "text": "~",
        "alignment": "left", "spacing_before_pt": 3, "spacing_after_pt": 4}})"));
}

TEST(BindSpec, WritingSortsSnakeCaseKeysLeavesAbsentFieldsOutAndReadsBackEqual)
{
    QHBindSpec spec = QHBindSpec::iOSPlain();
    spec.specDescription.reset();
    spec.output.filenamePattern = QStringLiteral("{tag_name}/{date_iso}.{ext}");
    const QByteArray json = spec.encodedJSON();
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // QJsonObject hands out its keys in sorted order, so the expected list must be alphabetical
    // too. The description was reset above, which is why it has no key here.
    EXPECT_EQ(object.keys(),
        QStringList({ "back_matter", "filters", "front_matter", "header_footer", "headings", "name", "output", "page",
            "scene_break", "schema_version", "theme", "typography" }));
    // This searches the raw bytes, so no text in the style may itself contain "null".
    EXPECT_FALSE(json.contains("null"));
    // The slash must be written bare: escaped as "\/", the pattern would not be found in the
    // bytes.
    EXPECT_TRUE(json.contains("{tag_name}/{date_iso}"));
    EXPECT_TRUE(object.value("typography").toObject().contains("first_line_indent_in"));
    EXPECT_EQ(object.value("front_matter").toObject().keys(), QStringList({ "table_of_contents", "title_page" }));
    // Nine filters have a value at first. The tag for skipping notes is optional and adds the
    // tenth key once it is set.
    EXPECT_EQ(object.value("filters").toObject().size(), 9);
    spec.filters.skipNotesTagged = QStringLiteral("draft");
    EXPECT_EQ(written(spec).value("filters").toObject().size(), 10);

    spec.createdDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    spec.modifiedDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600), Qt::UTC);
    EXPECT_EQ(written(spec).value("created_date").toString(), "2026-01-02T03:04:05Z");
    // The modified date carries 600 milliseconds, but dates are written to the whole second, so
    // the style read back is unequal. Below, the same date without the fraction makes the round
    // trip exact.
    const QHBindSpec back = QHBindSpec::decode(spec.encodedJSON());
    EXPECT_NE(back, spec) << "the fraction of a second is not written";
    spec.modifiedDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QList<QHBindSpec> all = QHBindSpec::iOSStyles();
    all.append(spec);
    for (const QHBindSpec &each : all)
        EXPECT_EQ(QHBindSpec::decode(each.encodedJSON()), each) << each.name.toStdString();
}

TEST(BindSpec, NumbersThatAreNotFiniteAreNotWrittenAndNeverCompareEqual)
{
    QHBindSpec spec;
    // A single bad number deep inside the style is enough for the whole encoding to throw.
    spec.page.marginIn.leftIn = std::nan("");
    EXPECT_THROW(spec.encodedJSON(), QHJsonCodingError);
    // NaN is unequal to itself, and the comparison goes down to the margins with no shortcut for
    // the same object. Code that looks for changes by comparing would see such a style as changed
    // each time.
    EXPECT_NE(spec, spec);
    EXPECT_EQ(QHBindMargins({ 1, 2, 3, 4 }), QHBindMargins({ 1, 2, 3, 4 }));
}

TEST(BindSpec, TheBuiltInStylesDifferOnlyWhereTheySay)
{
    const QList<QHBindSpec> styles = QHBindSpec::iOSStyles();
    // ASSERT stops the test here, since indexing a shorter list below would be out of range.
    ASSERT_EQ(styles.size(), 3);
    EXPECT_EQ(styles[0].name, "Standard Manuscript");
    EXPECT_EQ(styles[1].name, "Paperback");
    EXPECT_EQ(styles[2].name, "Plain");
    QHBindSpec plain = QHBindSpec::iOSPlain();
    plain.page.size = QHBindPageSize::a4;
    // Changing one returned style must not reach the next caller, so a fresh call still gives
    // letter.
    EXPECT_EQ(QHBindSpec::iOSPlain().page.size, QHBindPageSize::letter);

    QHBindSpec paperback = QHBindSpec::iOSPaperback();
    const QHBindSpec standard = QHBindSpec::iOSStandardManuscript();
    EXPECT_NE(paperback.typography, standard.typography);
    // Each field that may differ is overwritten with the standard one, then the whole styles are
    // compared. A difference in any other field, such as the filters, would break the equality.
    paperback.name = standard.name;
    paperback.specDescription = standard.specDescription;
    paperback.page = standard.page;
    paperback.typography = standard.typography;
    EXPECT_EQ(paperback, standard);

    // The style is fetched afresh because its page was set to a4 above. The page is not among the
    // fields copied below, so the old value would spoil the final comparison.
    plain = QHBindSpec::iOSPlain();
    EXPECT_EQ(plain.headings.h1.treatment, QHBindHeadingTreatment::plain);
    EXPECT_EQ(plain.sceneBreak.text, "");
    plain.name = standard.name;
    plain.specDescription = standard.specDescription;
    plain.typography = standard.typography;
    plain.headings.h1 = standard.headings.h1;
    plain.sceneBreak = standard.sceneBreak;
    EXPECT_EQ(plain, standard);
}
