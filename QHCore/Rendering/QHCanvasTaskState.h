#pragma once
// The four states a task box can show, wherever a task is drawn as a square (the editor's hidden
// task markers, note cards on whiteboards).

#include <cstdint>

enum class QHCanvasTaskState : std::uint8_t { open, done, inProgress, cancelled };
