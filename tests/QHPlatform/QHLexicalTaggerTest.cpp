// The lexical classes of English words: a hand-tagged public-domain text, context rules, and the
// sentence around an index.

#include "QHPlatform/QHLexicalTagger.h"
#include "tests/support/QHTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Tag = QHLexicalTagger::Tag;

// Drops the ranges and keeps only the tags, in text order. Since two lists are equal only when
// their lengths match, a word split in two or left out fails a case just as a wrong tag does.
QList<Tag> tagsOf(const QString &text)
{
    QList<Tag> tags;
    for (const QHLexicalTagger::TaggedWord &word : QHLexicalTagger::tag(text))
        tags.append(word.tag);
    return tags;
}

} // namespace

TEST(LexicalTagger, TagsAHandTaggedTextMostlyRight)
{
    QFile file(QHTest::fixturePath(QStringLiteral("QHPlatform/lexical-classes.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text;
    QStringList words;
    QList<Tag> expected;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'#') || line.isEmpty())
            continue;
        for (const QString &token : line.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype slash = token.indexOf(u'/');
            // Only tokens with a slash are words that the tagger should return. The others, such
            // as punctuation, go into the text as context but not into the expected lists.
            if (slash >= 0) {
                // What follows the slash must be a stored tag name. An unknown one ends the test
                // here and prints the token, before the optional is read.
                const std::optional<Tag> tag = QHLexicalTagger::fromRawValue(token.mid(slash + 1));
                ASSERT_TRUE(tag) << token.toStdString();
                words.append(token.left(slash));
                expected.append(*tag);
            }
            text += (slash >= 0 ? token.left(slash) : token) + u' ';
        }
        text += u'\n';
    }
    // A fixture cut short would make the share of right tags below mean little.
    ASSERT_GE(words.size(), 250);

    const QList<QHLexicalTagger::TaggedWord> tagged = QHLexicalTagger::tag(text);
    // Both lists are read with the same index, so a different count has to stop the test.
    ASSERT_EQ(tagged.size(), words.size());
    qsizetype right = 0;
    for (qsizetype i = 0; i < tagged.size(); ++i) {
        EXPECT_EQ(text.mid(tagged[i].range.location, tagged[i].range.length), words[i]);
        right += tagged[i].tag == expected[i];
    }
    // The conversion to double keeps the division from giving 0. With 250 words, 200 right tags
    // are enough.
    EXPECT_GE(double(right) / double(words.size()), 0.8) << right << " of " << words.size();
}

TEST(LexicalTagger, ClassesFromListsLexiconInflectionsAndContext)
{
    const std::pair<const char *, QList<Tag>> cases[] = {
        { "The cat runs quickly.", { Tag::determiner, Tag::noun, Tag::verb, Tag::adverb } },
        // Inflections taken back to their base word, irregular forms from the exception lists.
        { "She walked and went", { Tag::pronoun, Tag::verb, Tag::conjunction, Tag::verb } },
        // After "to" or a pronoun a word that can be a verb is one; after a determiner it is not.
        { "I want to run", { Tag::pronoun, Tag::verb, Tag::preposition, Tag::verb } },
        { "a quick run", { Tag::determiner, Tag::adjective, Tag::noun } },
        // A demonstrative on its own, and "that" opening a clause.
        { "do this", { Tag::verb, Tag::pronoun } },
        { "said that we", { Tag::verb, Tag::conjunction, Tag::pronoun } },
        { "42 apples", { Tag::number, Tag::noun } },
        // Unknown words by their ending.
        { "blorfing zeppishly", { Tag::verb, Tag::adverb } },
    };
    for (const auto &[text, tags] : cases)
        EXPECT_EQ(tagsOf(QString::fromLatin1(text)), tags) << text;
    EXPECT_TRUE(tagsOf(QStringLiteral(" , ; -- ")).isEmpty());
}

TEST(LexicalTagger, StoredNamesRoundTrip)
{
    EXPECT_EQ(QHLexicalTagger::rawValue(Tag::verb), QStringLiteral("Verb"));
    EXPECT_EQ(QHLexicalTagger::fromRawValue(QStringLiteral("Determiner")), Tag::determiner);
    EXPECT_FALSE(QHLexicalTagger::fromRawValue(QStringLiteral("verb")));
}

TEST(LexicalTagger, SentenceAroundAnIndex)
{
    const QString text = QStringLiteral("One two. Three four! Five");
    // A sentence owns the space after it: "One two. " is 0 to 8, so index 9 already belongs to the
    // next one, 12 long with its own space. Index 25 is the end of the text and still gives the
    // last sentence, "Five" at 21.
    const std::pair<qsizetype, QHRange> cases[] = {
        { 0, { 0, 9 } },
        { 4, { 0, 9 } },
        { 9, { 9, 12 } },
        { 25, { 21, 4 } },
    };
    for (const auto &[index, range] : cases)
        EXPECT_EQ(QHLexicalTagger::sentenceRange(text, index), range) << index;
    EXPECT_EQ(QHLexicalTagger::sentenceRange(QString(), 0), (QHRange { 0, 0 }));
}
