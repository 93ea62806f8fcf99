#pragma once
// The attribute names through which rendered paragraphs mark their inline constructs, read back
// by the editor (link clicks, tags, pictures, task metadata) and by the hidden-Markdown marks.
// Everything that writes or reads these constructs names them from here.

#include <QString>

namespace QHInlineKeys {

// true on the opening and the closing delimiter of an inline style.
inline QString beginBold()
{
    return QStringLiteral("beginBold");
}
inline QString endBold()
{
    return QStringLiteral("endBold");
}
inline QString beginItalic()
{
    return QStringLiteral("beginItalic");
}
inline QString endItalic()
{
    return QStringLiteral("endItalic");
}
inline QString beginStrikethrough()
{
    return QStringLiteral("beginStrikethrough");
}
inline QString endStrikethrough()
{
    return QStringLiteral("endStrikethrough");
}
inline QString beginHighlight()
{
    return QStringLiteral("beginHighlight");
}
inline QString endHighlight()
{
    return QStringLiteral("endHighlight");
}
inline QString beginLegacyHighlight()
{
    return QStringLiteral("beginLegacyHighlight");
}
inline QString endLegacyHighlight()
{
    return QStringLiteral("endLegacyHighlight");
}
// true on each backtick of an inline code span, the opening and the closing one alike.
inline QString inlineCode()
{
    return QStringLiteral("inlineCode");
}

// QString: the tag's text (never inside headings).
inline QString qhTag()
{
    return QStringLiteral("qhTag");
}
// QString: a link target as written, between its parentheses.
inline QString qhURL()
{
    return QStringLiteral("qhURL");
}
// QUrl, on the text between a wiki link's brackets: the normalised address of the note it names
// ("quillhive://open?uuid=…" or "?title=…", with "&heading=…" for a link to a heading).
inline QString qhBacklink()
{
    return QStringLiteral("qhBacklink");
}
// true on an inline code span with its backticks.
inline QString qhInlineCode()
{
    return QStringLiteral("qhInlineCode");
}
// QString: a picture's source as written, between its parentheses.
inline QString qhImage()
{
    return QStringLiteral("qhImage");
}
// QString: a task metadata field, "key:value".
inline QString qhTaskMeta()
{
    return QStringLiteral("qhTaskMeta");
}
// QString: a date reference's text.
inline QString qhDateRef()
{
    return QStringLiteral("qhDateRef");
}
// true on the marker of a callout.
inline QString qhAdmonition()
{
    return QStringLiteral("qhAdmonition");
}

} // namespace QHInlineKeys
