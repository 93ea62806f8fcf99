/*
 * Returns a new collator by value on each call; the digit-aware one builds on the case-insensitive
 * one and shares its locale choice.
 */
#include "QHNameOrder.h"

#include <QLocale>

QCollator QHNameOrder::caseInsensitive()
{
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QCollator QHNameOrder::localizedStandard()
{
    QCollator collator = caseInsensitive();
    collator.setNumericMode(true);
    return collator;
}
