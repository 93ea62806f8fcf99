#pragma once
// Mermaid diagrams of a note for pages without scripts: their sources in the Markdown, and their
// code blocks in the note's HTML replaced by pictures or left out. Pure functions.

#include "QHCore/Rendering/QHBindMermaidRenderer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace QHMermaidSharing {

// The sources of the "mermaid" fences, in order, duplicates included.
QStringList sources(const QString &markdown);
// Each diagram block whose source has a picture becomes a figure holding it.
QString replacingBlocks(const QString &html, const QHash<QString, QHBindMermaidRenderer::Rendered> &rendered);
// Each diagram block whose source is in the set is left out.
QString removingBlocks(const QString &html, const QSet<QString> &sources);

} // namespace QHMermaidSharing
