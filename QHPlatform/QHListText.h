#pragma once
// A list of names joined the way the user's language writes a list ("Not Started and Done",
// "a, b, and c" in American English), through ICU's list formatter.

#include <QString>
#include <QStringList>

namespace QHListText {

// In the locale named as ICU reads it; the names joined by ", " when ICU cannot format them.
QString joined(const QStringList &names, const QString &localeName);
// In the user's current locale (QLocale's default).
QString joined(const QStringList &names);

} // namespace QHListText
