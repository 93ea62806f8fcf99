/*
 * Joins names through ICU in two calls, one to measure the result and one to write it, and falls
 * back to a plain ", " join when ICU reports a failure.
 */
#include "QHListText.h"

#include <QLocale>

#include <unicode/ulistformatter.h>

#include <memory>
#include <vector>

QString QHListText::joined(const QStringList &names, const QString &localeName)
{
    // An empty list gives an empty string and a single name comes back unchanged, without opening
    // a formatter.
    if (names.size() < 2)
        return names.value(0);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UListFormatter, decltype(&ulistfmt_close)> formatter(
        ulistfmt_open(localeName.toLatin1().constData(), &status), &ulistfmt_close);
    if (U_FAILURE(status) || !formatter)
        return names.join(QStringLiteral(", "));
    // These pointers borrow the names' own buffers, so names must stay untouched until the second
    // call.
    std::vector<const UChar *> items;
    std::vector<int32_t> lengths;
    for (const QString &name : names) {
        items.push_back(reinterpret_cast<const UChar *>(name.utf16()));
        lengths.push_back(int32_t(name.size()));
    }
    const int32_t count = int32_t(names.size());
    const int32_t needed = ulistfmt_format(formatter.get(), items.data(), lengths.data(), count, nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return names.join(QStringLiteral(", "));
    QString out(needed, Qt::Uninitialized);
    // The measuring call leaves an overflow error behind, and ICU functions do nothing when handed
    // a failed status.
    status = U_ZERO_ERROR;
    ulistfmt_format(
        formatter.get(), items.data(), lengths.data(), count, reinterpret_cast<UChar *>(out.data()), needed, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return names.join(QStringLiteral(", "));
    return out;
}

QString QHListText::joined(const QStringList &names)
{
    return joined(names, QLocale().name());
}
