/*
 * Gives each word of a text a word class and finds the sentence around an index. A word is
 * normalised, then tried as a number, against fixed word lists, in the lexicon (with its ending
 * taken off if need be) and at last by its ending. tag() runs these steps from left to right and
 * lets the word before steer a lexicon word between noun, adjective and verb, while knownClass()
 * takes a word alone and makes no guess. The lexicon and lists are built on first use and then
 * shared, unchanged, by all calls.
 */
#include "QHLexicalTagger.h"

#include "QHUnicode.h"

#include <QHash>
#include <QSet>

#include <unicode/ubrk.h>

#include <algorithm>
#include <array>

// The generated lexicon: lines of "word flags", the flags as two hex digits (low three bits the
// class: 1 noun, 2 verb, 3 adjective, 4 adverb; bits 4 to 7 the classes the word has).
extern const char qhLexiconText[];

namespace {

using Tag = QHLexicalTagger::Tag;

// What the lexicon knows of one word: best is the class used when the context does not object,
// present the set of all classes it can have. Bit 0 stays unused, so a class number serves
// directly as its bit.
struct Lexeme {
    quint8 best = 0;
    quint8 present = 0; // bit c for class c
    bool has(int c) const { return present & (1u << c); }
};

constexpr int nounClass = 1;
constexpr int verbClass = 2;
constexpr int adjectiveClass = 3;
constexpr int adverbClass = 4;

// Parsed once, on the first call, which bears the whole cost. Keys stay as the text spells them,
// while lookups come in lower case, so an entry with a capital would not be found.
const QHash<QString, Lexeme> &lexicon()
{
    static const QHash<QString, Lexeme> table = [] {
        QHash<QString, Lexeme> result;
        result.reserve(160000);
        const char *p = qhLexiconText;
        while (*p) {
            const char *space = p;
            while (*space && *space != ' ' && *space != '\n')
                ++space;
            // A line without a space has no flags and is passed over. At the end of the text p
            // stays on the terminator, which ends the outer loop.
            if (*space != ' ') {
                p = *space ? space + 1 : space;
                continue;
            }
            const QString word = QString::fromLatin1(p, space - p);
            // Two hex digits must follow the space. Flags "32" are 0x32: the low three bits give
            // 2, verb, and shifting by three gives 6, bits 1 and 2, so noun and verb are both
            // present.
            const unsigned flags = QByteArray(space + 1, 2).toUInt(nullptr, 16);
            result.insert(word, Lexeme { quint8(flags & 7), quint8((flags >> 3) & 0x1e) });
            p = space + 3;
            if (*p == '\n')
                ++p;
        }
        return result;
    }();
    return table;
}

// Entries must be in lower case with plain apostrophes, the form lookupForm() produces, or they
// never match.
QSet<QString> wordSet(std::initializer_list<const char *> words)
{
    QSet<QString> set;
    for (const char *word : words)
        set.insert(QString::fromLatin1(word));
    return set;
}

// All four are also determiners, the tag they get first; tag() changes it once the next word, or
// the end of the text, shows that no noun follows.
const QSet<QString> &demonstratives()
{
    static const QSet<QString> set = wordSet({ "this", "that", "these", "those" });
    return set;
}

// These are tagged as pronouns, yet open a noun phrase as a determiner does, which is why tag()
// asks for them separately.
const QSet<QString> &possessiveForms()
{
    static const QSet<QString> set = wordSet({ "my", "your", "his", "her", "its", "our", "their", "thy" });
    return set;
}

const QSet<QString> &pronouns()
{
    static const QSet<QString> set = wordSet({ "i", "me", "my", "mine", "myself", "you", "your", "yours", "yourself",
        "yourselves", "he", "him", "his", "himself", "she", "her", "hers", "herself", "it", "its", "itself", "we", "us",
        "our", "ours", "ourselves", "they", "them", "their", "theirs", "themselves", "who", "whom", "whose", "which",
        "what", "whoever", "whatever", "whichever", "someone", "somebody", "something", "anyone", "anybody", "anything",
        "everyone", "everybody", "everything", "nobody", "nothing", "none", "thee", "thou", "thy", "thine", "ye" });
    return set;
}

const QSet<QString> &determiners()
{
    static const QSet<QString> set = wordSet({ "the", "a", "an", "this", "that", "these", "those", "each", "every",
        "some", "any", "no", "another", "either", "neither", "all", "both", "many", "much", "few", "several", "such",
        "more", "most", "less", "least", "enough" });
    return set;
}

const QSet<QString> &prepositions()
{
    static const QSet<QString> set = wordSet({ "of", "in", "on", "at", "by", "for", "with", "about", "against",
        "between", "into", "through", "during", "before", "after", "above", "below", "to", "from", "up", "down", "over",
        "under", "again", "further", "upon", "within", "without", "among", "across", "behind", "beyond", "near",
        "toward", "towards", "onto", "off", "out", "around", "along", "beside", "besides", "despite", "except",
        "inside", "outside", "since", "until", "till", "via", "throughout", "beneath", "underneath", "unto", "amid",
        "amidst", "per", "like", "as" });
    return set;
}

const QSet<QString> &conjunctions()
{
    static const QSet<QString> set = wordSet({ "and", "or", "but", "nor", "yet", "because", "although", "though",
        "while", "whereas", "if", "unless", "whether", "than", "whereby", "wherever", "whenever", "lest", "once" });
    return set;
}

// Auxiliaries, modals and the most common irregular verbs, which the lexicon's counts get wrong.
const QSet<QString> &verbs()
{
    static const QSet<QString> set = wordSet({ "is", "am", "are", "was", "were", "be", "been", "being", "do", "does",
        "did", "done", "have", "has", "had", "having", "can", "could", "shall", "should", "will", "would", "may",
        "might", "must", "ought", "dare", "need", "shalt", "hath", "doth", "art", "wilt", "say", "said", "says", "go",
        "goes", "went", "gone", "got", "made", "came", "took", "gave", "knew", "thought", "told", "let", "seemed",
        "became", "brought", "began", "kept", "held", "stood", "heard", "meant", "met", "ran", "sat", "saw", "seen",
        "felt", "left", "lost", "paid", "sent", "built", "spoke", "wrote", "written" });
    return set;
}

const QSet<QString> &adverbs()
{
    static const QSet<QString> set = wordSet({ "not", "very", "too", "also", "here", "there", "now", "then", "never",
        "always", "often", "ever", "just", "only", "even", "still", "already", "soon", "rather", "quite", "almost",
        "perhaps", "indeed", "thus", "hence", "therefore", "however", "far", "where", "when", "why", "how", "away",
        "back", "together", "ago", "so", "forth", "nearly", "instead", "otherwise", "else", "well", "n't" });
    return set;
}

const QSet<QString> &interjections()
{
    static const QSet<QString> set
        = wordSet({ "oh", "ah", "alas", "hello", "hi", "wow", "ouch", "hey", "hurrah", "oops", "yes", "o" });
    return set;
}

const QSet<QString> &numbers()
{
    static const QSet<QString> set = wordSet(
        { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
            "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",
            "forty", "fifty", "sixty", "seventy", "eighty", "ninety", "hundred", "thousand", "million", "billion" });
    return set;
}

// Words after which a verb is expected, matched against the previous word only. "to" and "not" are
// here for that reason, though their own tags are preposition and adverb.
const QSet<QString> &modals()
{
    static const QSet<QString> set
        = wordSet({ "can", "could", "shall", "should", "will", "would", "may", "might", "must", "to", "not" });
    return set;
}

// The first list that holds the word decides, so a word added to two lists takes the tag of the
// earlier one. A hit here also keeps the lexicon from being asked.
std::optional<Tag> closedClass(const QString &word)
{
    if (numbers().contains(word))
        return Tag::number;
    if (determiners().contains(word))
        return Tag::determiner;
    if (pronouns().contains(word))
        return Tag::pronoun;
    if (prepositions().contains(word))
        return Tag::preposition;
    if (conjunctions().contains(word))
        return Tag::conjunction;
    if (verbs().contains(word))
        return Tag::verb;
    if (adverbs().contains(word))
        return Tag::adverb;
    if (interjections().contains(word))
        return Tag::interjection;
    return std::nullopt;
}

// Any other number, 0 included, falls back to noun.
Tag tagOfClass(int c)
{
    switch (c) {
    case verbClass:
        return Tag::verb;
    case adjectiveClass:
        return Tag::adjective;
    case adverbClass:
        return Tag::adverb;
    default:
        return Tag::noun;
    }
}

std::optional<Lexeme> lookUp(const QString &word)
{
    const auto &table = lexicon();
    const auto found = table.constFind(word);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

// A word's entry, its inflection taken back to a base word when the word itself is unknown. The
// answer's classes are those the inflection allows.
std::optional<Lexeme> lookUpInflected(const QString &word)
{
    if (auto direct = lookUp(word))
        return direct;
    struct Rule {
        const char *suffix;
        const char *replacement;
        // Limits what the base word's entry may pass on: a form in "ing" can only be a verb here,
        // even if its base is also a noun.
        quint8 classes; // bit c for class c the inflected form can have
    };
    // Tried from top to bottom until one leads to a usable base, so longer endings stand before
    // the shorter ones they contain: "studies" must meet "ies" and become "study" before "es" or
    // "s" can cut it elsewhere.
    static const std::array<Rule, 16> rules { {
        { "ies", "y", (1 << nounClass) | (1 << verbClass) },
        { "es", "", (1 << nounClass) | (1 << verbClass) },
        { "es", "e", (1 << nounClass) | (1 << verbClass) },
        { "s", "", (1 << nounClass) | (1 << verbClass) },
        { "ied", "y", 1 << verbClass },
        { "ed", "e", 1 << verbClass },
        { "ed", "", 1 << verbClass },
        { "ing", "e", 1 << verbClass },
        { "ing", "", 1 << verbClass },
        { "iest", "y", 1 << adjectiveClass },
        { "ier", "y", 1 << adjectiveClass },
        { "est", "", 1 << adjectiveClass },
        { "est", "e", 1 << adjectiveClass },
        { "er", "", 1 << adjectiveClass },
        { "er", "e", 1 << adjectiveClass },
        { "ly", "", 1 << adverbClass },
    } };
    for (const Rule &rule : rules) {
        const QString suffix = QString::fromLatin1(rule.suffix);
        // At least two letters must remain before the ending: "sing" has four letters, no more
        // than 3 + 1, and is not cut to "s".
        if (!word.endsWith(suffix) || word.size() <= suffix.size() + 1)
            continue;
        QString base = word.left(word.size() - suffix.size()) + QString::fromLatin1(rule.replacement);
        // The base as it stands comes first, so "falling" finds "fall" before one "l" would be
        // taken off.
        std::optional<Lexeme> entry = lookUp(base);
        // Doubled final consonants: "running", "stopped".
        if (!entry && base.size() > 2 && base.at(base.size() - 1) == base.at(base.size() - 2))
            entry = lookUp(base.left(base.size() - 1));
        if (!entry)
            continue;
        // "ly" makes an adverb only out of an adjective, as in "quickly" from "quick". The base's
        // own classes do not carry over, so the answer is built afresh.
        if (rule.classes == (1 << adverbClass)) {
            if (entry->has(adjectiveClass))
                return Lexeme { adverbClass, 1 << adverbClass };
            continue;
        }
        // An entry that shares no class with the rule is no match, and the next rule gets its
        // turn.
        const quint8 allowed = entry->present & rule.classes;
        if (!allowed)
            continue;
        // The base's best class may not survive the cut. With best noun, present 6 (noun and verb)
        // and the ending "ing", allowed is 4, so best moves to verb.
        Lexeme result { entry->best, allowed };
        if (!result.has(result.best))
            result.best = result.has(verbClass) ? verbClass : result.has(nounClass) ? nounClass : adjectiveClass;
        return result;
    }
    return std::nullopt;
}

// A guess from the ending of a word that neither the lists nor the lexicon know.
Tag guessFromSuffix(const QString &word)
{
    // The first match wins. No ending here is the tail of another, so their order is free; a
    // longer one such as "ical" would have to stand before "al".
    static const std::array<std::pair<const char *, Tag>, 20> endings { {
        { "ly", Tag::adverb },
        { "ing", Tag::verb },
        { "ed", Tag::verb },
        { "ize", Tag::verb },
        { "ise", Tag::verb },
        { "ate", Tag::verb },
        { "ous", Tag::adjective },
        { "ful", Tag::adjective },
        { "able", Tag::adjective },
        { "ible", Tag::adjective },
        { "ive", Tag::adjective },
        { "less", Tag::adjective },
        { "ic", Tag::adjective },
        { "al", Tag::adjective },
        { "tion", Tag::noun },
        { "ness", Tag::noun },
        { "ment", Tag::noun },
        { "ity", Tag::noun },
        { "ism", Tag::noun },
        { "er", Tag::noun },
    } };
    for (const auto &[suffix, tag] : endings) {
        // As with the inflections, two letters must come before the ending; shorter words fall
        // through to noun.
        if (word.size() > qsizetype(qstrlen(suffix)) + 1 && word.endsWith(QLatin1String(suffix)))
            return tag;
    }
    return Tag::noun;
}

// Covers numbers written in digits, such as "1,000" or "3.14"; spelled-out ones come from
// numbers().
bool isNumber(const QString &word)
{
    return !word.isEmpty()
        && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit() || c == u'.' || c == u','; });
}

// The word as looked up: lower case, typographic apostrophes made plain, a possessive "'s" left out.
QString lookupForm(const QString &word)
{
    QString form = word.toLower();
    // Must come before the test for "'s", which knows only the plain apostrophe: "Dog’s" becomes
    // "dog's" and then "dog". A bare "'s" is kept, so the form does not end up empty.
    form.replace(QChar(0x2019), u'\'');
    if (form.endsWith(QStringLiteral("'s")) && form.size() > 2)
        form.chop(2);
    return form;
}

} // namespace

// The names must stay distinct, since fromRawValue() finds a tag by comparing against them.
QString QHLexicalTagger::rawValue(Tag tag)
{
    switch (tag) {
    case Tag::noun:
        return QStringLiteral("Noun");
    case Tag::verb:
        return QStringLiteral("Verb");
    case Tag::adjective:
        return QStringLiteral("Adjective");
    case Tag::adverb:
        return QStringLiteral("Adverb");
    case Tag::pronoun:
        return QStringLiteral("Pronoun");
    case Tag::determiner:
        return QStringLiteral("Determiner");
    case Tag::particle:
        return QStringLiteral("Particle");
    case Tag::preposition:
        return QStringLiteral("Preposition");
    case Tag::number:
        return QStringLiteral("Number");
    case Tag::conjunction:
        return QStringLiteral("Conjunction");
    case Tag::interjection:
        return QStringLiteral("Interjection");
    case Tag::otherWord:
        return QStringLiteral("OtherWord");
    }
    return QStringLiteral("OtherWord");
}

// Walks the enumeration by number, so noun must stay its first value, otherWord its last, and the
// values between them without gaps. The comparison is exact, case included.
std::optional<QHLexicalTagger::Tag> QHLexicalTagger::fromRawValue(const QString &name)
{
    for (int i = int(Tag::noun); i <= int(Tag::otherWord); ++i) {
        if (rawValue(Tag(i)) == name)
            return Tag(i);
    }
    return std::nullopt;
}

// Follows the same order as tag() but stops before the guess, so none means that neither the lists
// nor the lexicon know the word.
std::optional<QHLexicalTagger::Tag> QHLexicalTagger::knownClass(const QString &word)
{
    const QString form = lookupForm(word);
    if (isNumber(form))
        return Tag::number;
    if (auto closed = closedClass(form))
        return closed;
    if (auto entry = lookUpInflected(form))
        return tagOfClass(entry->best);
    return std::nullopt;
}

// One pass that carries the previous word's tag and form and whether a noun phrase is open. Each
// word is decided from what precedes it; only a demonstrative is corrected afterwards, when its
// successor is known.
QList<QHLexicalTagger::TaggedWord> QHLexicalTagger::tag(const QString &text)
{
    QList<TaggedWord> words;
    std::optional<Tag> previous;
    QString previousForm;
    bool nounPhrase = false;
    for (const QHRange &range : QHUnicode::wordRanges(text)) {
        const QString word = text.mid(range.location, range.length);
        // Spaces and punctuation are skipped without touching the carried state, so the word
        // before them still counts as the previous one.
        if (!word.at(0).isLetterOrNumber())
            continue;
        const QString form = lookupForm(word);
        Tag tag;
        if (isNumber(form)) {
            tag = Tag::number;
        } else if (auto closed = closedClass(form)) {
            tag = *closed;
        } else if (auto entry = lookUpInflected(form)) {
            tag = tagOfClass(entry->best);
            const QSet<QString> &possessives = possessiveForms();
            // Inside a noun phrase: after a determiner and any adjectives that follow it.
            const bool afterDeterminer = previous == Tag::determiner || possessives.contains(previousForm)
                || (previous == Tag::adjective && nounPhrase);
            // A possessive is a pronoun too but must not call for a verb: after "they" a word like
            // "walk" may turn into a verb, after "my" it may not.
            const bool afterToOrPronoun
                = modals().contains(previousForm) || (previous == Tag::pronoun && !afterDeterminer);
            // A verb or adverb cannot stand here, so a word whose best class is verb becomes an
            // adjective if the lexicon allows that, else a noun. The opposite shift, to verb,
            // needs the verb class in the entry.
            if (afterDeterminer && (tag == Tag::verb || tag == Tag::adverb))
                tag = entry->has(adjectiveClass) ? Tag::adjective : Tag::noun;
            else if (afterToOrPronoun && tag != Tag::verb && entry->has(verbClass))
                tag = Tag::verb;
        } else {
            // A capital inside the text suggests a name. On the very first word it says nothing,
            // so the ending decides there.
            const bool capitalised = word.at(0).isUpper() && !words.isEmpty();
            tag = capitalised ? Tag::noun : guessFromSuffix(form);
        }
        // A demonstrative not followed by a noun or an adjective stands on its own ("do this"), and
        // "that" then opens a clause.
        if (!words.isEmpty() && previous == Tag::determiner && demonstratives().contains(previousForm)
            && tag != Tag::noun && tag != Tag::adjective && tag != Tag::number)
            words.last().tag = previousForm == QLatin1String("that") ? Tag::conjunction : Tag::pronoun;
        // Opened by a determiner or possessive, kept open by adjectives, closed by anything else.
        // In "the old walk" it is still open after "old", so "walk" is treated as if it followed
        // "the" directly.
        nounPhrase = tag == Tag::determiner || (nounPhrase && tag == Tag::adjective)
            || (tag == Tag::pronoun && possessiveForms().contains(form));
        // Appended only after the correction above, which relies on the last item still being the
        // previous word.
        words.append({ range, tag });
        previous = tag;
        previousForm = form;
    }
    if (!words.isEmpty() && previous == Tag::determiner && demonstratives().contains(previousForm))
        words.last().tag = Tag::pronoun;
    return words;
}

QHRange QHLexicalTagger::sentenceRange(const QString &text, qsizetype index)
{
    // Without a character to probe, the position below would be -1.
    if (text.isEmpty())
        return { index, 0 };
    index = std::clamp<qsizetype>(index, 0, text.size());
    UErrorCode status = U_ZERO_ERROR;
    // ICU reads the string's own buffer rather than a copy, so text must stay unchanged until
    // ubrk_close(). Both count in UTF-16 units, so offsets need no conversion.
    UBreakIterator *breaks
        = ubrk_open(UBRK_SENTENCE, "", reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return { index, 0 };
    // An index at the very end belongs to the last sentence, so the last character is probed
    // instead.
    const int32_t probe = int32_t(index < text.size() ? index : text.size() - 1);
    // ubrk_preceding() looks strictly before its argument; adding one lets a sentence that starts
    // at the probe itself be found. In "Hi. Go." with index 4, the boundary before 5 is 4 and the
    // one after 4 is 7, giving start 4 and length 3. Index 3, the space, still belongs to the
    // first sentence, from 0 to 4.
    int32_t start = ubrk_preceding(breaks, probe + 1);
    if (start == UBRK_DONE)
        start = 0;
    int32_t end = ubrk_following(breaks, probe);
    if (end == UBRK_DONE)
        end = int32_t(text.size());
    ubrk_close(breaks);
    return { start, end - start };
}
