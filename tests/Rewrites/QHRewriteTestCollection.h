/*
 * Builds a collection on disk and an index to match, for tests that change properties across many
 * files. The constructor writes generated notes, adds a property to most of them, lays the special
 * files on top and indexes the result last, so the rows describe the finished files. A test takes
 * a snapshot before and after a run and compares the two, and the rename helper makes the change
 * that it hands to the rewriter.
 */
#pragma once
// The collection the rewrite tests change: 1,000 generated notes (30 % written by another
// application) and the fixture's special notes (CR LF lines, no front matter, a file named by its
// id, trash files the index knows and does not know, one note the index never saw, one read-only),
// each indexed with its properties, and a schema; a snapshot of every file's bytes and time.

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/Index/QHModelContext.h"
#include "QHCore/Index/QHNote.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/Rewrites/QHPropertyFileRewrite.h"
#include "bench/corpus/QHCorpusGenerator.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHCollectionTestFiles.h"
#include "tests/support/QHTestSupport.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

// The folder, the collection record, the index context and the path and byte helpers come from the
// base class.
struct QHRewriteTestCollection : QHTestCollection {
    // Equality covers the time as well, so a file that gets its bytes back but not its
    // modification time counts as changed.
    struct FileState {
        QByteArray bytes;
        qint64 mtimeNs = 0;
        friend bool operator==(const FileState &, const FileState &) = default;
    };
    using Snapshot = QMap<QString, FileState>;

    explicit QHRewriteTestCollection(int generated = 1000)
    {
        QHCorpus::Options options;
        options.noteCount = generated;
        options.foreignPercent = 30;
        // A fixed seed gives every run the same notes, so counts in the tests can rely on them.
        options.seed = 111;
        QString error;
        EXPECT_TRUE(QHCorpus::writeCollection(folder.path(), options, &error)) << error.toStdString();
        // Most notes hold the property the tests rename.
        for (const QString &file : notes()) {
            QFile note(file);
            note.open(QIODevice::ReadOnly);
            QByteArray text = note.readAll();
            note.close();
            // The leading line feed ties the match to the start of a line. Notes without such a
            // line are left alone, as are those that already have a status, which would otherwise
            // hold the key twice.
            const qsizetype created = text.indexOf("\ncreated: ");
            if (created < 0 || text.contains("\nstatus: "))
                continue;
            // The match begins at the line feed before "created", so the search for the end of
            // that line has to start one character later. Otherwise the new line would land above
            // "created" instead of below it.
            text.insert(text.indexOf('\n', created + 1) + 1, "status: draft\n");
            note.open(QIODevice::WriteOnly | QIODevice::Truncate);
            note.write(text);
        }
        // Copied after the loop above, so the special notes keep the exact bytes of the fixture
        // and get no inserted line.
        QHCollectionTest::copyTree(QHTest::fixturePath(QStringLiteral("Rewrites/specials")), folder.path());
        // QFile::copy does not create folders, so this one has to exist first.
        QDir().mkpath(path(QStringLiteral(".properties")));
        QFile::copy(QHTest::fixturePath(QStringLiteral("Rewrites/schema.json")), path(QStringLiteral(".properties/schema.json")));
        ::chmod(QFile::encodeName(path(QStringLiteral("Read Only.md"))).constData(), 0444);
        index();
    }

    // Returns full paths. The Hidden flag is needed to enter folders such as .trash, and sorting
    // makes the order independent of the file system.
    QStringList notes() const
    {
        QStringList found;
        QDirIterator it(folder.path(), { QStringLiteral("*.md") }, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        found.sort();
        return found;
    }

    void index()
    {
        auto context = this->context();
        for (const QString &file : notes()) {
            const QString name = QFileInfo(file).fileName();
            // These two stay on disk without a row, which lets a test tell files reached through
            // the index from files found by scanning.
            if (name == QStringLiteral("Unindexed.md") || name == QStringLiteral("Unindexed Trash.md"))
                continue;
            QFile in(file);
            in.open(QIODevice::ReadOnly);
            const QString text = QString::fromUtf8(in.readAll());
            const QHFileFrontMatter::NoteText document
                = QHFileFrontMatter::readNote(text, QHFileFrontMatter::pathID(folder.path(), file));
            const QUuid id = document.frontMatter.id;
            auto note = QHNote::create(QFileInfo(file).completeBaseName());
            note->setId(id);
            note->setFileURL(file);
            note->setUserProperties(document.frontMatter.userProperties);
            // Trash is judged by the path alone.
            note->setIsTrashed(file.contains(QStringLiteral("/.trash/")));
            context->insert(note);
        }
        context->save();
    }

    // Keys are full paths. A time that cannot be read becomes a default one, and the schema's time
    // is fixed at 0, so only its bytes are compared.
    Snapshot snapshot() const
    {
        Snapshot files;
        for (const QString &file : notes())
            files.insert(file, { bytes(QDir(folder.path()).relativeFilePath(file)),
                                   qhContentModificationTime(file).value_or(QHFileTime {}).sinceEpoch() });
        files.insert(path(QStringLiteral(".properties/schema.json")),
            { bytes(QStringLiteral(".properties/schema.json")), 0 });
        return files;
    }

    QHRewriteFiles::Collection rewriteCollection() const { return { folder.path(), record.id }; }

    // A rename of one key into another, the moved value winning.
    static QHPropertyFileRewrite::Change rename(const QString &from, const QString &to)
    {
        // The keys are captured by value because the function is called after this one has
        // returned. A note without the old key comes back unchanged; { status: a, stage: old }
        // becomes { stage: a }, since insert replaces the value already there.
        return { QStringLiteral("rename %1 → %2").arg(from, to), { from, to },
            [from, to](const QMap<QString, QString> &properties) {
                if (!properties.contains(from) || from == to)
                    return properties;
                QMap<QString, QString> changed = properties;
                changed.insert(to, changed.take(from));
                return changed;
            } };
    }
};

// Which files differ between two snapshots, for a message.
inline QStringList differing(const QHRewriteTestCollection::Snapshot &a, const QHRewriteTestCollection::Snapshot &b)
{
    // Walks the first snapshot only: a file missing from b is compared with an empty state, but
    // one that exists only in b is not listed. "(time)" marks a file whose bytes agree and whose
    // time does not.
    QStringList names;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != it.value())
            names.append(QFileInfo(it.key()).fileName() + (b.value(it.key()).bytes == it.value().bytes ? QStringLiteral(" (time)") : QString()));
    return names;
}
