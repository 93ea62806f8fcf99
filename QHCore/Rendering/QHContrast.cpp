/*
 * Works from single components up: linear() feeds luminance(), two luminances give ratio(), and
 * lowestOpacity() bisects over ratio() of a blend(). The functions keep no state.
 */
#include "QHContrast.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace QHContrast {

namespace {

double linear(double v)
{
    // Undoes the sRGB curve, which is a straight line near black and a power above it.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const RGB &colour)
{
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

double ratio(const RGB &a, const RGB &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps black from dividing by zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

RGB blend(const RGB &colour, const RGB &background, double opacity)
{
    const double o = std::clamp(opacity, 0.0, 1.0);
    return { colour.red * o + background.red * (1 - o), colour.green * o + background.green * (1 - o),
        colour.blue * o + background.blue * (1 - o) };
}

std::optional<double> lowestOpacity(const RGB &colour, const RGB &background, double target)
{
    if (ratio(colour, background) < target)
        return std::nullopt;
    double low = 0;
    double high = 1;
    // `high` always reaches the target, so returning it rather than `low` never falls short.
    for (int step = 0; step < 24; ++step) {
        const double mid = std::clamp((low + high) / 2, 0.0, 1.0);
        if (ratio(blend(colour, background, mid), background) >= target)
            high = mid;
        else
            low = mid;
    }
    return high;
}

} // namespace QHContrast

size_t qHash(const QHContrast::RGB &colour, size_t seed) noexcept
{
    return qHashMulti(seed, colour.red, colour.green, colour.blue);
}
