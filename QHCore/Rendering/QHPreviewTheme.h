#pragma once
// The built-in looks of the preview page (GitHub, Swiss, Editorial): a light and a dark set of
// design tokens each, turned into one style sheet whose root class ("light" or "dark") picks the
// set. "default" is no theme here: it means the editor-matching sheet of QHPreviewCSS.

#include <QList>
#include <QString>

#include <optional>

struct QHPreviewThemeTokens {
    QString bg;
    QString fg;
    QString muted;
    QString link;
    QString border;
    QString codeBg;
    QString mark;
    QString heading;
    QString bodyFont;
    QString headingFont;
    QString codeFont;
    QString maxWidth;
    QString bodySize;
    QString lineHeight;

    // The custom properties of the set under the selector; the values go in as they are.
    QString cssBlock(const QString &selector) const;
};

struct QHPreviewTheme {
    QString id;
    QString name;
    QHPreviewThemeTokens light;
    QHPreviewThemeTokens dark;

    static inline const QString defaultID = QStringLiteral("default");
    static inline const QString settingsKey = QStringLiteral("previewThemeID");

    // In menu order.
    static const QList<QHPreviewTheme> &all();
    // Exact, case-sensitive; "default" and unknown ids find none.
    static std::optional<QHPreviewTheme> theme(const QString &id);
    // Both variable blocks, then the base sheet.
    QString css() const;
    static const QString &baseCSS();
};
