/*
 * Gives import tests a real collection as the destination and turns the callback-based importers
 * into calls that return their result. Constructing the target makes its collection the active
 * one; each import helper then builds a context from that collection, gathers the source's
 * entries, starts the importer and runs the event loop until the callback has answered. Notes that
 * must exist beforehand have to be added before the import helper is called, because the tags and
 * the Capacities scan are read at that moment. The other helpers read back files and index rows in
 * a form that can be compared between runs.
 */
#pragma once
// A collection with a real index store to import into, and a run of an import waited for.

#include "QHCore/Import/QHBearImporter.h"
#include "QHCore/Import/QHCapacitiesImporter.h"
#include "QHCore/Import/QHObsidianImporter.h"
#include "QHCore/Import/QHImportEngine.h"
#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/Index/QHTag.h"
#include "QHCore/NoteFiles/QHImportActivity.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestDates.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

struct QHImportTarget {
    QHTestCollection collection;

    // The store and the index container are switched to the same collection id. With only one of
    // them switched, files and index rows would belong to different collections.
    QHImportTarget()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
    }
    QString root() const { return collection.folder.path(); }
    QString attachments() const { return collection.path(QStringLiteral(".attachments")); }

    // Without attachments the folder is not created and the directory field keeps its default,
    // which is how a test asks for an import that has nowhere to copy pictures.
    QHImportContext makeContext(bool withAttachments = true) const
    {
        QHImportContext context;
        context.destinationFolder = root();
        if (withAttachments) {
            QDir().mkpath(attachments());
            context.attachmentsDirectory = attachments();
        }
        // The collection hands out an owning pointer. Releasing it into the shared pointer moves
        // the ownership, so the context is deleted once, when the last holder lets go.
        context.context = std::shared_ptr<QHModelContext>(collection.context().release());
        // The lookup is a snapshot keyed by tag text. Tags saved through another context after
        // this point are not in it.
        for (const std::shared_ptr<QHTag> &tag : context.context->fetch<QHTag>())
            context.tagsByText.insert(tag->text(), tag);
        return context;
    }

    // Start gets the callback to pass on and may call it at once or later from the event loop. The
    // optional tells a missing answer from an empty result. After 60 seconds without an answer the
    // test is marked as failed and a default result is returned.
    template <class Start> QHImportBatchResult wait(Start start) const
    {
        std::optional<QHImportBatchResult> result;
        start([&result](const QHImportBatchResult &answer) { result = answer; });
        EXPECT_TRUE(QHEventWait::until([&] { return result.has_value(); }, 60000));
        return result.value_or(QHImportBatchResult {});
    }
    // Folders among the paths are expanded before the run starts. The context is captured by
    // reference, which holds because wait does not return before the import has answered or timed
    // out.
    QHImportBatchResult importFiles(const QStringList &urls, bool withAttachments = true) const
    {
        QHImportContext context = makeContext(withAttachments);
        return wait(
            [&](auto done) { QHImportEngine::performImport(QHImportEngine::expandDirectories(urls), context, done); });
    }
    QHImportBatchResult importBear(const QString &folder, bool collapse = false) const
    {
        QHImportContext context = makeContext();
        return wait([&](auto done) {
            QHBearImporter::performImport(QHBearImporter::collectEntries(folder), collapse, context, done);
        });
    }

    // Notes and candidate pictures are collected separately and both handed over. The empty
    // argument before the callback is the progress handler, which this helper does not need.
    QHImportBatchResult importObsidian(const QString &vault, bool withAttachments = true, bool collapse = false) const
    {
        QHImportContext context = makeContext(withAttachments);
        return wait([&](auto done) {
            QHObsidianImporter::performImport(QHObsidianImporter::collectEntries(vault),
                QHObsidianImporter::collectImages(vault), vault, collapse, context, {}, done);
        });
    }
    // It has its own waiting loop because the result type differs from the one wait returns.
    // Progress pairs are appended only if the caller passes a list.
    QHCapacitiesImportResult importCapacities(const QString &folder, QHDailyConflictMode mode,
        bool withAttachments = true, QList<std::pair<int, int>> *progress = nullptr) const
    {
        // The scan finds the days that already have a daily note or a trashed one, and the import
        // applies the mode to these. Such notes must therefore be added before this call.
        const QHCapacitiesScan scan = QHCapacitiesImporter::scan(folder);
        QHImportContext context = makeContext(withAttachments);
        std::optional<QHCapacitiesImportResult> result;
        QHCapacitiesImporter::performImport(scan.entries, scan.imageCandidates, mode, scan.existingDailyNotes,
            scan.trashedDailyDays, false, context,
            [progress](int current, int total) {
                if (progress)
                    *progress << std::pair { current, total };
            },
            [&result](const QHCapacitiesImportResult &answer) { result = answer; });
        EXPECT_TRUE(QHEventWait::until([&] { return result.has_value(); }, 60000));
        return result.value_or(QHCapacitiesImportResult {});
    }

    // A daily note of the collection with its index row.
    void addDailyNote(const QString &relative, const QDate &day, const QString &body, bool trashed) const
    {
        QHFileFrontMatter frontMatter;
        // The file and the index row get the same id, title and daily date, so that both describe
        // one note. For 5 March 2024 the title is 20240305 and the daily date is midnight UTC.
        frontMatter.id = QUuid::createUuid();
        frontMatter.created = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
        frontMatter.title = day.toString(QStringLiteral("yyyyMMdd"));
        frontMatter.dailyDate = QDateTime(day, QTime(0, 0), QTimeZone::utc());
        collection.write(relative, frontMatter.serialize(body, QHCollectionMode::quillhive).toUtf8());
        auto context = collection.context();
        auto note = QHNote::create(*frontMatter.title);
        note->setId(frontMatter.id);
        note->setFileURL(collection.path(relative));
        note->setDailyDate(frontMatter.dailyDate);
        // Only the row knows about the trash; the file stays at the given path.
        note->setIsTrashed(trashed);
        context->insert(note);
        // Saving is needed because the imports read the index through contexts of their own.
        context->save();
    }

    // The note files of the collection's top folder, by name.
    QStringList noteNames() const
    {
        return QDir(root()).entryList({ QStringLiteral("*.md") }, QDir::Files, QDir::Name);
    }
    // A note file with its id and creation date masked.
    QString maskedNote(const QString &name) const
    {
        QString text = QString::fromUtf8(collection.bytes(name));
        // The pattern matches whole lines anywhere in the text, so a body line beginning with "id:
        // " is masked too. The key is kept: "id: 42" becomes "id: …", and a missing key still
        // shows up as a difference.
        static const QRegularExpression varying(
            QStringLiteral("^(id|created|qh-hash): .*$"), QRegularExpression::MultilineOption);
        text.replace(varying, QStringLiteral("\\1: …"));
        return text;
    }
    // The first note with exactly this title is returned, or null if there is none, so callers
    // check the pointer before use.
    static std::shared_ptr<QHNote> note(QHModelContext &context, const QString &title)
    {
        for (const std::shared_ptr<QHNote> &note : context.fetch<QHNote>())
            if (note->title() == title)
                return note;
        return nullptr;
    }
};

// The texts are sorted so that the order in which the index returns tags does not matter. The sort
// is case-sensitive, which puts "Projects" before "a".
inline QStringList tagTexts(const std::shared_ptr<QHNote> &note)
{
    QStringList texts;
    for (const std::shared_ptr<QHTag> &tag : note->tags())
        texts << tag->text();
    texts.sort();
    return texts;
}

// The path is only put together; whether the fixture exists is not checked here.
inline QString importFixture(const QString &relative)
{
    return QDir(QHTest::fixturePath(QStringLiteral("Import"))).filePath(relative);
}
