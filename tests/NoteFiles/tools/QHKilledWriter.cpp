// Saves, creates or task-id write-backs in a collection folder without end, until it is killed:
// the killed-writes test runs it as a child process and kills it at random moments. Exits with 3
// when it finds a note that is not whole.
//
// qh-killed-writer <folder> save|create|write-back

#include "QHCore/NoteFiles/QHTaskIDWriteBack.h"
#include "QHCore/NoteFormat/QHFileCreate.h"
#include "QHCore/NoteFormat/QHFileFrontMatter.h"
#include "QHCore/NoteFormat/QHFileWrite.h"
#include "QHPlatform/QHRegularFile.h"
#include "tests/NoteFiles/tools/QHKilledWriterNotes.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

// Goes round Save0, Save1 and Save2. Nothing here makes their first generation, so whole notes
// must be in place beforehand.
int saves(const QString &root)
{
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("Save%1").arg(i % 3);
        const QString path = root + u'/' + name + QStringLiteral(".md");
        const QByteArray read = QHRegularFile::readAll(path);
        const int generation = QHKilledWriterNotes::generation(name, read, QHKilledWriterNotes::saveFiller);
        if (generation < 0)
            return 3;
        // The next generation is taken from disk, not from a counter: if generation 6 does not get
        // stored, the next visit reads 5 and tries 6 again.
        QHFileWrite::atomicallyIfUnchanged(
            QHKilledWriterNotes::text(name, generation + 1, QHKilledWriterNotes::saveFiller), path,
            QHFileFrontMatter::computeRawDigest(read));
    }
}

int creates(const QString &root)
{
    for (int i = 0;; ++i) {
        const QString name = QStringLiteral("New%1").arg(i % 4);
        const QString path = root + QStringLiteral("/.daily/") + name + QStringLiteral(".md");
        // Names repeat every four rounds, so round 4 meets the New0 of round 0. Removing it frees
        // the name for a create that must not find a file.
        QFile::remove(path);
        QHFileCreate::exclusively(QHKilledWriterNotes::text(name, i, QHKilledWriterNotes::createFiller), path);
    }
}

// Reads and checks the whole set before writing it in one call, so a single damaged note stops the
// process before that batch starts.
int writeBacks(const QString &root)
{
    for (;;) {
        QList<QHTaskIDWriteBack::Write> batch;
        for (int n = 0; n < QHKilledWriterNotes::writeBackFiles; ++n) {
            const QString name = QStringLiteral("Back%1").arg(n);
            const QString path = root + QStringLiteral("/sub/") + name + QStringLiteral(".md");
            const QByteArray read = QHRegularFile::readAll(path);
            const int generation = QHKilledWriterNotes::generation(name, read, QHKilledWriterNotes::writeBackFiller);
            if (generation < 0)
                return 3;
            // The write-back compares decoded text, so its fingerprint is taken from the QString,
            // whereas saves() uses a digest of the raw bytes.
            batch.append({ QHKilledWriterNotes::text(name, generation + 1, QHKilledWriterNotes::writeBackFiller), path,
                QHTaskIDWriteBack::fingerprint(QString::fromUtf8(read)) });
        }
        QHTaskIDWriteBack::write(batch);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program's own name counts as the first argument. Wrong usage gives 2, which keeps it
    // apart from the 3 of a damaged note.
    if (arguments.size() != 3)
        return 2;
    const QString &root = arguments[1];
    const QString &mode = arguments[2];
    std::fputs("ready\n", stdout);
    // Output to a pipe is buffered, and the loops below may never return, so without the flush a
    // waiting parent might not see the line.
    std::fflush(stdout);
    if (mode == u"save")
        return saves(root);
    if (mode == u"create")
        return creates(root);
    if (mode == u"write-back")
        return writeBacks(root);
    return 2;
}
