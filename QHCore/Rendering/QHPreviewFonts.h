#pragma once
// The font families of the HTML preview (body, headings, code) as CSS font-family lists, built
// from the editor's font names, and the style element and script that carry them into a page.

#include <QString>

#include <optional>

struct QHPreviewFonts {
    QString body;
    QString heading;
    std::optional<QString> code;

    static inline const QString styleElementID = QStringLiteral("qh-editor-fonts");

    // "", "system", "serif", "rounded" and "mono" give fixed lists of the system fonts; any other
    // name gives the quoted family name and name, followed by the system list.
    static QString family(const QString &token, const std::optional<QString> &familyName);

    QString css() const;
    QString styleElement() const;
    // A script that replaces the text of the fonts element of a shown page; empty when the CSS
    // cannot be encoded.
    static QString replaceScript(const QString &css);
    // A script that sets the text of the element with the id in a shown page, if it has one;
    // empty when the text cannot be encoded.
    static QString replaceTextScript(const QString &elementID, const QString &text);

    friend bool operator==(const QHPreviewFonts &, const QHPreviewFonts &) = default;
};
