#pragma once
// The one writer of Bike outlines: Markdown paragraphs to the outline's XHTML. Headings nest
// their sections, list, task, quote and rule lines become rows of their type, a fenced block one
// code row, tab indentation nesting; each row's inline Markdown is rendered by cmark-gfm and
// checked as XML before it is written.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/Rendering/QHMarkdownToHTML.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace QHBikeExporter {

using Attributes = QList<std::pair<QString, QString>>;

// What identified writing asks of each row; a function left empty is not given. rowID being
// given is what makes the writing identified.
struct RowData {
    std::function<std::optional<QString>(const Paragraph &)> rowID;
    std::function<std::optional<QString>(const Paragraph &)> doneTimestamp;
    std::function<std::optional<QString>(const Paragraph &)> overrideType;
    std::function<Attributes(const Paragraph &)> extraAttributes;
    std::function<QMap<QString, QString>(const Paragraph &)> attachmentModes;
};

struct Frame {
    // Plain writing: the note the outline is made from.
    std::optional<QUuid> noteID;
    std::optional<QString> rootID;
    Attributes rootExtraAttributes;
    // Written as it stands; none writes a head holding the charset alone.
    std::optional<QString> headInner;
};

QString bikeXHTML(const QList<Paragraph> &paragraphs, const QHMarkdownToHTML::SharingOptions &options,
    const Frame &frame, const RowData &rows);

// The five predefined entities, "&" first; characters XML cannot hold become U+FFFD.
QString escapeXML(const QString &text);
// One row's inline Markdown as XHTML; text whose HTML is no well-formed XML comes back escaped.
QString renderInline(const QString &text, bool stripImages);
// The language word of a fence line; none when there is none.
std::optional<QString> codeLanguage(const QString &fence);

} // namespace QHBikeExporter
