#pragma once
// How the tag pills of note cards look on every board: the tint of the tag's tint key (the
// theme's light text without one) and its icon, drawn once per symbol and tint from the icon set
// and kept until the theme changes. Main thread only; the layouts made off it take a snapshot.

#include "QHCore/CanvasCards/QHCanvasPalette.h"
#include "QHCore/Whiteboards/QHWhiteboardNoteSource.h"

#include <functional>
#include <optional>

namespace QHWhiteboardTagStyles {

using Provider = std::function<std::optional<QHCanvasTagStyle>(const QHCanvasTag &)>;

QHCanvasTagStyle style(const QHCanvasTag &tag);
// The styles of every tag the notes show, answered from any thread.
Provider provider(const QHash<QString, QHWhiteboardNoteInfo> &notes);

} // namespace QHWhiteboardTagStyles
