#pragma once
// The words of the import flows: the confirmations, the Capacities plan and its alerts, and the
// outcome reports.

#include "QHCore/NoteFiles/QHImportServices.h"
#include "Quillhive/Widgets/QHAlert.h"

#include <QString>

#include <functional>
#include <optional>

namespace QHImportTexts {

// "1 note", "2 notes".
QString counted(int count, const QString &noun);

QString filesConfirmationTitle(int files);
QString filesConfirmationText();
QString bearConfirmationTitle(int notes);
QString obsidianConfirmationTitle(int notes);
QString obsidianConfirmationText(int tags, int usedPictures, int pictures);
// The distinct tag texts of the entries' folders and front matter.
int obsidianTagCount(const QList<QHObsidianEntry> &entries);

// The outcome of a files, Bear or Obsidian import; the source names where they came from.
QHAlert importReport(int importedCount, const QList<QHImportError> &errors, const std::optional<QString> &source);
QHAlert capacitiesReport(const QHCapacitiesImportResult &result, int alreadyInLibrary);

// What a Capacities export brings, measured against the library.
struct CapacitiesPlan {
    QList<QHCapacitiesEntry> dailyEntries;
    QList<QHCapacitiesEntry> newNotes;
    int alreadyInLibrary = 0;
    // Days that have a daily note already, each entry counted.
    int conflicts = 0;
    // Days without a daily note whose daily note is in the Trash.
    int trashed = 0;
};
using DailyDay = std::function<std::optional<QString>(const std::optional<QString> &date)>;
CapacitiesPlan capacitiesPlan(const QHCapacitiesScan &scan, const DailyDay &dailyDay);

QHAlert capacitiesConflictAlert(int conflicts);
// The confirmation's text for the plan, the days left alone (skipped) and the daily notes to
// import (daily).
QString capacitiesConfirmationText(const CapacitiesPlan &plan, int skipped, int daily, int usedPictures, int pictures);

} // namespace QHImportTexts
