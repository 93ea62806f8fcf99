/*
 * Asks ICU for a locale's pattern for a field template and keeps each answer in a process-wide
 * table. The one-argument form fills in Qt's default locale and uses the same table, so a repeated
 * question costs a hash lookup.
 */
#include "QHDateTemplate.h"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <unicode/udatpg.h>

QString QHDateTemplate::currentLocaleName()
{
    return QLocale().name();
}

QString QHDateTemplate::pattern(const QString &dateTemplate)
{
    return pattern(dateTemplate, currentLocaleName());
}

namespace {

QString bestPattern(const QString &dateTemplate, const QString &localeName)
{
    QByteArray locale = localeName.toLatin1();
    if (!locale.contains('@'))
        locale += "@calendar=gregorian";
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator *generator = udatpg_open(locale.constData(), &status);
    if (U_FAILURE(status) || !generator) {
        if (generator)
            udatpg_close(generator);
        return {};
    }
    const auto *skeleton = reinterpret_cast<const UChar *>(dateTemplate.utf16());
    const auto length = static_cast<int32_t>(dateTemplate.size());
    // This call only measures the pattern; the overflow it reports is expected and is cleared
    // before the real one.
    const int32_t needed = udatpg_getBestPattern(generator, skeleton, length, nullptr, 0, &status);
    QString out;
    if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
        out.resize(needed);
        status = U_ZERO_ERROR;
        udatpg_getBestPattern(generator, skeleton, length, reinterpret_cast<UChar *>(out.data()), needed, &status);
        if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
            out.clear();
    }
    udatpg_close(generator);
    return out;
}

} // namespace

QString QHDateTemplate::pattern(const QString &dateTemplate, const QString &localeName)
{
    // Opening a pattern generator loads the locale's data; table columns ask once per cell.
    static QMutex lock;
    static QHash<QString, QString> known;
    // The locale is part of the key, so a change of the default locale takes effect on the next
    // call. The line break keeps the two parts from running together.
    const QString key = localeName + u'\n' + dateTemplate;
    // Held while the pattern is made too, so two threads never open a generator for the same key
    // at once.
    QMutexLocker locker(&lock);
    auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const QString pattern = bestPattern(dateTemplate, localeName);
    // Empty answers are stored as well, so a failed template is not tried again.
    known.insert(key, pattern);
    return pattern;
}
