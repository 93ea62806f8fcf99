// Builds the parts-of-speech lexicon from the WordNet index files: one line per single word,
// "word<space>flags", written as a C++ source holding the lines as one string. The flags byte
// (as two hex digits) carries the word's class in its low three bits (1 noun, 2 verb,
// 3 adjective, 4 adverb) and in bits 4 to 7 which of the four classes the word has at all. The
// class is the one of the word's most frequent sense (the tagged counts of cntlist.rev, else the
// number of tagged senses of the index line, else the number of senses). Irregular forms of the
// exception lists are entered with the classes of their base words.
//
// Usage: QHLexiconGenerator <wordnet folder> <output.cpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace {

struct Entry {
    std::array<long, 5> frequency {}; // by class 1..4; index 0 unused
    std::array<long, 5> tagged {};
    std::array<long, 5> senses {};
    unsigned present = 0;
};

bool plainWord(const std::string &word)
{
    if (word.empty())
        return false;
    return std::all_of(word.begin(), word.end(), [](unsigned char c) { return (c >= 'a' && c <= 'z') || c == '\''; });
}

int classOfFile(const std::string &name)
{
    if (name == "noun")
        return 1;
    if (name == "verb")
        return 2;
    if (name == "adj")
        return 3;
    return 4;
}

int bestClass(const Entry &entry)
{
    int best = 0;
    for (int c = 1; c <= 4; ++c) {
        if (!(entry.present & (1u << c)))
            continue;
        if (best == 0)
            best = c;
        else if (std::tie(entry.frequency[c], entry.tagged[c], entry.senses[c])
            > std::tie(entry.frequency[best], entry.tagged[best], entry.senses[best]))
            best = c;
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: QHLexiconGenerator <wordnet folder> <output.cpp>\n";
        return 2;
    }
    const std::string folder = argv[1];
    std::map<std::string, Entry> words;
    for (const std::string name : { "noun", "verb", "adj", "adv" }) {
        std::ifstream in(folder + "/index." + name);
        if (!in) {
            std::cerr << "cannot read " << folder << "/index." << name << "\n";
            return 1;
        }
        const int c = classOfFile(name);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == ' ')
                continue;
            std::istringstream fields(line);
            std::string lemma, pos;
            long synsets = 0, pointers = 0;
            fields >> lemma >> pos >> synsets >> pointers;
            for (long i = 0; i < pointers; ++i) {
                std::string skipped;
                fields >> skipped;
            }
            long senses = 0, tagged = 0;
            fields >> senses >> tagged;
            if (!plainWord(lemma))
                continue;
            Entry &entry = words[lemma];
            entry.present |= 1u << c;
            entry.tagged[c] = std::max(entry.tagged[c], tagged);
            entry.senses[c] = std::max(entry.senses[c], synsets);
        }
    }
    // Tagged frequencies of single senses: "lemma%type:..." sense-number count.
    if (std::ifstream counts(folder + "/cntlist.rev"); counts) {
        std::string key;
        long number = 0, count = 0;
        while (counts >> key >> number >> count) {
            const auto percent = key.find('%');
            if (percent == std::string::npos || percent + 1 >= key.size())
                continue;
            const std::string lemma = key.substr(0, percent);
            const int type = key[percent + 1] - '0';
            const int c = type == 1 ? 1 : type == 2 ? 2 : (type == 3 || type == 5) ? 3 : type == 4 ? 4 : 0;
            auto found = words.find(lemma);
            if (c == 0 || found == words.end())
                continue;
            found->second.frequency[c] = std::max(found->second.frequency[c], count);
        }
    }
    // Irregular forms take their base word's classes.
    std::map<std::string, Entry> irregular;
    for (const std::string name : { "noun", "verb", "adj", "adv" }) {
        std::ifstream in(folder + "/" + name + ".exc");
        const int c = classOfFile(name);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string form, base;
            fields >> form >> base;
            if (!plainWord(form) || words.count(form))
                continue;
            Entry &entry = irregular[form];
            entry.present |= 1u << c;
            if (auto found = words.find(base); found != words.end()) {
                entry.frequency[c] = std::max(entry.frequency[c], found->second.frequency[c]);
                entry.tagged[c] = std::max(entry.tagged[c], found->second.tagged[c]);
            }
        }
    }
    words.insert(irregular.begin(), irregular.end());

    std::ofstream out(argv[2]);
    out << "// Generated by QHLexiconGenerator from the WordNet index files; do not edit.\n";
    out << "extern const char qhLexiconText[];\n";
    out << "const char qhLexiconText[] = R\"QHLEXICON(";
    for (const auto &[word, entry] : words) {
        const unsigned flags = unsigned(bestClass(entry)) | (entry.present << 3);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", flags & 0xff);
        out << word << ' ' << hex << '\n';
    }
    out << ")QHLEXICON\";\n";
    return out ? 0 : 1;
}
