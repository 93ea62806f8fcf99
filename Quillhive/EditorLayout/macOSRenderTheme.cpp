/*
 * Gathers the fonts and colours of rendering afresh at each call and caches none of them here.
 * Bold and italic are made from bodyFont, so an override reaches them too, while codeFont comes
 * from the settings whether or not there is one.
 */
#include "macOSRenderTheme.h"

#include "Quillhive/Settings/QHEditorSettings.h"
#include "Quillhive/Themes/QHTheme.h"

QFont macOSRenderTheme::bodyFont() const
{
    return baseFontOverride ? *baseFontOverride : QHEditorSettings::shared().bodyFont();
}

QFont macOSRenderTheme::boldFont() const
{
    QFont font = bodyFont();
    font.setBold(true);
    return font;
}

QFont macOSRenderTheme::italicFont() const
{
    QFont font = bodyFont();
    font.setItalic(true);
    return font;
}

QFont macOSRenderTheme::codeFont() const
{
    return QHEditorSettings::shared().codeFont();
}

QHRenderTheme macOSRenderTheme::values() const
{
    const QHTheme &theme = QHTheme::shared();
    // Matched to the members by position, so this order must follow that of QHRenderTheme.
    return { bodyFont(), boldFont(), italicFont(), codeFont(), theme.bodyText(), theme.headingText(), theme.bodyText(),
        theme.linkText(), theme.bodyText(), theme.lightText(), theme.highlightBackground(), theme.tagText(),
        theme.linkText(), theme.blockquoteStripe(), theme.admonitionNote(), theme.admonitionTip(),
        theme.admonitionImportant(), theme.admonitionWarning(), theme.admonitionCaution() };
}
