// The board drawn in the application's theme: the board palette made from the theme's colours,
// dark for a dark theme, and every card laid out again when the theme changes.

#include "Quillhive/Whiteboards/QHWhiteboardViewController.h"

#include "QHCore/Whiteboards/QHWhiteboardScene.h"
#include "Quillhive/Themes/QHTheme.h"

#include <QLabel>

namespace {

// In sRGB when the colour converts, else as it is.
QColor inSRGB(const QColor &color)
{
    const QColor converted = color.toRgb();
    return converted.isValid() ? converted : color;
}

} // namespace

QHCanvasPalette QHWhiteboardViewController::boardPalette()
{
    const QHTheme &theme = QHTheme::shared();
    const QColor ground = inSRGB(theme.tableBackground());
    const QColor paper = inSRGB(theme.backgroundText());
    const QColor light = inSRGB(theme.lightText());
    QHCanvasPalette palette;
    palette.ground = ground;
    palette.dot = QHCanvasPalette::mix(light, 0.4, ground);
    palette.paper = paper;
    palette.ink = inSRGB(theme.bodyText());
    palette.muted = light;
    palette.heading = inSRGB(theme.headingText());
    palette.line = QHCanvasPalette::mix(light, 0.35, paper);
    palette.accent = inSRGB(theme.accentText());
    palette.tagText = inSRGB(theme.tagText());
    palette.tagBackground = inSRGB(theme.tagBackground());
    palette.isDark = QHMacThemeNames::isDark(theme.name());
    return palette;
}

void QHWhiteboardViewController::applyTheme()
{
    for (QLabel *label : { m_hintLabel, m_stateLabel }) {
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, QHTheme::shared().lightText());
        label->setPalette(colours);
    }
    const QHCanvasPalette palette = boardPalette();
    if (palette == m_scene->palette())
        return;
    m_scene->setPalette(palette);
    // Every card takes the new colours.
    m_laidOutNodes.clear();
    if (m_hasShown)
        layoutCards();
}
