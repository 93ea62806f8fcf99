/*
 * Converts collection modes to their stored text and back by searching one shared table, so the
 * two directions cannot disagree. A mode without a row gives a null string, and text that matches
 * no row gives no mode.
 */
#include "QHCollectionMode.h"

#include <array>
#include <utility>

namespace {

const std::array<std::pair<QHCollectionMode, const char16_t *>, 3> kRawValues { {
    { QHCollectionMode::quillhive, u"quillhive" },
    { QHCollectionMode::compatible, u"compatible" },
    { QHCollectionMode::readOnly, u"readOnly" },
} };

} // namespace

QString QHCollectionModes::rawValue(QHCollectionMode mode)
{
    for (const auto &[value, raw] : kRawValues) {
        if (value == mode)
            return QString::fromUtf16(raw);
    }
    return {};
}

std::optional<QHCollectionMode> QHCollectionModes::fromRawValue(const QString &text)
{
    for (const auto &[value, raw] : kRawValues) {
        if (text == QStringView(raw))
            return value;
    }
    return std::nullopt;
}
