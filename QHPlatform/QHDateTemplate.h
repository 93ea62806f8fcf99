#pragma once
// Date formats arranged from a template of fields ("yMd", "EEEd") the way a locale writes them,
// through ICU's pattern generator, for the few texts that show a date in the user's language.

#include "QHPlatform/QHDateFormatter.h"

#include <QString>

namespace QHDateTemplate {

// The locale's best TR35 pattern for the template; empty when ICU has none.
QString pattern(const QString &dateTemplate, const QString &localeName);
// The same in the user's current locale (QLocale's default).
QString pattern(const QString &dateTemplate);
// The name of the user's current locale as ICU reads it.
QString currentLocaleName();

} // namespace QHDateTemplate
