#pragma once
// The lexical class of each word of an English text (noun, verb, adjective, ...), for colouring
// words by their part of speech. Words come from ICU's word breaks; punctuation and whitespace get
// no tag. A word is looked up in exact lists of the closed classes (pronouns, determiners,
// prepositions, conjunctions, auxiliaries), then in a lexicon generated at build time from the
// WordNet index files (the class of the word's most frequent sense), with its inflections taken
// back to the base word; unknown words are guessed from their suffix. A few context rules follow:
// after a determiner a word is a noun or an adjective, after "to" or a pronoun a verb when it can
// be one. Also the sentence at an index, from ICU's sentence breaks. Thread-safe.

#include "QHPlatform/QHRange.h"

#include <QList>
#include <QString>

#include <optional>

class QHLexicalTagger {
public:
    enum class Tag {
        noun,
        verb,
        adjective,
        adverb,
        pronoun,
        determiner,
        particle,
        preposition,
        number,
        conjunction,
        interjection,
        otherWord,
    };
    // The stored name of a tag ("Verb", "Noun", ...), and back; none for an unknown name.
    static QString rawValue(Tag tag);
    static std::optional<Tag> fromRawValue(const QString &name);

    struct TaggedWord {
        QHRange range;
        Tag tag;
    };
    // The words of text in order, each with its class.
    static QList<TaggedWord> tag(const QString &text);
    // The class of a single word out of context; none when neither the lists nor the lexicon
    // know it (its inflections included).
    static std::optional<Tag> knownClass(const QString &word);
    // The sentence holding index (the one ending there at the text's end); an empty range at
    // index for an empty text.
    static QHRange sentenceRange(const QString &text, qsizetype index);
};
