// The fonts of the editor from the font preferences. Sizes are logical pixels, whole ones, since
// that is what a font can be asked for; fractional sizes round to the nearest pixel.

#include "QHEditorSettings.h"

#include "QHPlatform/QHFontTraits.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>

namespace {

int pixels(double size)
{
    return std::max(1, static_cast<int>(std::lround(size)));
}

double sizeOf(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

QFont sized(QFont font, double size)
{
    font.setPixelSize(pixels(size));
    return font;
}

QFont systemFont(double size)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), size);
}

QFont monospacedSystemFont(double size)
{
    QFont font = sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size);
    font.setWeight(QFont::Normal);
    return font;
}

bool isInstalled(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseSensitive);
}

std::optional<QFont> installedFont(const QString &family, double size)
{
    if (family.isEmpty() || !isInstalled(family))
        return std::nullopt;
    QFont font(family);
    font.setPixelSize(pixels(size));
    return font;
}

// The desktop's serif design is fontconfig's "serif" alias; there is no rounded design, so a
// rounded request, like a serif one the desktop cannot satisfy, keeps the system font.
QFont designedSystemFont(const QString &design, double size)
{
    QFont font = systemFont(size);
    if (design != u"serif")
        return font;
    QFont serif(QStringLiteral("serif"));
    serif.setStyleHint(QFont::Serif);
    serif.setPixelSize(font.pixelSize());
    const QFontInfo info(serif);
    if (info.family().isEmpty() || QHFontTraits::isMonospaced(serif))
        return font;
    return serif;
}

} // namespace

std::optional<QFont> QHEditorSettings::resolveFont(const QString &name, double size)
{
    if (name.isEmpty() || name == u"system")
        return systemFont(size);
    if (name == u"serif" || name == u"rounded")
        return designedSystemFont(name, size);
    if (name == u"mono")
        return monospacedSystemFont(size);
    return installedFont(name, size);
}

QFont QHEditorSettings::bodyFont() const
{
    return resolveFont(fontName(), fontSize()).value_or(systemFont(fontSize()));
}

QFont QHEditorSettings::headingFont(int level, const QFont &baseFont) const
{
    const double scale = level == 1 ? 1.3 : level == 2 ? 1.2 : level == 3 ? 1.1 : 1.0;
    // Whole pixels, halves away from zero.
    const double size = std::round(sizeOf(baseFont) * scale);
    QFont face = sized(baseFont, size);
    if (const QString &name = headingFontName(); !name.isEmpty()) {
        if (std::optional<QFont> named = resolveFont(name, size))
            face = *named;
    }
    face.setWeight(level > 3 ? QFont::Medium : QFont::Bold);
    return face;
}

QFont QHEditorSettings::codeFont() const
{
    const double size = codeFontSize() > 0 ? codeFontSize() : fontSize();
    // A token such as "mono" names no installed font here, so it gets the monospaced font anyway.
    if (std::optional<QFont> named = installedFont(codeFontName(), size))
        return *named;
    return monospacedSystemFont(size);
}

QFont QHEditorSettings::commentFont() const
{
    const double size = commentFontSize() > 0 ? commentFontSize() : fontSize();
    if (std::optional<QFont> named = installedFont(commentFontName(), size))
        return *named;
    return resolveFont(fontName(), size).value_or(systemFont(size));
}

QHPreviewFonts QHEditorSettings::previewFonts() const
{
    const auto familyOf = [](const QString &name) -> std::optional<QString> {
        if (std::optional<QFont> font = installedFont(name, 12))
            return QFontInfo(*font).family();
        return std::nullopt;
    };
    QHPreviewFonts fonts;
    fonts.body = QHPreviewFonts::family(fontName(), familyOf(fontName()));
    fonts.heading = headingFontName().isEmpty()
        ? fonts.body
        : QHPreviewFonts::family(headingFontName(), familyOf(headingFontName()));
    if (!codeFontName().isEmpty())
        fonts.code = QHPreviewFonts::family(codeFontName(), familyOf(codeFontName()));
    return fonts;
}
