#pragma once
// Where a note goes in a manuscript (its role), one note given to the binding, and the
// multilingual keywords of level-1 headings that give a part of a book note its role.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

enum class QHBindNoteRole { chapter, part, scene, book, titlePage, frontMatter, endMatter, plain, skip };

namespace QHBindNoteRoles {

// "chapter", "part", "scene", "book", "title-page", "front-matter", "end-matter", "plain", "skip":
// the values a note's "manuscript-role" property holds.
const QStringList &rawValues();
QString rawValue(QHBindNoteRole role);
// Exact and case-sensitive.
std::optional<QHBindNoteRole> fromRawValue(const QString &raw);
// A note's stored role text: none or empty is a chapter, "chapters" in any case a book, a raw
// value in any case its role, anything else a chapter.
QHBindNoteRole parse(const std::optional<QString> &text);

} // namespace QHBindNoteRoles

struct QHBindNoteInput {
    QString noteTitle;
    QString body;
    QHBindNoteRole role = QHBindNoteRole::chapter;
    friend bool operator==(const QHBindNoteInput &, const QHBindNoteInput &) = default;
};

namespace QHBindRoleKeywords {

// Role to its keywords, lower case without diacritics; five roles have keywords.
const QList<std::pair<QHBindNoteRole, QStringList>> &table();
// Trimmed of horizontal white space, diacritics folded away, lower case.
QString normalise(const QString &word);
std::optional<QString> canonicalEnglish(QHBindNoteRole role);
// Whether a line, trimmed, is "# " and a stored keyword before an ASCII colon (indented headings
// count). Lines inside code fences do not.
bool bodyUsesRoleKeywords(const QString &body);
// The role and title of a heading text "Keyword: Title" (":" or "："), none when the text before
// the first separator is no keyword.
std::optional<std::pair<QHBindNoteRole, QString>> parseRolePrefix(const QString &headingText);
// Whether a line starting with "# " in its first column is a role-keyword heading. Lines inside
// code fences do not count.
bool bodyContainsRolePrefixH1(const QString &body);

} // namespace QHBindRoleKeywords
