/*
 * Supplies the colours a board is painted with. Colour text is read by tint, which gives a valid
 * colour or none, so callers need no validity check of their own; mix blends one colour into
 * another and drops transparency. The two board palettes are static tables built on first use, and
 * the task tones take their pill fill and text colour from one table of base colours.
 */
#include "QHCore/CanvasCards/QHCanvasPalette.h"

#include <iterator>

namespace {

QColor rgb(float r, float g, float b)
{
    return QColor::fromRgbF(r, g, b, 1.0f);
}

} // namespace

std::optional<QColor> QHCanvasPalette::tint(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return std::nullopt;
    if (value->startsWith(u'#')) {
        const QColor colour = qhCanvasColorFromText(*value);
        return colour.isValid() ? std::optional(colour) : std::nullopt;
    }
    static const QColor presets[] = { rgb(0.91f, 0.3f, 0.3f), rgb(0.93f, 0.58f, 0.2f), rgb(0.87f, 0.71f, 0.2f),
        rgb(0.33f, 0.68f, 0.4f), rgb(0.23f, 0.66f, 0.75f), rgb(0.56f, 0.42f, 0.8f) };
    // The position in presetColors picks the colour, so both lists must keep the same order and
    // length: "3" is at index 2 and gives (0.87, 0.71, 0.2).
    const qsizetype index = presetColors().indexOf(*value);
    if (index < 0)
        return std::nullopt;
    return presets[index];
}

const QStringList &QHCanvasPalette::presetColors()
{
    static const QStringList values { "1", "2", "3", "4", "5", "6" };
    return values;
}

QColor QHCanvasPalette::mix(const QColor &color, qreal fraction, const QColor &base)
{
    const QColor c = color.toRgb();
    const QColor b = base.toRgb();
    // An invalid colour leaves the base as it was; an invalid base comes back still invalid.
    if (!c.isValid() || !b.isValid())
        return base;
    // With a fraction of 0.22, a channel of 0.5 over 1.0 becomes 0.11 + 0.78 = 0.89.
    const auto blend = [fraction](float x, float y) { return float(fraction * x + (1 - fraction) * y); };
    return QColor::fromRgbF(
        blend(c.redF(), b.redF()), blend(c.greenF(), b.greenF()), blend(c.blueF(), b.blueF()), 1.0f);
}

const QHCanvasPalette &QHCanvasPalette::plain()
{
    // The values follow the field order of the struct, from ground to isDark. Swapping two colours
    // there still compiles but swaps them here.
    static const QHCanvasPalette palette { rgb(0.95f, 0.95f, 0.93f), rgb(0.8f, 0.8f, 0.77f), rgb(1, 1, 0.99f),
        rgb(0.15f, 0.14f, 0.12f), rgb(0.47f, 0.45f, 0.42f), rgb(0.19f, 0.44f, 0.56f), rgb(0.85f, 0.84f, 0.81f),
        rgb(0.16f, 0.38f, 0.85f), rgb(0.19f, 0.44f, 0.56f), rgb(0.91f, 0.94f, 0.96f), false };
    return palette;
}

const QHCanvasPalette &QHCanvasPalette::plainDark()
{
    static const QHCanvasPalette palette { rgb(0.13f, 0.13f, 0.14f), rgb(0.3f, 0.3f, 0.31f), rgb(0.17f, 0.17f, 0.18f),
        rgb(0.85f, 0.85f, 0.86f), rgb(0.6f, 0.6f, 0.62f), rgb(0.9f, 0.9f, 0.91f), rgb(0.3f, 0.3f, 0.31f),
        rgb(0.38f, 0.65f, 0.98f), rgb(0.58f, 0.73f, 0.99f), rgb(0.2f, 0.25f, 0.33f), true };
    return palette;
}

QHCanvasToneColors QHCanvasToneColors::standard(QHTaskCardText::Tone tone, bool dark)
{
    struct Base {
        double light[3];
        double dark[3];
    };
    static constexpr Base bases[] = {
        // red, yellow, blue, green, gray, purple
        { { 1.0, 0.231, 0.188 }, { 1.0, 0.271, 0.227 } },
        { { 1.0, 0.8, 0.0 }, { 1.0, 0.839, 0.039 } },
        { { 0.0, 0.478, 1.0 }, { 0.039, 0.518, 1.0 } },
        { { 0.204, 0.78, 0.349 }, { 0.188, 0.82, 0.345 } },
        { { 0.557, 0.557, 0.576 }, { 0.557, 0.557, 0.576 } },
        { { 0.686, 0.322, 0.871 }, { 0.749, 0.353, 0.949 } },
    };
    // This checks the number of rows, not their order: the tone's numeric value is the row index,
    // so the rows must follow the enum.
    static_assert(std::size(bases) == QHTaskCardText::allTones.size());
    const double *base = dark ? bases[static_cast<int>(tone)].dark : bases[static_cast<int>(tone)].light;
    const QHTaskCardText::Components text = QHTaskCardText::textComponents(base[0], base[1], base[2], tone, dark);
    return { QColor::fromRgbF(float(text.red), float(text.green), float(text.blue), 1.0f),
        QColor::fromRgbF(float(base[0]), float(base[1]), float(base[2]), float(QHTaskCardText::pillTint(dark))) };
}
