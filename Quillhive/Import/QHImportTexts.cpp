/*
 * Builds the wording of the import dialogs and works out, from a scanned export, which notes are
 * new, known, in conflict or in the Trash. The functions keep no state: they take counts, scans or
 * results and return strings, a plan or a QHAlert that the caller shows. For a Capacities import,
 * capacitiesPlan comes first; its counts feed the conflict alert, then the confirmation text, and
 * its number of known notes ends up in the final report. The line about attachments, the plural
 * rule and the promise about copies are shared, so a change to one of them shows in several
 * dialogs.
 */
#include "Quillhive/Import/QHImportTexts.h"

#include <QSet>

namespace {

const QString copiesNote
    = QStringLiteral("Copies will be created in your Quillhive library. Original files will not be altered.");

// Zero takes the plural as well, as in "0 errors".
QString plural(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// "{u} attachment{s} used by these notes will be copied to .attachments/" and how it ends.
QString attachmentLine(int used, int pictures, const QString &fullStop)
{
    QString line = QHImportTexts::counted(used, QStringLiteral("attachment"))
        + QStringLiteral(" used by these notes will be copied to .attachments/");
    // With 3 used of 5 pictures, the line ends in "(2 not used by any note will be left behind)."
    // That already has its period, so the first character of fullStop is dropped: ".\n\n" adds
    // just the blank line.
    if (used < pictures)
        return line + QStringLiteral(" (%1 not used by any note will be left behind).").arg(pictures - used)
            + fullStop.mid(1);
    return line + fullStop;
}

} // namespace

// The plural is made by adding an "s", so pass nouns that form it that way, in the singular and in
// the case the text needs ("File" for a title, "file" for a sentence).
QString QHImportTexts::counted(int count, const QString &noun)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(noun, plural(count));
}

QString QHImportTexts::filesConfirmationTitle(int files)
{
    return QStringLiteral("Import %1?").arg(counted(files, QStringLiteral("File")));
}

QString QHImportTexts::filesConfirmationText()
{
    // The size is filled in from the importer's own limit, in units of 1,000,000 bytes, so the
    // text follows when that limit changes. arg() acts on the second literal alone.
    return copiesNote
        + QStringLiteral("\n\nAny existing front matter (YAML headers) will be stripped and replaced with Quillhive "
                         "metadata. TextBundle attachments will be copied to the .attachments folder. Files larger "
                         "than %1 MB will be skipped.")
              .arg(QHImportServices::maxAssetSize / 1'000'000);
}

QString QHImportTexts::bearConfirmationTitle(int notes)
{
    return QStringLiteral("Import %1 from Bear?").arg(counted(notes, QStringLiteral("Note")));
}

QString QHImportTexts::obsidianConfirmationTitle(int notes)
{
    return QStringLiteral("Import %1 from Obsidian?").arg(counted(notes, QStringLiteral("Note")));
}

// A count of zero leaves its sentence out. The optional sentences end in a blank line, so the note
// about copies starts its own paragraph whichever of them are present.
QString QHImportTexts::obsidianConfirmationText(int tags, int usedPictures, int pictures)
{
    QString text;
    if (tags > 0)
        text += counted(tags, QStringLiteral("tag"))
            + QStringLiteral(" detected from directory names and front matter will be appended to the end of each "
                             "note.\n\n");
    if (usedPictures > 0)
        text += attachmentLine(usedPictures, pictures, QStringLiteral(".\n\n"));
    return text + copiesNote;
}

// Tags from both sources go into one set, compared exactly, case included. Two entries in folder
// "work", one of them with front matter tags "work" and "home", give 2.
int QHImportTexts::obsidianTagCount(const QList<QHObsidianEntry> &entries)
{
    QSet<QString> tags;
    for (const QHObsidianEntry &entry : entries)
        if (entry.folderTag)
            tags.insert(*entry.folderTag);
    for (const QHObsidianEntry &entry : entries)
        if (entry.frontMatter)
            for (const QString &tag : entry.frontMatter->tags)
                tags.insert(tag);
    return int(tags.size());
}

// The imported count is looked at first, then the errors. With 30 files imported and 12 errors the
// alert is a warning that lists ten errors and ends in "…and 2 more."
QHAlert QHImportTexts::importReport(
    int importedCount, const QList<QHImportError> &errors, const std::optional<QString> &source)
{
    const QString from = source ? QStringLiteral(" from ") + *source : QString();
    const int errorCount = int(errors.size());
    QString lines;
    // The file name and the reason go in through one arg() call, so a "%3" inside a file name is
    // not taken for a placeholder.
    for (int i = 0; i < std::min(errorCount, 10); ++i)
        lines += QStringLiteral("\n  %1. %2: %3").arg(i + 1).arg(errors[i].filename, errors[i].reason);
    if (errorCount > 10)
        lines += QStringLiteral("\n  …and %1 more.").arg(errorCount - 10);

    QHAlert alert;
    if (importedCount < 1) {
        alert.messageText = QStringLiteral("Import Failed");
        // The error lines are joined on after the placeholders are filled, which leaves percent
        // signs in them untouched.
        alert.informativeText
            = QStringLiteral("No files were imported.\n\n%1 error%2:").arg(errorCount).arg(plural(errorCount)) + lines;
        alert.style = QHAlert::Style::critical;
    } else if (errorCount > 0) {
        alert.messageText = QStringLiteral("Import Partially Complete");
        alert.informativeText = QStringLiteral("Imported ") + counted(importedCount, QStringLiteral("file")) + from
            + QStringLiteral(".\n\n") + counted(errorCount, QStringLiteral("file")) + QStringLiteral(" skipped:")
            + lines;
        alert.style = QHAlert::Style::warning;
    } else {
        alert.messageText = QStringLiteral("Import Complete");
        alert.informativeText = QStringLiteral("Successfully imported ")
            + counted(importedCount, QStringLiteral("file")) + from + QStringLiteral(".");
        alert.style = QHAlert::Style::informational;
    }
    alert.buttons = { QStringLiteral("OK") };
    return alert;
}

// The notes known by title were left out before the import, so their number comes from the plan
// and not from the result. Reasons for skipping are listed whether or not there were errors; style
// and buttons stay as QHAlert sets them.
QHAlert QHImportTexts::capacitiesReport(const QHCapacitiesImportResult &result, int alreadyInLibrary)
{
    QStringList parts;
    if (result.notes > 0)
        parts << counted(result.notes, QStringLiteral("note"));
    if (result.dailyNotes > 0)
        parts << counted(result.dailyNotes, QStringLiteral("daily note"));
    if (result.pictures > 0)
        parts << counted(result.pictures, QStringLiteral("attachment"));

    // Supplies the plural ending and the verb together: 1 gives "1 note was", 3 gives "3 notes
    // were".
    const auto were = [](int n) { return n == 1 ? QStringLiteral(" was") : QStringLiteral("s were"); };
    QStringList skips;
    if (alreadyInLibrary > 0)
        skips << QStringLiteral("%1 note%2 skipped (already in Quillhive).")
                     .arg(alreadyInLibrary)
                     .arg(were(alreadyInLibrary));
    if (const int k = result.dailyNotesSkipped; k > 0)
        skips << QStringLiteral("%1 daily note%2 left as %3 (Skip These Days).")
                     .arg(k)
                     .arg(were(k), k == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
    if (const int t = result.dailyNotesInTrash; t > 0)
        skips << QStringLiteral("%1 day%2 skipped because %3 in the Trash.")
                     .arg(t)
                     .arg(were(t),
                         t == 1 ? QStringLiteral("its daily note is") : QStringLiteral("their daily notes are"));

    QHAlert alert;
    const int errorCount = int(result.errors.size());
    if (errorCount > 0) {
        // With errors, whatever did get imported is named in the title, for example "Imported 4
        // notes, 1 attachment"; the title speaks of failure when nothing was.
        alert.messageText = parts.isEmpty() ? QStringLiteral("Import Failed")
                                            : QStringLiteral("Imported ") + parts.join(QStringLiteral(", "));
        QStringList lines;
        for (int i = 0; i < std::min(errorCount, 10); ++i)
            lines << QStringLiteral("• %1: %2").arg(result.errors[i].filename, result.errors[i].reason);
        alert.informativeText = QStringLiteral("Some files had issues:\n") + lines.join(QStringLiteral("\n"));
        if (errorCount > 10)
            alert.informativeText += QStringLiteral("\n…and %1 more").arg(errorCount - 10);
        if (!skips.isEmpty())
            alert.informativeText += QStringLiteral("\n\n") + skips.join(QStringLiteral("\n"));
    } else {
        alert.messageText = QStringLiteral("Import Complete");
        const QString headline = parts.isEmpty() ? QStringLiteral("Nothing new was imported from Capacities.")
                                                 : QStringLiteral("Successfully imported ")
                + parts.join(QStringLiteral(", ")) + QStringLiteral(" from Capacities.");
        alert.informativeText = (QStringList { headline } + skips).join(QStringLiteral("\n"));
    }
    return alert;
}

// Daily notes are sorted out by kind before titles are compared, so a title that exists in the
// library never drops one. Other entries are matched by exact title against the library alone: two
// new ones with the same title are both kept.
QHImportTexts::CapacitiesPlan QHImportTexts::capacitiesPlan(const QHCapacitiesScan &scan, const DailyDay &dailyDay)
{
    CapacitiesPlan plan;
    for (const QHCapacitiesEntry &entry : scan.entries) {
        if (entry.isDailyNote())
            plan.dailyEntries << entry;
        else if (!scan.existingTitles.contains(entry.title()))
            plan.newNotes << entry;
    }
    // An entry is daily, new or known, and just one of these, so the rest is the known ones: 10
    // entries with 4 daily and 5 new leave 1.
    plan.alreadyInLibrary = int(scan.entries.size() - plan.dailyEntries.size() - plan.newNotes.size());
    for (const QHCapacitiesEntry &entry : plan.dailyEntries) {
        // Without a day there is nothing to match, so the entry counts neither as a conflict nor
        // as trashed.
        const std::optional<QString> day = dailyDay(entry.frontMatter.date);
        if (!day)
            continue;
        // A day with a live daily note counts as a conflict even if the Trash holds one too. The
        // two counts therefore never overlap, and the caller can subtract both from the number of
        // daily entries.
        if (scan.existingDailyNotes.contains(*day))
            ++plan.conflicts;
        else if (scan.trashedDailyDays.contains(*day))
            ++plan.trashed;
    }
    return plan;
}

QHAlert QHImportTexts::capacitiesConflictAlert(int conflicts)
{
    QHAlert alert;
    alert.messageText = QStringLiteral("%1 Already Exist").arg(counted(conflicts, QStringLiteral("Daily Note")));
    alert.informativeText
        = QStringLiteral("Quillhive already has daily notes for %1 of the dates in this Capacities export.\n\n"
                         "Append adds the imported text below yours.\n"
                         "Overwrite replaces your text with the imported text.\n"
                         "Skip These Days leaves those daily notes as they are and imports everything else.\n"
                         "Cancel stops the whole import.")
              .arg(conflicts);
    // The order is a contract with importFromCapacities, which reads 0 as append, 1 as overwrite
    // and 2 as skip, and stops on anything else. Move a button and its case together.
    alert.buttons = { QStringLiteral("Append"), QStringLiteral("Overwrite"), QStringLiteral("Skip These Days"),
        QStringLiteral("Cancel") };
    return alert;
}

// The caller makes sure that there is a new note or that daily is above zero; otherwise the first
// sentence would name nothing. With 3 new notes, daily 5 and skipped 2 it reads "Import 3 notes, 5
// daily notes from Capacities.", followed by a line on the 2 left as they are.
QString QHImportTexts::capacitiesConfirmationText(
    const CapacitiesPlan &plan, int skipped, int daily, int usedPictures, int pictures)
{
    QStringList parts;
    if (!plan.newNotes.isEmpty())
        parts << counted(int(plan.newNotes.size()), QStringLiteral("note"));
    if (daily > 0)
        parts << counted(daily, QStringLiteral("daily note"));
    QString text = QStringLiteral("Import ") + parts.join(QStringLiteral(", ")) + QStringLiteral(" from Capacities.");
    if (skipped > 0)
        text += QStringLiteral("\n") + counted(skipped, QStringLiteral("daily note"))
            + QStringLiteral(" already in Quillhive will be left as ")
            + (skipped == 1 ? QStringLiteral("it is.") : QStringLiteral("they are."));
    if (plan.trashed > 0)
        text += QStringLiteral("\n") + counted(plan.trashed, QStringLiteral("day")) + QStringLiteral(" skipped: ")
            + (plan.trashed == 1 ? QStringLiteral("its daily note is") : QStringLiteral("their daily notes are"))
            + QStringLiteral(" in the Trash.");
    if (usedPictures > 0)
        text += QStringLiteral("\n") + attachmentLine(usedPictures, pictures, QStringLiteral("."));
    if (plan.alreadyInLibrary > 0)
        text += QStringLiteral("\n") + counted(plan.alreadyInLibrary, QStringLiteral("note"))
            + QStringLiteral(" skipped (already in Quillhive).");
    return text + QStringLiteral("\n\n") + copiesNote;
}
