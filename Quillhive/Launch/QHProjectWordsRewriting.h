#pragma once
// The settings window's rewrite of the project words, run as a pass of the project rewriter.

#include "Quillhive/SettingsWindow/ProjectSettingsView.h"

ProjectWordsRewriter qhProjectWordsRewriter();
