#pragma once
// The fonts and colours a paragraph renderer draws with, in the nineteen roles the editor's
// theme fills. Slots that often share a colour keep roles of their own so a theme can part them.

#include <QColor>
#include <QFont>

struct QHRenderTheme {
    QFont bodyFont;
    QFont boldFont;
    QFont italicFont;
    QFont codeFont;
    QColor textColor;
    QColor headingColor;
    QColor strongColor;
    QColor linkColor;
    QColor emphasisColor;
    QColor secondaryTextColor;
    QColor highlightBackgroundColor;
    QColor tagColor;
    QColor noteLinkColor;
    QColor blockQuoteStripeColor;
    QColor calloutNoteColor;
    QColor calloutTipColor;
    QColor calloutImportantColor;
    QColor calloutWarningColor;
    QColor calloutCautionColor;
};
