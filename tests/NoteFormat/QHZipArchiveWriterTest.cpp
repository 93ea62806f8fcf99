/*
 * Writes real archives into a temporary folder and reads them back through libzip, so the writer
 * is judged by what is on disk. Entries are queued with addBytes, addFile or addFolder, and commit
 * then puts the finished archive at the target path. A failure arrives as a QHZipArchiveError
 * whose stage tells whether adding an entry, writing the archive or moving it into place went
 * wrong. The folder listing is compared as well, so a leftover temporary shows up as an extra
 * name.
 */
#include "QHCore/NoteFormat/QHZipArchiveWriter.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/stat.h>

#include <functional>
#include <map>

namespace {

using Compression = QHZipArchiveWriter::Compression;

struct ReadEntry {
    QByteArray bytes;
    zip_uint16_t method = 0;
    time_t modified = 0;
};

// Every entry of the archive as libzip reads it back; fails the calling test when it does not open.
std::map<QString, ReadEntry> readBack(const QString &path)
{
    std::map<QString, ReadEntry> entries;
    int code = 0;
    // ZIP_CHECKCONS adds libzip's stricter consistency checks, so an archive with mismatched
    // headers fails here instead of being read leniently.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    EXPECT_NE(archive, nullptr) << "libzip error " << code;
    if (!archive)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        // zip_fread writes straight into this buffer, so it must already have the uncompressed
        // size. An entry of size 0, such as a folder, reads nothing.
        ReadEntry entry { QByteArray(qsizetype(stat.size), '\0'), stat.comp_method, stat.mtime };
        if (zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            EXPECT_EQ(zip_fread(file, entry.bytes.data(), stat.size), zip_int64_t(stat.size)) << stat.name;
            zip_fclose(file);
        }
        // The name in stat belongs to the open archive, so it is copied into a QString before
        // zip_close.
        entries.emplace(QString::fromUtf8(stat.name), std::move(entry));
    }
    zip_close(archive);
    return entries;
}

class ZipArchiveWriter : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Hidden files are included so that a temporary with a leading dot is caught too. QDir sorts
    // by name by default, which lets tests compare with a fixed list.
    QStringList listing() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ZipArchiveWriter, EachEntryIsStoredOrDeflatedAsAskedWithItsTime)
{
    // Twenty bytes 200 times over make 4000 very repetitive bytes, which deflate shrinks well.
    const QByteArray text = QByteArray("a line that repeats\n").repeated(200);
    QHTest::writeFile(path(QStringLiteral("picture.png")), text);
    // Zip's basic time field counts in steps of two seconds, so an even second comes back exactly;
    // 11 would be stored as 10.
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 10));
    const QString archive = path(QStringLiteral("out.zip"));
    {
        QHZipArchiveWriter writer(archive);
        writer.addBytes(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"), Compression::store);
        // The writer keeps the bytes: none of the caller's need outlive the call.
        writer.addBytes(QStringLiteral("notes/a.md"), QByteArray(text), Compression::deflate, when);
        writer.addFile(QStringLiteral("stored.png"), path(QStringLiteral("picture.png")), Compression::store);
        writer.addFile(QStringLiteral("deflated.png"), path(QStringLiteral("picture.png")), Compression::deflate);
        writer.addFolder(QStringLiteral("empty/"));
        // Adding the same folder again is accepted without an error and makes no second entry. The
        // count below is therefore five: mimetype, notes/a.md, two pictures and empty/.
        writer.addFolder(QStringLiteral("empty/"));
        writer.commit();
    }
    const std::map<QString, ReadEntry> entries = readBack(archive);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.at(QStringLiteral("mimetype")).method, ZIP_CM_STORE);
    EXPECT_EQ(entries.at(QStringLiteral("mimetype")).bytes, "application/epub+zip");
    EXPECT_EQ(entries.at(QStringLiteral("notes/a.md")).method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries.at(QStringLiteral("notes/a.md")).bytes, text);
    EXPECT_EQ(entries.at(QStringLiteral("notes/a.md")).modified, when.toSecsSinceEpoch());
    EXPECT_EQ(entries.at(QStringLiteral("stored.png")).method, ZIP_CM_STORE);
    EXPECT_EQ(entries.at(QStringLiteral("deflated.png")).method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries.at(QStringLiteral("deflated.png")).bytes, text);
    EXPECT_TRUE(entries.count(QStringLiteral("empty/")));
    EXPECT_EQ(listing(), QStringList({ "out.zip", "picture.png" })) << "no temporary stays behind";
}

TEST_F(ZipArchiveWriter, ALaterEntryOfANameReplacesAnEarlierOnlyWhenAskedTo)
{
    const QString archive = path(QStringLiteral("out.zip"));
    QHZipArchiveWriter writer(archive);
    writer.addBytes(QStringLiteral("a.md"), "first", Compression::deflate);
    writer.addBytes(QStringLiteral("a.md"), "second", Compression::deflate, {}, QHZipArchiveWriter::Existing::replace);
    try {
        writer.addBytes(QStringLiteral("a.md"), "third", Compression::deflate);
        ADD_FAILURE() << "a second entry of one name";
    } catch (const QHZipArchiveError &error) {
        EXPECT_EQ(error.stage(), QHZipArchiveError::Stage::entry);
        EXPECT_EQ(error.entry(), QStringLiteral("a.md"));
        EXPECT_EQ(error.domain(), QStringLiteral("libzip"));
        EXPECT_EQ(error.code(), ZIP_ER_EXISTS);
    }
    // The refused "third" does not spoil the writer: commit still succeeds and the archive holds
    // "second".
    writer.commit();
    const std::map<QString, ReadEntry> entries = readBack(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at(QStringLiteral("a.md")).bytes, "second");
}

// The stage tells when a failure surfaced. In each case the old archive must keep its bytes, since
// it may only be replaced by a complete new one.
TEST_F(ZipArchiveWriter, AFailureAtAnyStepLeavesTheOldFileAndNoTemporary)
{
    struct Case {
        const char *name;
        QHZipArchiveError::Stage stage;
        std::function<void(QHZipArchiveWriter &)> fill;
    };
    const QString source = path(QStringLiteral("source.bin"));
    const std::vector<Case> cases {
        { "an entry that cannot be added", QHZipArchiveError::Stage::entry,
            [](QHZipArchiveWriter &writer) {
                writer.addBytes(QStringLiteral("x"), "x", Compression::store);
                writer.addBytes(QStringLiteral("x"), "x", Compression::store);
            } },
        { "a streamed file gone before the archive is written", QHZipArchiveError::Stage::write,
            [&](QHZipArchiveWriter &writer) {
                writer.addBytes(QStringLiteral("first"), "x", Compression::store);
                writer.addFile(QStringLiteral("gone"), source, Compression::store);
                // addFile does not need the contents until commit, so removing the file in between
                // fails at the write stage and not when the entry is added.
                QFile::remove(source);
                writer.commit();
            } },
        { "given up before committing", QHZipArchiveError::Stage::write,
            [](QHZipArchiveWriter &writer) {
                writer.addBytes(QStringLiteral("x"), "x", Compression::store);
                // A discarded writer cannot be committed: the call throws instead of quietly doing
                // nothing.
                writer.discard();
                writer.commit();
            } },
    };
    const QString archive = path(QStringLiteral("book.zip"));
    QHTest::writeFile(archive, "old book");
    for (const Case &c : cases) {
        // Written anew for each case, because the streamed file case deletes it.
        QHTest::writeFile(source, "source");
        try {
            // Declared inside the try block so that unwinding destroys the writer before the
            // checks below look at the folder.
            QHZipArchiveWriter writer(archive);
            c.fill(writer);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const QHZipArchiveError &error) {
            EXPECT_EQ(error.stage(), c.stage) << c.name << ": " << error.errorDescription().toStdString();
        }
        EXPECT_EQ(QHTest::readFile(archive), "old book") << c.name;
        QStringList expected { "book.zip" };
        if (QFile::exists(source))
            expected.append(QStringLiteral("source.bin"));
        EXPECT_EQ(listing(), expected) << c.name;
    }

    // Nothing can be put in a folder's place: the archive written stays out of it too.
    QFile::remove(source);
    QDir(m_dir.path()).mkpath(QStringLiteral("folder/inside"));
    // This writer is still alive when the folder is listed, so commit itself has to clear its
    // temporary on failure and cannot leave that to the destructor.
    QHZipArchiveWriter writer(path(QStringLiteral("folder")));
    writer.addBytes(QStringLiteral("x"), "x", Compression::store);
    try {
        writer.commit();
        ADD_FAILURE() << "an archive in a folder's place";
    } catch (const QHZipArchiveError &error) {
        EXPECT_EQ(error.stage(), QHZipArchiveError::Stage::place);
        EXPECT_EQ(error.domain(), QStringLiteral("POSIX"));
        EXPECT_EQ(error.code(), EISDIR);
    }
    EXPECT_EQ(listing(), QStringList({ "book.zip", "folder" }));
}

TEST_F(ZipArchiveWriter, AnArchiveOfNoEntriesIsItsEndRecordInTheOldFilesPlace)
{
    const QString archive = path(QStringLiteral("none.zip"));
    QHTest::writeFile(archive, "old");
    // 0640 differs from both the usual 0644 of a new file and the 0600 of a typical temporary, so
    // bits that were not carried over would show.
    ASSERT_EQ(::chmod(QFile::encodeName(archive).constData(), 0640), 0);
    QHZipArchiveWriter(archive).commit();
    // The explicit length 4 and the 18 zero bytes make 22, the size of an end record without a
    // comment.
    EXPECT_EQ(QHTest::readFile(archive), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    EXPECT_TRUE(readBack(archive).empty());
    // Qt reports the current user apart from the owner; here they are the same, so the owner's
    // read and write bits appear twice.
    EXPECT_EQ(QFile::permissions(archive),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
            | QFileDevice::ReadGroup)
        << "a replaced file keeps its permission bits";
    EXPECT_EQ(listing(), QStringList({ "none.zip" }));
}

TEST_F(ZipArchiveWriter, AFolderThatIsNotThereFailsAtWritingAndLeavesNothing)
{
    // Neither the constructor nor addBytes objects to the missing folder. Both stand outside the
    // try block, so a throw from them would fail the test.
    QHZipArchiveWriter writer(path(QStringLiteral("missing/out.zip")));
    writer.addBytes(QStringLiteral("x"), "x", Compression::store);
    try {
        writer.commit();
        ADD_FAILURE() << "an archive in a folder that is not there";
    } catch (const QHZipArchiveError &error) {
        EXPECT_EQ(error.stage(), QHZipArchiveError::Stage::write);
        EXPECT_EQ(error.domain(), QStringLiteral("libzip"));
    }
    EXPECT_TRUE(listing().isEmpty());
}
