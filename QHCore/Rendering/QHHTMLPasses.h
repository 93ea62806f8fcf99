#pragma once
// What the note-HTML passes share: a replacement with a function per match, and how note text
// goes into markup.

#include "QHPlatform/QHRegex.h"

#include <QString>

#include <functional>
#include <optional>

namespace QHHTMLPasses {

// The next match at or after a position, of a pattern or of a scanner that finds what one would.
using Finder = std::function<std::optional<QHRegex::Match>(QStringView text, qsizetype from)>;

// Replaces every match, left to right, with what the function gives; the text between matches is
// copied. The input comes back unchanged (shared) when no match is replaced by other text.
QString replaceEach(
    const QHRegex &pattern, const QString &text, const std::function<QString(const QHRegex::Match &)> &replacement);
QString replaceEach(
    const QString &text, const Finder &next, const std::function<QString(const QHRegex::Match &)> &replacement);
// Lines joined with line feeds, as a list's join would, without building the list.
class LineJoiner {
public:
    explicit LineJoiner(qsizetype capacity) { m_text.reserve(capacity); }
    void add(QStringView line)
    {
        if (m_started)
            m_text += u'\n';
        m_started = true;
        m_text += line;
    }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    bool m_started = false;
};

// "<", ">" and "\"" as character references; an "&" stays, as Markdown and HTML both read it.
QString escaped(const QString &text);
// The reverse of escaped(), for note text a pass finds already written into markup.
QString unescaped(const QString &text);
// A query value or fragment: everything but letters, digits and "-._~" percent-encoded (UTF-8).
QString percentEncoded(const QString &text);

} // namespace QHHTMLPasses
