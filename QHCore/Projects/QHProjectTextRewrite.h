#pragma once
// How a project is named in note text, renamed, stripped and put into the current project words:
// the tags "#projects/Work/Acme" and the task metadata "project:Work/Acme". Only what the lexer
// reads as a tag or as project metadata changes; code (inline, fenced by ``` or ~~~) and link
// targets never do. A name ends where an ASCII letter, digit, "-", "_" (and, for a name without
// its sub-projects, "/") no longer follows. Pure: no files, any thread.

#include "QHCore/Properties/QHProjectTerms.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace QHProjectTextRewrite {

struct Counts {
    int tagHits = 0;
    int metaHits = 0;
    int total() const { return tagHits + metaHits; }
    Counts &operator+=(const Counts &other)
    {
        tagHits += other.tagHits;
        metaHits += other.metaHits;
        return *this;
    }
    friend bool operator==(const Counts &, const Counts &) = default;
};

struct Rewritten {
    QString text;
    Counts counts;
};

// What strip removes: project metadata only (on one line of the body when a line is given),
// tags and metadata, or tags only.
struct StripScope {
    enum class Kind { taskMeta, all, bodyTags };
    Kind kind = Kind::all;
    std::optional<qint64> paragraphIndex;

    static StripScope taskMeta(std::optional<qint64> paragraphIndex = std::nullopt)
    {
        return { Kind::taskMeta, paragraphIndex };
    }
    static StripScope all() { return { Kind::all, std::nullopt }; }
    static StripScope bodyTags() { return { Kind::bodyTags, std::nullopt }; }
};

// Every tag and token of the old name (with its sub-projects when asked) under any recognised
// word, in any letter case, comes out in the current words with the new name.
Rewritten rename(const QString &text, const QString &oldName, const QString &newName, bool includeSubtree,
    const QHProjectTermsSnapshot &terms);
// Removes the tags and tokens of the names (exact names, not their sub-projects), each with one
// space or tab beside it. With a line index only metadata on that line of the body goes; the body
// begins after a front matter block ("---" lines, a "\r" before the line break allowed).
Rewritten strip(
    const QString &text, const QStringList &names, const StripScope &scope, const QHProjectTermsSnapshot &terms);
// The same for a text that is a note's body already: a line index counts from its first line.
Rewritten stripBody(
    const QString &body, const QStringList &names, const StripScope &scope, const QHProjectTermsSnapshot &terms);
// Every project tag and token written in an earlier word comes out in the current words.
Rewritten reterm(const QString &text, const QHProjectTermsSnapshot &terms);

// The name after the change, or none when the change does not reach it.
std::optional<QString> renameProjectName(
    const QString &name, const QString &from, const QString &to, bool includeSubtree);
// A tag's text (no "#") after the change, in the current plural; none when it is not affected.
std::optional<QString> renameProjectTagText(const QString &tagText, const QString &from, const QString &to,
    bool includeSubtree, const QHProjectTermsSnapshot &terms);
// The tag's text in the current plural; none when it names no project or reads so already.
std::optional<QString> retermProjectTagText(const QString &tagText, const QHProjectTermsSnapshot &terms);
bool tagTextMatches(const QString &tagText, const QString &name, const QHProjectTermsSnapshot &terms);

// Whether a name keeps to letters, digits, "-", "_" and single "/" between levels, so that every
// tag and token written with it reads back as that project.
bool isValidName(const QString &name);
extern const QString invalidNameMessage;

} // namespace QHProjectTextRewrite
