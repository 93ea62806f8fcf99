/*
 * Checks how font names, tokens such as mono and serif, and size preferences turn into QFont
 * values, family lists for the preview and the width of the text column. Each test starts with a
 * new settings object over a JSON file in its own temporary directory, so what one test sets
 * cannot reach the next. Families are mostly compared through QFontInfo, which reports the face in
 * use and not the name asked for. Checks that need a DejaVu family come last in their test, so
 * skipping them loses nothing before them.
 */
#include "Quillhive/Settings/QHEditorSettings.h"

#include "QHPlatform/QHFontTraits.h"
#include "QHPlatform/QHUserDefaults.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Fonts the test machine has (fonts-dejavu-core); each test skips what it cannot find.
const QString installedSerif = QStringLiteral("DejaVu Serif");
const QString installedMono = QStringLiteral("DejaVu Sans Mono");

// The match is on the whole family name and is case-sensitive, so a font listed under a longer
// name counts as absent and the test skips.
bool hasFamily(const QString &family)
{
    return QFontDatabase::families().contains(family);
}

class EditorFonts : public ::testing::Test {
protected:
    // Registration comes before the settings object, because the tests rely on registered values
    // such as the 15 pixel body size without storing any themselves.
    EditorFonts()
        : m_defaults(m_dir.filePath(QStringLiteral("settings.json")))
    {
        QHEditorSettings::registerDefaults(m_defaults);
        m_settings = std::make_unique<QHEditorSettings>(m_defaults);
    }
    QHEditorSettings &settings() { return *m_settings; }

    // The order of these three matters: the store's path comes from the directory, and the
    // settings are built on the store. Destruction runs backwards, so the directory is deleted
    // last.
    QTemporaryDir m_dir;
    QHUserDefaults m_defaults;
    std::unique_ptr<QHEditorSettings> m_settings;
};

} // namespace

TEST_F(EditorFonts, NamesAndTokensResolveToFonts)
{
    // The system font may carry an alias as its name, so it goes through QFontInfo too; otherwise
    // equal faces could compare as different names.
    const QString systemFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
    for (const QString &token : { QString(), QStringLiteral("system"), QStringLiteral("rounded") }) {
        SCOPED_TRACE(token.toStdString());
        const std::optional<QFont> font = QHEditorSettings::resolveFont(token, 15);
        // A failed ASSERT leaves the test body, which keeps the dereferences below from touching
        // an empty optional.
        ASSERT_TRUE(font);
        EXPECT_EQ(QFontInfo(*font).family(), systemFamily) << "the desktop has no rounded design";
        EXPECT_EQ(font->pixelSize(), 15);
    }
    const std::optional<QFont> mono = QHEditorSettings::resolveFont(QStringLiteral("mono"), 15);
    ASSERT_TRUE(mono);
    EXPECT_TRUE(QHFontTraits::isMonospaced(*mono));
    EXPECT_EQ(mono->weight(), QFont::Normal);
    EXPECT_FALSE(QHEditorSettings::resolveFont(QStringLiteral("No Such Font 1234"), 15));
    EXPECT_FALSE(QHEditorSettings::resolveFont(QStringLiteral("Mono"), 15)) << "tokens are case-sensitive";

    // Skipping returns from the test here, but the token checks above have run and their failures
    // still count.
    if (!hasFamily(installedSerif))
        GTEST_SKIP() << "no serif font installed";
    const std::optional<QFont> named = QHEditorSettings::resolveFont(installedSerif, 15);
    ASSERT_TRUE(named);
    EXPECT_EQ(QFontInfo(*named).family(), installedSerif);
    const std::optional<QFont> serif = QHEditorSettings::resolveFont(QStringLiteral("serif"), 15);
    ASSERT_TRUE(serif);
    // This holds where the desktop's general font is not itself the face chosen for serif.
    EXPECT_NE(QFontInfo(*serif).family(), systemFamily) << "the desktop's serif design";
}

TEST_F(EditorFonts, BodyFontFallsBackToTheSystemFont)
{
    settings().setFontName(QStringLiteral("No Such Font 1234"));
    const QFont body = settings().bodyFont();
    EXPECT_EQ(QFontInfo(body).family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
    EXPECT_EQ(body.pixelSize(), 15);
}

TEST_F(EditorFonts, HeadingsScaleByLevelAndRoundHalvesUp)
{
    // The base is 15 pixels. Levels 1 to 3 grow to 20, 18 and 17 in bold, while 4 and 6 stay at 15
    // in medium weight. Levels below 1 also stay at 15 but are bold, so size and weight do not
    // share one range check.
    const QFont base = settings().bodyFont();
    struct Case {
        int level;
        int size;
        QFont::Weight weight;
    };
    for (const Case &c : { Case { 1, 20, QFont::Bold }, Case { 2, 18, QFont::Bold }, Case { 3, 17, QFont::Bold },
             Case { 4, 15, QFont::Medium }, Case { 6, 15, QFont::Medium }, Case { 0, 15, QFont::Bold },
             Case { -2, 15, QFont::Bold } }) {
        SCOPED_TRACE(c.level);
        const QFont heading = settings().headingFont(c.level, base);
        EXPECT_EQ(heading.pixelSize(), c.size);
        EXPECT_EQ(heading.weight(), c.weight);
        EXPECT_EQ(QFontInfo(heading).family(), QFontInfo(base).family()) << "no heading font: the base face";
    }
    if (!hasFamily(installedSerif))
        GTEST_SKIP() << "no serif font installed";
    // The base was taken before this call and still has the body face, so the serif family can
    // only come from the heading preference.
    settings().setHeadingFontName(installedSerif);
    EXPECT_EQ(QFontInfo(settings().headingFont(1, base)).family(), installedSerif);
}

TEST_F(EditorFonts, CodeAndCommentFontsTakeTheirOwnSizesOrTheBodySize)
{
    // No code size has been set yet, so the code font takes the body's 15 pixels until the 13
    // below replaces it.
    EXPECT_EQ(settings().codeFont().pixelSize(), 15);
    EXPECT_TRUE(QHFontTraits::isMonospaced(settings().codeFont()));
    settings().setCodeFontSize(13);
    EXPECT_EQ(settings().codeFont().pixelSize(), 13);
    // Not a token here: it names no installed font, so the monospaced font results anyway.
    settings().setCodeFontName(QStringLiteral("mono"));
    EXPECT_TRUE(QHFontTraits::isMonospaced(settings().codeFont()));

    settings().setCommentFontSize(12);
    const QFont comment = settings().commentFont();
    EXPECT_EQ(comment.pixelSize(), 12);
    EXPECT_EQ(QFontInfo(comment).family(), QFontInfo(settings().bodyFont()).family());
    // A size of -1 means no size of its own, so the comment font goes from 12 back to the body's
    // 15 rather than being drawn at a negative size.
    settings().setCommentFontSize(-1);
    EXPECT_EQ(settings().commentFont().pixelSize(), 15);
}

TEST_F(EditorFonts, PreviewFontsNameTheChosenFamilies)
{
    // With nothing chosen, the heading repeats the body's family list, while code stays empty as
    // an optional and is not given a default list.
    QHPreviewFonts fonts = settings().previewFonts();
    EXPECT_EQ(fonts.heading, fonts.body);
    EXPECT_EQ(fonts.code, std::nullopt);
    EXPECT_EQ(fonts.body, QHPreviewFonts::family(QString(), std::nullopt));

    if (!hasFamily(installedMono))
        GTEST_SKIP() << "no monospaced font installed";
    settings().setCodeFontName(installedMono);
    settings().setHeadingFontName(QStringLiteral("serif"));
    fonts = settings().previewFonts();
    EXPECT_EQ(fonts.code,
        QStringLiteral("'DejaVu Sans Mono', -apple-system, system-ui, 'Helvetica Neue', Arial, sans-serif"));
    EXPECT_EQ(fonts.heading, QHPreviewFonts::family(QStringLiteral("serif"), std::nullopt));
}

// The text column holds the width's characters per line of the font: one character's advance
// times the count for a monospaced font, and narrower columns for fewer characters in any design.
TEST_F(EditorFonts, TextWidthComesFromCharactersPerLine)
{
    // Wide enough that the column, not the smallest inset, decides the result: with an advance of
    // 9 pixels, 120 characters take 1080, which leaves an inset of (2000 - 1080) / 2 = 460 on each
    // side.
    const double available = 2000;
    const QFont mono = *QHEditorSettings::resolveFont(QStringLiteral("mono"), 15);
    const double advance = QFontMetricsF(mono).horizontalAdvance(QLatin1Char('x'));
    for (auto [width, characters] : { std::pair { QHDocumentWidth::wide, 120 },
             std::pair { QHDocumentWidth::medium, 95 }, std::pair { QHDocumentWidth::narrow, 75 } }) {
        SCOPED_TRACE(characters);
        const double inset = QHDocumentWidths::horizontalInset(width, mono, available);
        EXPECT_NEAR(available - 2 * inset, advance * characters, 1e-6);
    }

    for (const QString &design : { QStringLiteral("system"), QStringLiteral("serif"), QStringLiteral("mono") }) {
        SCOPED_TRACE(design.toStdString());
        const QFont font = *QHEditorSettings::resolveFont(design, 15);
        const auto textWidth = [&](QHDocumentWidth width) {
            return available - 2 * QHDocumentWidths::horizontalInset(width, font, available);
        };
        EXPECT_GT(textWidth(QHDocumentWidth::wide), textWidth(QHDocumentWidth::medium));
        EXPECT_GT(textWidth(QHDocumentWidth::medium), textWidth(QHDocumentWidth::narrow));
        // The ratio is checked instead of pixels because a proportional font has no single
        // advance; the width must still grow in step with the character count.
        EXPECT_NEAR(textWidth(QHDocumentWidth::medium) / textWidth(QHDocumentWidth::narrow), 95.0 / 75.0, 1e-9);
        const QFont larger = *QHEditorSettings::resolveFont(design, 30);
        EXPECT_LT(QHDocumentWidths::horizontalInset(QHDocumentWidth::medium, larger, available),
            QHDocumentWidths::horizontalInset(QHDocumentWidth::medium, font, available));
        EXPECT_EQ(QHDocumentWidths::horizontalInset(QHDocumentWidth::full, font, available), 8);
        // At 9 pixels a character, 95 characters need 855, and (300 - 855) / 2 would be -277.5;
        // the inset stops at 8, the same margin that full width uses.
        EXPECT_EQ(QHDocumentWidths::horizontalInset(QHDocumentWidth::medium, font, 300), 8) << "never negative";
    }
}
