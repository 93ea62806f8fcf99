#pragma once
// Colour arithmetic that keeps faint editor marks readable: relative luminance, contrast ratio,
// blending over a background, and the lowest opacity at which a blend still reaches a ratio.

#include <QtGlobal>

#include <optional>

namespace QHContrast {

// sRGB components from 0 to 1.
struct RGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const RGB &, const RGB &) = default;
};

// The ratio that marks must reach against the editor background.
inline constexpr double minimumForMarks = 3.0;

double luminance(const RGB &colour);
// From 1 to 21, whichever order.
double ratio(const RGB &a, const RGB &b);
// The opacity is clamped to 0...1.
RGB blend(const RGB &colour, const RGB &background, double opacity);
// Found to within 2^-24 by bisection; none when even full opacity falls short.
std::optional<double> lowestOpacity(const RGB &colour, const RGB &background, double target);

} // namespace QHContrast

size_t qHash(const QHContrast::RGB &colour, size_t seed = 0) noexcept;
