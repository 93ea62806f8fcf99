/*
 * Converts between a QUuid and its 36-character hyphenated text, strictly when reading and in
 * upper case when writing.
 */
#include "QHUuidText.h"

namespace QHUuidText {

std::optional<QUuid> parse(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    // The loop has already refused whatever fromString() would let through beyond the plain form,
    // such as braces.
    return QUuid::fromString(text);
}

QString canonical(const QUuid &id)
{
    // Formatted by hand: upper-casing Qt's text form costs more than the rest of a note's block.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // toRfc4122() gives the bytes in reading order, so hyphens before bytes 4, 6, 8 and 10 land at
    // positions 8, 13, 18 and 23.
    const QByteArray bytes = id.toRfc4122();
    QString text(36, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = u'-';
        const auto byte = static_cast<unsigned char>(bytes[i]);
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 0x0F];
    }
    return text;
}

} // namespace QHUuidText
