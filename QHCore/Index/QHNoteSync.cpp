// Bringing a note row in line with its file: the copy of what the file determines, the counters
// that follow from the body alone, and the warm-launch match of a row with a listed file.

#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHTagExtractor.h"

#include "QHPlatform/QHUnicode.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(qhIndexSyncLog, "com.quillhive.sync")

// Writes the field only when the value differs; says whether it wrote.
template <class T, class Setter> bool update(const T &current, const T &incoming, Setter &&set)
{
    // Equal values return before the setter runs, so an unchanged field is never written and the
    // caller's "|=" stays false for it.
    if (current == incoming)
        return false;
    set(incoming);
    return true;
}

// True when a whole path component is exactly ".trash", at any depth: "/n/.trash/a.md" counts,
// "/n/my.trash/a.md" and "/n/.trashed/a.md" do not.
bool isUnderTrash(const QString &path)
{
    return path.split(u'/').contains(QStringLiteral(".trash"));
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

qint64 QHNote::wordCount(const QString &text)
{
    // The root rules, no locale: what the index has always counted.
    return QHUnicode::wordCount(text);
}

bool QHNote::updateBodyDerivedCounters(const QString &bodyText)
{
    bool changed = update(lineCount(), wordCount(bodyText), [this](qint64 v) { setLineCount(v); });
    // "|=" does not short-circuit, so the size is brought up to date even when the word count
    // already changed. The size counts UTF-8 bytes, not characters: "né" gives 3.
    changed |= update(size(), qint64(bodyText.toUtf8().size()), [this](qint64 v) { setSize(v); });
    return changed;
}

// Works out the body's facts on the calling thread, then hands over to the other overload.
// BodyFacts holds references, so the extraction and both strings are named locals that live until
// that call returns.
QHNoteSyncChanges QHNote::syncProperties(const QString &fileURL, const QString &title, const QDateTime &modifiedDate,
    const QHFileFrontMatter &frontMatter, const QString &bodyText, const std::optional<QString> &attachmentsDirectory)
{
    const QHTagExtractor::ExtractionResult extracted = QHTagExtractor::extract(bodyText, attachmentsDirectory);
    // The derived forms are only taken when the text changes.
    const bool textChanges = text() != bodyText;
    // For an unchanged text the empty strings are never stored: the other overload makes the same
    // comparison and reads them only inside the setter.
    const QString folded = textChanges ? QHUnicode::searchFolded(bodyText) : QString();
    const QString start = textChanges ? leadingCharacters(bodyText, textStartLength) : QString();
    return syncProperties(fileURL, title, modifiedDate, frontMatter, bodyText,
        { extracted, wordCount(bodyText), qint64(bodyText.toUtf8().size()), folded, start });
}

// Compares field by field and writes what differs, then settles the modified date last, since that
// depends on whether anything else changed. The facts must have been worked out from this same
// bodyText; nothing here checks it. The row's file digest, file size and file modification time
// are left as they were.
QHNoteSyncChanges QHNote::syncProperties(const QString &fileURL, const QString &title, const QDateTime &modifiedDate,
    const QHFileFrontMatter &frontMatter, const QString &bodyText, const BodyFacts &facts)
{
    QHNoteSyncChanges changes;
    bool changed = false;
    changed |= update(this->title(), title, [this](const QString &v) { setTitle(v); });
    changed |= update(this->fileURL(), std::optional(fileURL), [this](const auto &v) { setFileURL(v); });
    // Read before the text is replaced; afterwards it would describe the new body, and the first
    // filling of an empty row could be logged below as a date problem.
    const bool hadText = !text().isEmpty();
    const bool bodyChanged
        = update(text(), bodyText, [&](const QString &v) { setText(v, facts.searchFolded, facts.textStart); });
    changed |= bodyChanged;

    // The trash state follows from the file's path alone, not from the front matter, so moving the
    // file in or out of the folder flips it.
    const bool trashed = isUnderTrash(fileURL);
    if (update(isTrashed(), trashed, [this](bool v) { setIsTrashed(v); })) {
        changed = true;
        changes.trashedChanged = true;
        changes.newTrashedValue = trashed;
    }
    changed |= update(isFavourite(), frontMatter.isFavourite, [this](bool v) { setIsFavourite(v); });
    changed |= update(isBook(), frontMatter.isBook, [this](bool v) { setIsBook(v); });
    // A note that is not archived gets no status at all: whatever other value the row held is
    // cleared.
    const std::optional<QString> targetStatus
        = frontMatter.isArchived ? std::optional(QStringLiteral("archived")) : std::nullopt;
    if (update(status(), targetStatus, [this](const auto &v) { setStatus(v); })) {
        changed = true;
        changes.statusBecameArchived = targetStatus.has_value();
    }
    // The decoded maps are compared, not the JSON, so a stored text that differs only in spacing
    // or key order is not rewritten.
    changed |= update(userProperties(), frontMatter.userProperties, [this](const auto &v) { setUserProperties(v); });
    changed |= update(tagRanks(), frontMatter.tagRanks, [this](const auto &v) { setTagRanks(v); });
    changed |= update(dailyDate(), frontMatter.dailyDate, [this](const auto &v) { setDailyDate(v); });
    changed |= update(creationDate(), frontMatter.created, [this](const QDateTime &v) { setCreationDate(v); });
    // Front matter without a hash leaves the stored one in place.
    if (frontMatter.contentHash)
        changed |= update(contentHash(), *frontMatter.contentHash, [this](const QString &v) { setContentHash(v); });

    const QHTagExtractor::ExtractionResult &extracted = facts.extracted;
    changed |= update(activeTaskCount(), extracted.activeTaskCount, [this](qint64 v) { setActiveTaskCount(v); });
    changed |= update(doneTaskCount(), extracted.doneTaskCount, [this](qint64 v) { setDoneTaskCount(v); });
    changed |= update(overdueTaskCount(), extracted.overdueTaskCount, [this](qint64 v) { setOverdueTaskCount(v); });
    changed |= update(hasActiveTasks(), extracted.hasActiveTasks, [this](bool v) { setHasActiveTasks(v); });
    changed
        |= update(imageAttachments(), extracted.imageAttachments, [this](const auto &v) { setImageAttachments(v); });
    // Kept apart from "changed": a differing counter is reported as a change, but does not by
    // itself let the row's date move back.
    bool countersChanged = update(lineCount(), facts.wordCount, [this](qint64 v) { setLineCount(v); });
    countersChanged |= update(size(), facts.utf8Size, [this](qint64 v) { setSize(v); });

    const QDateTime stored = this->modifiedDate();
    // Only logs; the new body stays in the row. An equal date counts too, because a changed body
    // should come with a later one.
    if (bodyChanged && hadText && modifiedDate <= stored) {
        qCCritical(qhIndexSyncLog).noquote()
            << QStringLiteral("MTIME-WEDGE: body changed but mtime did not advance — note %1 incoming %2 cached %3")
                   .arg(uuidText(id()), modifiedDate.toString(Qt::ISODateWithMs), stored.toString(Qt::ISODateWithMs));
    }
    // Example with a stored date of 10:00 and a file dated 09:00: if the title changed, the row
    // takes 09:00; if only the word count differed, it keeps 10:00 and still reports a change; if
    // nothing differed, it keeps 10:00 and reports none.
    if (modifiedDate == stored) {
        changes.anyChanged = changed || countersChanged;
    } else if (changed || modifiedDate > stored) {
        // A row that changed takes the file's date even when it is earlier; an unchanged one
        // never moves back.
        setModifiedDate(modifiedDate);
        changes.anyChanged = true;
    } else {
        changes.anyChanged = countersChanged;
    }
    return changes;
}

bool QHNote::matchesOnLaunch(const QHDocumentReference &reference) const
{
    return matchesOnLaunch(modifiedDate(), fileURL(), fileDigest(), reference);
}

bool QHNote::matchesOnLaunch(const QDateTime &modifiedDate, const std::optional<QString> &fileURL,
    const std::optional<QString> &fileDigest, const QHDocumentReference &reference)
{
    // Any difference counts, earlier or later: a file put back with an older date must be read
    // again too.
    if (modifiedDate != reference.modifiedDate)
        return false;
    if (!fileURL || *fileURL != reference.fileURL)
        return false;
    // Digests decide only when both sides have one. If either is missing, the equal date and path
    // are enough.
    if (fileDigest && !reference.contentDigest.isEmpty())
        return *fileDigest == reference.contentDigest;
    return true;
}
