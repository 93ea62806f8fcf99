/*
 * Assembles the sentences for the project commands from names, counts and the result of a file
 * rewrite. The small helpers in the unnamed namespace supply plurals, quotes and file lists, and
 * the public functions join them with fixed text. Optional pieces carry their own leading space or
 * blank line, so they can be appended in sequence and leave no gap when they are empty. Nothing is
 * stored between calls, and no file is read or changed here.
 */
#include "QHProjectCommandTexts.h"

#include "QHCore/Properties/QHProjectDisplay.h"

#include <QFileInfo>

namespace QHProjectCommandTexts {

namespace {

// Adds a plain "s" for every count but 1, so 0 gives "0 notes" and 1 gives "1 note". Pass only
// nouns whose plural is formed that way; for "sub-project" or "task metadata occurrence" the last
// word takes the ending.
QString counted(int count, const QString &noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QString quoted(const QString &name)
{
    return u'"' + name + u'"';
}

QStringList fileNames(const QStringList &paths, bool withExtension)
{
    QStringList names;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // completeBaseName() cuts only the last suffix: "work/plan.v2.md" becomes "plan.v2", or
        // "plan.v2.md" with the extension kept.
        names.append(withExtension ? info.fileName() : info.completeBaseName());
    }
    return names;
}

// Starts with a space because it follows a finished sentence in both reports; empty when no
// template failed.
QString failedTemplates(const QHProjectFileRewrite::Result &result)
{
    if (result.failedTemplates.isEmpty())
        return {};
    return u' ' + counted(int(result.failedTemplates.size()), QStringLiteral("template"))
        + QStringLiteral(" could not be saved: ") + result.failedTemplates.join(QStringLiteral(", ")) + u'.';
}

// Opens a new paragraph, so both reports append it last, after everything about the files.
QString registryError(const QHProjectFileRewrite::Result &result)
{
    return result.registryError ? QStringLiteral("\n\nThe project list was not changed: ") + *result.registryError
                                : QString();
}

} // namespace

QString nameList(const QStringList &names, int shown)
{
    // mid() stops at the end of a shorter list. With `shown` 4, four names are listed in full and
    // a fifth turns into the ellipsis.
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown)
        text += QStringLiteral(", …");
    return text;
}

QString cleanedName(const QString &typed)
{
    qsizetype from = 0;
    qsizetype to = typed.size();
    // Covers tabs and Unicode space separators such as the no-break space, but not line breaks.
    const auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (from < to && isSpace(typed[from]))
        ++from;
    // Stops at `from`, so input of nothing but spaces gives an empty name, which the caller has to
    // expect.
    while (to > from && isSpace(typed[to - 1]))
        --to;
    // Replaces each plain space on its own, without merging runs: " my  big plan " becomes
    // "my--big-plan". Trimming comes first, or the outer spaces would turn into dashes as well.
    return typed.mid(from, to - from).replace(u' ', u'-');
}

// Builds up to three paragraphs: the warning, which differs for an archived project, then the
// sub-projects if there are any, then the counts. The counts are printed even when they are zero.
QString renameInformative(const QString &name, bool isArchived, const QStringList &subProjects,
    const QHProjectReferenceCounts &counts)
{
    QString text = isArchived
        ? quoted(name)
            + QStringLiteral(" is archived. Renaming will still update every reference (body tags and task metadata) "
                             "across the collection — historical notes will be modified.\n\nIf you'd rather keep the "
                             "archived project as-is, cancel and unarchive only if needed.")
        : QStringLiteral("Renames the project everywhere — body tags (#projects/…) and task metadata (project:…) in "
                         "every note in this collection.");
    if (!subProjects.isEmpty())
        text += QStringLiteral("\n\nAlso renames ") + counted(int(subProjects.size()), QStringLiteral("sub-project"))
            + QStringLiteral(" (") + nameList(subProjects, 4) + QStringLiteral(") — their paths follow the new name.");
    text += QStringLiteral("\n\n") + counted(counts.notes, QStringLiteral("note")) + QStringLiteral(" and ")
        + counted(counts.tasks, QStringLiteral("task"))
        + QStringLiteral(" will be updated. Notes are rewritten on disk — there is no undo, but renaming back restores "
                         "them.");
    return text;
}

QString renameReportMessage(const QString &from, const QString &to)
{
    return QStringLiteral("Renamed ") + from + QStringLiteral(" → ") + to;
}

// Starts with the totals, then adds template, skipped-file, not-downloaded and registry parts only
// where the result has something to say. Task hits are a bare number because the words after it
// have no plural form.
QString renameReport(const QHProjectFileRewrite::Result &result)
{
    QString text = counted(result.filesModified, QStringLiteral("note")) + QStringLiteral(" updated (")
        + counted(result.bodyTagHits, QStringLiteral("body tag")) + QStringLiteral(", ")
        + QString::number(result.taskMetaHits) + QStringLiteral(" task project meta replaced).");
    if (result.templatesModified > 0)
        text += u' ' + counted(result.templatesModified, QStringLiteral("template")) + QStringLiteral(" updated.");
    text += failedTemplates(result);
    // Names at most five files, without extension; removalReport lists every skipped file with its
    // extension.
    if (!result.skippedFiles.isEmpty())
        text += QStringLiteral("\n\n⚠ ") + counted(int(result.skippedFiles.size()), QStringLiteral("file"))
            + QStringLiteral(" skipped (still saving): ") + nameList(fileNames(result.skippedFiles, false), 5)
            + QStringLiteral("\nRun the rename again to catch them.");
    if (const auto away = QHProjectFileRewrite::describeNotDownloaded(result.notDownloaded, result.notDownloadedWait))
        text += QStringLiteral("\n\n⚠ ") + *away;
    return text + registryError(result);
}

QString existsMessage()
{
    return QHProjectDisplay::termTitle() + QStringLiteral(" Exists");
}

QString existsInformative(const QString &name)
{
    return QStringLiteral("A project named ") + quoted(name) + QStringLiteral(" already exists. Pick a different name.");
}

// Two notes and one open task with the owner "them" give "2 notes and 1 task belong to them (1
// open), daily notes included." A zero count is left out, so at least one of notes and tasks must
// be above zero or the sentence has no subject.
QString referenceSummary(const QHProjectReferenceCounts &counts, const QString &owner)
{
    QStringList parts;
    if (counts.notes >= 1)
        parts.append(counted(counts.notes, QStringLiteral("note")));
    if (counts.tasks >= 1)
        parts.append(counted(counts.tasks, QStringLiteral("task")));
    QString text = parts.join(QStringLiteral(" and "));
    // The verb follows the sum: one note alone "belongs", one note and one task "belong".
    text += (counts.notes + counts.tasks == 1 ? QStringLiteral(" belongs to ") : QStringLiteral(" belong to ")) + owner;
    QStringList statuses;
    if (counts.openTasks >= 1)
        statuses.append(QString::number(counts.openTasks) + QStringLiteral(" open"));
    if (counts.doneTasks >= 1)
        statuses.append(QString::number(counts.doneTasks) + QStringLiteral(" done"));
    if (counts.cancelledTasks >= 1)
        statuses.append(QString::number(counts.cancelledTasks) + QStringLiteral(" cancelled"));
    if (!statuses.isEmpty())
        text += QStringLiteral(" (") + statuses.join(QStringLiteral(", ")) + u')';
    return text + QStringLiteral(", daily notes included.");
}

// Finished means done or cancelled here, so a project with only open tasks gets the short first
// sentence. The two names are separate because they fill different places: `shownName` is what
// tasks stop showing, `archiveName` is the object of "Archive". The text has no leading space;
// callers end their part with one.
QString consequenceSentences(int done, int cancelled, const QString &shownName, const QString &archiveName)
{
    QString text = done + cancelled > 0
        ? QStringLiteral("Nothing else changes: finished tasks stay as they are, dates included, but will no longer "
                         "show ")
            + shownName + QStringLiteral(". ")
        : QStringLiteral("Nothing else changes. ");
    text += QStringLiteral("To keep that record, Archive ") + archiveName + QStringLiteral(" instead. ");
    return text + QStringLiteral("This cannot be undone except by re-tagging each one by hand.");
}

QString subtreeDeleteMessage(const QString &name, int subProjects)
{
    return QStringLiteral("Delete ") + quoted(name) + QStringLiteral(" and ")
        + counted(subProjects, QStringLiteral("sub-project")) + u'?';
}

QString subtreeDeleteInformative(const QStringList &subProjects, const QHProjectReferenceCounts &sums)
{
    QString text = QStringLiteral("Includes ") + nameList(subProjects, 5);
    // `sums` covers the whole subtree. Only with references are the label removal and its
    // consequences described; this test also keeps referenceSummary from being called without a
    // subject.
    if (sums.total() > 0)
        return text + QStringLiteral(". ") + referenceSummary(sums, QStringLiteral("them"))
            + QStringLiteral(" Deleting removes every #projects tag and project: label for them. ")
            + consequenceSentences(sums.doneTasks, sums.cancelledTasks, QStringLiteral("these projects"),
                QStringLiteral("it"));
    return text + QStringLiteral(". Nothing references any of them, so only the registry entries are removed — no file edits.");
}

QString stripMessage(const QString &name)
{
    return QStringLiteral("Strip ") + quoted(name) + QStringLiteral(" from every note?");
}

// Writes the name into both forms that a strip removes: for "home" these are "#projects/home" and
// "project:home". The name goes in unquoted there, so that it reads as it does in a note.
QString stripInformative(const QString &name, const QHProjectReferenceCounts &counts)
{
    return referenceSummary(counts, QStringLiteral("this project")) + QStringLiteral(" Stripping removes the #projects/")
        + name + QStringLiteral(" tag and every project:") + name + QStringLiteral(" label. ")
        + consequenceSentences(
            counts.doneTasks, counts.cancelledTasks, QStringLiteral("this project"), QStringLiteral("the project"));
}

QString registryDeleteMessage(const QString &name)
{
    return QStringLiteral("Delete ") + quoted(name) + u'?';
}

// Both texts say that nothing references the project, and the counts are not checked here, so the
// caller must have found them to be zero.
QString registryDeleteInformative(bool isArchived)
{
    return isArchived
        ? QStringLiteral("This is an archived project with no notes or tasks referencing it. Deleting removes it "
                         "permanently from the registry — there will be no record it ever existed.")
        : QStringLiteral("Removes the project from the registry. This project has no notes or tasks referencing it, so "
                         "no file edits are needed.");
}

QString stripReportMessage(const QString &name)
{
    return QStringLiteral("Stripped ") + quoted(name);
}

QString subtreeReportMessage(const QString &name)
{
    return QStringLiteral("Deleted ") + quoted(name) + QStringLiteral(" subtree");
}

// Follows the order of renameReport: totals, templates, failures, skipped files, files not
// downloaded, registry error. Here the task hits go through counted(), as "task metadata
// occurrence" does take a plural.
QString removalReport(const QHProjectFileRewrite::Result &result, bool withNothingSkipped)
{
    QString text = QStringLiteral("Removed from ") + counted(result.filesModified, QStringLiteral("note"))
        + QStringLiteral(" (") + counted(result.bodyTagHits, QStringLiteral("tag occurrence")) + QStringLiteral(", ")
        + counted(result.taskMetaHits, QStringLiteral("task metadata occurrence")) + QStringLiteral(").");
    if (result.templatesModified > 0)
        text += u' ' + counted(result.templatesModified, QStringLiteral("template")) + QStringLiteral(" updated.");
    text += failedTemplates(result);
    if (!result.skippedFiles.isEmpty())
        text += u' ' + counted(int(result.skippedFiles.size()), QStringLiteral("file"))
            + QStringLiteral(" could not be modified: ") + fileNames(result.skippedFiles, true).join(QStringLiteral(", "));
    const auto away = QHProjectFileRewrite::describeNotDownloaded(result.notDownloaded, result.notDownloadedWait);
    if (away)
        text += QStringLiteral("\n\n") + *away;
    // Needs both conditions, because the sentence would contradict a skipped file or a
    // not-downloaded notice given just before it.
    if (withNothingSkipped && result.skippedFiles.isEmpty() && !away)
        text += QStringLiteral(" 0 files could not be modified.");
    return text + registryError(result);
}

// `isArchived` is the present state, so the verb names the opposite change: an archived project
// gets "Unarchive". The result can serve as the `verb` of archiveMessage.
QString archiveVerb(bool isArchived)
{
    return isArchived ? QStringLiteral("Unarchive") : QStringLiteral("Archive");
}

// "Archive", "home" and 2 give: Archive "home" and 2 sub-projects?
QString archiveMessage(const QString &verb, const QString &name, int subProjects)
{
    return verb + u' ' + quoted(name) + QStringLiteral(" and ") + counted(subProjects, QStringLiteral("sub-project"))
        + u'?';
}

// Has no verb and speaks only of what changes in lists, so the same text fits both directions. Up
// to five sub-projects are named; the list should not be empty, or "Includes" is followed by
// nothing.
QString archiveInformative(const QStringList &subProjects)
{
    return QStringLiteral("Includes ") + nameList(subProjects, 5)
        + QStringLiteral(". No notes are modified — this only changes which projects appear in active lists and "
                         "pickers, and is fully reversible.");
}

} // namespace QHProjectCommandTexts
