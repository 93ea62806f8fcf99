#pragma once
// The board's cards are the task views' cards, which live below both.

#include "Quillhive/TaskWidgets/TaskCard.h"
