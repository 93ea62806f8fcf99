#pragma once
// The preview's paragraph gap and line height from the editor's spacing settings: CSS for a page
// being built, scripts that change a shown page, and the split of a paragraph's soft line breaks
// into paragraphs of their own so that the gap applies between its lines.

#include <QString>

class QHPreviewLineSpacing {
public:
    static inline const QString lineClass = QStringLiteral("qh-line");
    static constexpr double editorDefaultLineSpacing = 3.0;
    static inline const QString lineHeightStyleID = QStringLiteral("qh-line-height");

    // The gap is written as whole pixels: negative and NaN gaps become 0, halves round away from 0.
    static QString css(double gap);
    static QString setGapScript(double gap);

    // Line-height units added to the stylesheet's own: half the spacing beyond the default, relative
    // to the font size; 0 without a font size.
    static double lineHeightExtra(double lineSpacing, double editorFontSize);
    // Empty when the extra is (nearly) 0, so the stylesheet's own line heights stay.
    static QString lineHeightCSS(double extra);
    static QString lineHeightStyleElement(double extra);
    // A script that replaces the text of the line height element of a shown page; empty when the
    // CSS cannot be encoded.
    static QString setLineHeightScript(double extra);

    // Every paragraph ("<p>" without attributes) with line breaks at its top level becomes one
    // "qh-line" paragraph per broken line and a plain paragraph for its last line; breaks inside
    // an element stay. Returns the input itself when nothing changed.
    static QString splittingLineBreaks(const QString &html);
};
