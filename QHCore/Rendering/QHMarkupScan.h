#pragma once
// Linear finders for the note-HTML passes. Each answers the next match, at or after `from`, of one
// fixed pattern of the passes, with the same groups and the same leftmost choice the pattern has
// in the regular-expression engine, so that a pass reads a page once instead of running the
// engine over it.

#include "QHPlatform/QHRegex.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace QHMarkupScan {

// The first place of an ASCII literal at or after `from`, or -1: a search for its first character
// and a comparison at each one, which on markup is faster than a general substring search.
qsizetype indexOf(QStringView text, QLatin1StringView literal, qsizetype from = 0);

// What a picture attribute's quoted value must be.
enum class Value { any, nonEmpty, web };

// "<img\s([^>]*?)NAME=\"(VALUE)\"([^>]*)>" where `attribute` is `NAME="` and VALUE is "[^\"]*",
// "[^\"]+" or "https?://[^\"]*"; groups: 1 before the attribute, 2 the value, 3 after its quote.
// Without `throughTagEnd` the match ends at the value's closing quote and group 3 is that quote
// ("(<img\s[^>]*?NAME=\")([^\"]*)(\")" then has group 1 up to the value).
std::optional<QHRegex::Match> pictureAttribute(
    QStringView text, qsizetype from, QLatin1StringView attribute, Value value, bool throughTagEnd);

// "alt=\"([^\"]*)\"": the first alt value of a tag.
std::optional<QStringView> altValue(QStringView tag);

// Finds "<(td|th)\b[^>]*>[\s\S]*?</\1>" left to right; one closing search per element name, so a
// page of unclosed cells is read once.
class TableCells {
public:
    std::optional<QHRegex::Match> next(QStringView text, qsizetype from);

private:
    bool m_unclosed[2] { false, false };
};

// "<p>\s*(<a\s+href=\"([^\"]+)\"[^>]*>(.*?)</a>)\s*</p>|<a\s+href=\"([^\"]+)\"[^>]*>(.*?)</a>"
// with "." matching line ends. The closing searches remember their answers, so the whole page is
// read a bounded number of times.
class AttachmentLinks {
public:
    std::optional<QHRegex::Match> next(QStringView text, qsizetype from);

private:
    struct Cached {
        qsizetype from = -1;
        qsizetype at = -1;
    };
    qsizetype closing(QStringView text, qsizetype from, bool endsParagraph);
    Cached m_closing[2];
};

// "<p>\s*(<img\s[^>]*?>)\s*</p>": a picture alone in its paragraph.
std::optional<QHRegex::Match> lonePicture(QStringView text, qsizetype from);

// "<li>\n<p>(<input type=\"checkbox\"[^>]*class=\"qh-(?:inprogress|cancelled)\"[^>]*>) ?"
std::optional<QHRegex::Match> liftableCheckbox(QStringView text, qsizetype from);

// "<input type=\"checkbox\"([^>]*)>(\s*(?:<p>\s*)?)<!--qhid:([0-9A-Fa-f-]+)-->"
std::optional<QHRegex::Match> checkboxWithID(QStringView text, qsizetype from);

// "\[\[([^\]]+)\]\]"
std::optional<QHRegex::Match> wikiLink(QStringView text, qsizetype from);
// "\[\^([^\]]+)\]"
std::optional<QHRegex::Match> footnoteReference(QStringView text, qsizetype from);
// "(?<=\s|^)#([a-zA-Z][\w/\-]*)"
std::optional<QHRegex::Match> tag(QStringView text, qsizetype from);
// "(?<=\s|^)@(\d{8})"
std::optional<QHRegex::Match> dateReference(QStringView text, qsizetype from);
// "(?<=\s)(due|done|priority|id):(\S+)"
std::optional<QHRegex::Match> taskField(QStringView text, qsizetype from);
// "={2}([^=]+)={2}" for "=", ":{2}([^:]+):{2}" for ":".
std::optional<QHRegex::Match> highlight(QStringView text, qsizetype from, QChar mark);

// "^(\s*-\s+)\[(S)\]\s" where S is one of the states " xX/-": group 1 the bullet, group 2 the state.
std::optional<QHRegex::Match> taskMarker(QStringView line);

} // namespace QHMarkupScan
