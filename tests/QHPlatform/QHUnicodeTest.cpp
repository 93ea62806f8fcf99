/*
 * Pins down the text helpers on hand-picked strings: character classes, conversion to and from
 * scalars, trimming, grapheme counting and cutting, NFC normalisation, and whether a word fits the
 * scripts of a language. The tests share no state and can run in any order. Many inputs hold
 * characters that take several code units or code points, so a helper that worked on single QChars
 * would give a different result.
 */
#include "QHPlatform/QHUnicode.h"

#include <gtest/gtest.h>

using namespace QHUnicode;

TEST(Unicode, CharacterClasses)
{
    for (char32_t c : { U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029' })
        EXPECT_TRUE(isNewline(c)) << int(c);
    EXPECT_FALSE(isNewline(U' '));
    EXPECT_TRUE(isWhitespace(U'\t'));
    EXPECT_TRUE(isWhitespace(U'\u00A0'));
    EXPECT_TRUE(isWhitespace(U'\u3000'));
    // Newlines are a class apart from whitespace; the plain trim relies on that when it stops at
    // one.
    EXPECT_FALSE(isWhitespace(U'\n'));
    EXPECT_TRUE(isPunctuation(U'*'));
    EXPECT_TRUE(isPunctuation(U'\u00BF'));
    EXPECT_TRUE(isPunctuation(U'\u300C'));
    // Unicode files these under symbols, not punctuation, although they sit among the punctuation
    // keys of a keyboard.
    for (char32_t c : { U'~', U'=', U'`', U'+', U'|', U'$' })
        EXPECT_FALSE(isPunctuation(c)) << int(c);
    EXPECT_TRUE(isLetter(U'é'));
    EXPECT_TRUE(isLetter(U'\u0301')); // combining marks count as letters
    EXPECT_TRUE(isLetter(U'日'));
    EXPECT_FALSE(isLetter(U'1'));
    EXPECT_TRUE(isDecimalDigit(U'\u0663')); // Arabic-Indic three
    // One half is a number but not a decimal digit, which keeps the two classes distinct.
    EXPECT_FALSE(isDecimalDigit(U'\u00BD'));
    EXPECT_TRUE(isNumber(U'\u00BD'));
}

TEST(Unicode, ScalarRoundTripKeepsSurrogatesAndLoneHalves)
{
    QString text = QStringLiteral("a😀b");
    text.append(QChar(0xD800)); // a lone high surrogate survives unchanged
    const std::u32string scalars = toScalars(text);
    // The text holds five QChars, but the emoji's surrogate pair joins into one scalar: a, emoji,
    // b, lone half.
    ASSERT_EQ(scalars.size(), 4u);
    EXPECT_EQ(scalars[1], U'😀');
    EXPECT_EQ(fromScalars(scalars), text);
}

TEST(Unicode, TrimmingAndGraphemes)
{
    // The newline ends the trim from the right, so the tab before it stays as well.
    EXPECT_EQ(trimmedWhitespace(QStringLiteral("\u00A0 a b\t\n")), QStringLiteral("a b\t\n"));
    EXPECT_EQ(trimmedWhitespaceAndNewlines(QStringLiteral("\n a \u2028")), QStringLiteral("a"));
    // Characters beyond the first plane stay whole at either end, and a lone surrogate stays as it is.
    EXPECT_EQ(trimmedWhitespace(QStringLiteral("\u2003😀 a 😀\u2003")), QStringLiteral("😀 a 😀"));
    const QString lone = QStringLiteral(" x") + QChar(0xD83D) + u' ';
    EXPECT_EQ(trimmedWhitespace(lone), lone.mid(1, 2));
    EXPECT_EQ(trimmedWhitespace(QStringLiteral(" \t ")), QString());
    // Seven QChars make three graphemes: e with its accent, the thumb with its skin tone, and x.
    EXPECT_EQ(graphemeCount(QStringLiteral("e\u0301👍🏽x")), 3);
    EXPECT_EQ(canonical(QStringLiteral("e\u0301")), QStringLiteral("é"));
}

TEST(Unicode, LeftGraphemesNeverSplitsACharacter)
{
    const QString text = QStringLiteral("e\u0301👍🏽x");
    EXPECT_EQ(leftGraphemes(text, 0), QString());
    EXPECT_EQ(leftGraphemes(text, 1), QStringLiteral("e\u0301"));
    EXPECT_EQ(leftGraphemes(text, 2), QStringLiteral("e\u0301👍🏽"));
    EXPECT_EQ(leftGraphemes(text, 3), text);
    // A count beyond the end returns the whole text.
    EXPECT_EQ(leftGraphemes(text, 10), text);
}

TEST(Unicode, CanonicalFormsMatchQtsNormalisation)
{
    // The normal prefix is kept and only the rest is normalised; the result is Qt's NFC.
    const QString long_(QString(3000, u'a'));
    for (const QString &text : { QString(), QStringLiteral("plain"), long_ + QStringLiteral("Cafe\u0301 ") + long_,
             QStringLiteral("\u1100\u1161\u11A8 Å \u212B \u0041\u030A \u1E9B\u0323 🇩🇪 東京") }) {
        EXPECT_EQ(canonical(text), text.normalized(QString::NormalizationForm_C));
    }
    const QString already = QStringLiteral("déjà vu");
    // Equality would not notice a copy; this requires that text already in NFC comes back in the
    // same buffer.
    EXPECT_TRUE(canonical(already).isSharedWith(already));
}

TEST(Unicode, WordsAreWrittenInTheScriptsOfALanguage)
{
    struct Case {
        const char *language;
        QString word;
        bool written;
    };
    // One letter of a foreign script is enough to refuse a word, as in the mixed Tokyo case, while
    // apostrophes and digits count against no language.
    const Case cases[] = {
        { "en_US", QStringLiteral("don't"), true },
        { "en_US", QStringLiteral("café2"), true },
        { "en_US", QStringLiteral("你好"), false },
        { "en_US", QStringLiteral("สวัสดี"), false },
        { "en_US", QStringLiteral("Москва"), false },
        { "en_US", QStringLiteral("Tokyo東京"), false },
        { "ru_RU", QStringLiteral("Москва"), true },
        // Japanese is written in both kana and kanji, and the long vowel mark serves both kana.
        { "ja", QStringLiteral("東京へ"), true },
        { "ja", QStringLiteral("コーヒー"), true },
        { "ko_KR", QStringLiteral("안녕하세요"), true },
        { "th_TH", QStringLiteral("สวัสดี"), true },
    };
    for (const Case &c : cases)
        EXPECT_EQ(isWrittenIn(c.word, scriptsOfLanguage(QString::fromLatin1(c.language))), c.written)
            << c.language << " " << c.word.toStdString();
    EXPECT_TRUE(scriptsOfLanguage(QStringLiteral("no such language")).isEmpty());
}
