#pragma once
// The cleaning of one note body before it enters a manuscript: writer's comments, task metadata or
// task lines, tags and, when diagrams are not rendered, Mermaid blocks.

#include "QHCore/Bind/QHBindSpec.h"

#include <QString>

namespace QHBindFilter {

// Comments, then tasks, then tags, then Mermaid blocks, each as the filters ask.
QString apply(const QString &body, const QHBindFilters &filters);
QString stripComments(const QString &body);
// keep: unchanged; metadata: "due:", "done:", "priority:" and "id:" values cut from task lines,
// the indentation kept; lines: task lines removed.
QString applyTaskFilter(const QString &body, QHBindStripTasks mode);
// Every tag as the lexer reads it, outside code fences, code spans and link targets.
QString stripTags(const QString &body);
// Every Mermaid block replaced by the caption, taken literally.
QString replaceMermaidBlocks(const QString &body, const QString &caption);
// What stands for a diagram that is not rendered.
QString diagramCaption();
// "- [", one of " xX/-", "]" after leading spaces and tabs.
bool isTaskLine(const QString &line);

} // namespace QHBindFilter
