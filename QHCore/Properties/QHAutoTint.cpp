/*
 * Turns a name into a tint key: "a" gives 5381 * 33 + 97 = 177670, and 177670 % 9 = 1, "orange".
 */
#include "QHAutoTint.h"

#include <cstdint>

QString qhAutoTintKey(const QString &name)
{
    static const char *const keys[] = { "red", "orange", "yellow", "green", "mint", "blue", "purple", "pink", "brown" };
    std::uint64_t h = 5381;
    for (const char byte : name.toUtf8())
        h = h * 33 + static_cast<unsigned char>(byte);
    return QString::fromLatin1(keys[h % 9]);
}
