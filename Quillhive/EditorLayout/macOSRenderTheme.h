#pragma once
// The theme the editor's paragraph renderer carries: the fonts and colours the core's renderer
// interface asks for, from the editor settings and the shared colour theme, and an optional font
// that replaces the editor's body font. Read on the main thread.

#include "QHCore/Rendering/QHRenderTheme.h"

#include <QFont>

#include <optional>

struct macOSRenderTheme {
    // When set, the base font of rendering instead of the editor's body font.
    std::optional<QFont> baseFontOverride;

    QFont bodyFont() const;
    QFont boldFont() const;
    QFont italicFont() const;
    QFont codeFont() const;
    // The nineteen members read now.
    QHRenderTheme values() const;
};
