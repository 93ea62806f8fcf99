/*
 * Checks how a note file is read, written and summed up, mostly against real files in temporary
 * folders. Tests put bytes on disk, parse them into a QHDocumentFile or write a record over them,
 * and then compare the raw bytes or the parsed front matter. The file and the record hold
 * different ids, dates and titles, so a result shows which side a value came from. The snippet
 * tests need no disk: they compare the reference made from a record with a plain reading of the
 * whole text. The last tests cover error sentences and elapsed time.
 */
#include "QHCore/NoteFormat/QHDocumentFile.h"
#include "QHCore/NoteFormat/QHDocumentReference.h"
#include "QHCore/NoteFormat/QHFrontMatterError.h"
#include "QHCore/NoteFormat/QHStorageModeLog.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHCore/NoteFormat/QHFileDates.h"
#include "QHPlatform/QHUuidText.h"
#include "QHPlatform/QHInternetDateTime.h"
#include "QHPlatform/QHUnicode.h"
#include "tests/support/QHTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace {

// The id in the block of kStored; kRecordID is the one record() carries. They differ so that a
// write shows whose identity won.
const QUuid kStoredID(QStringLiteral("{1b4e28ba-2fa1-11d2-883f-0016d3cca427}"));
const QUuid kRecordID(QStringLiteral("{7d444840-9dc0-11d1-b245-5ffdce74fad2}"));

// An unreadable file gives empty bytes, the same as an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, so tests can name nested paths directly.
void put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Returns the error that parse throws for a file expected to be unreadable. If the read succeeds,
// the test is marked as failed and an unrelated error is returned, so the caller can still run on
// to its own checks.
QHSyncError readError(const QString &path)
{
    try {
        QHDocumentFile::parse(path);
    } catch (const QHSyncError &error) {
        return error;
    }
    ADD_FAILURE() << "read " << qPrintable(path);
    return QHSyncError::containerNotFound();
}

// The first hundred user-perceived characters of the text, read over all of it.
QString firstHundred(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // toNextBoundary gives -1 once the text is used up, so a text of fewer than a hundred
    // characters comes back whole.
    for (int i = 0; i < 100 && finder.toNextBoundary() >= 0; ++i)
        end = finder.position();
    return text.left(end);
}

// A note as the application holds it, with no file behind it. Its id, title and 2020 date all
// differ from those of kStored.
QHDocumentFile record(const QString &text = QStringLiteral("Body\n"))
{
    QHDocumentFile file;
    file.id = kRecordID;
    file.title = QStringLiteral("From the record");
    file.text = text;
    file.createdDate = QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2), Qt::UTC);
    return file;
}

// The block mixes known keys with a qh- key and a value that runs over two lines, so write tests
// can see whether such lines survive. Its title differs from the file names used for reading.
const QByteArray kStored = "---\n"
                           "id: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427\n"
                           "created: 2019-01-01T00:00:00Z\n"
                           "title: Stored\n"
                           "qh-cursor: 0\n"
                           "qh-hash: 0000000000000000\n"
                           "qh-colour: teal\n"
                           "summary: one\n"
                           "  two\n"
                           "---\n"
                           "Old body\n";

} // namespace

TEST(DocumentFile, ReadTakesTheTitleFromTheFileName)
{
    QTemporaryDir folder;
    const QString named = folder.filePath(QStringLiteral("Groceries.md"));
    put(named, kStored);
    const QHDocumentFile file = QHDocumentFile::parse(named);
    EXPECT_EQ(file.id, kStoredID);
    // The block says "Stored", yet the name of the file wins.
    EXPECT_EQ(file.title, QStringLiteral("Groceries"));
    EXPECT_EQ(file.text, QStringLiteral("Old body\n"));
    EXPECT_EQ(file.fileURL, named);
    EXPECT_EQ(file.fileSize, kStored.size());
    EXPECT_EQ(file.createdDate, QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(file.modifiedDate, qhContentModificationDate(named));
    // The value goes on in an indented line, but the property holds only its first line.
    EXPECT_EQ(file.userProperties.value(QStringLiteral("summary")), QStringLiteral("one"));

    // A byte-order mark that another editor put first is no part of the note.
    const QString marked = folder.filePath(QStringLiteral("Marked.md"));
    put(marked, "\xEF\xBB\xBF" + kStored);
    EXPECT_EQ(QHDocumentFile::parse(marked).id, kStoredID);

    // A file name that is itself an id is not shown as a title, and the title in the block does
    // not step in for it either.
    const QString uuidNamed = folder.filePath(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427.md"));
    put(uuidNamed, kStored);
    EXPECT_EQ(QHDocumentFile::parse(uuidNamed).title, QStringLiteral("Untitled"));
}

TEST(DocumentFile, ReadFailuresNameTheFileAndPlainTextIsANote)
{
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("Missing.md"));
    QHSyncError error = readError(missing);
    EXPECT_EQ(error.errorCase(), QHSyncError::Case::readFailed);
    // The sentence gives the name of the file without its folder, followed by the system's text
    // for the error.
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Failed to read Missing.md: No such file or directory"));

    // Text without any block is a note under the id of its place, read as it stands.
    const QString plain = folder.filePath(QStringLiteral("Plain.md"));
    put(plain, "# Just Markdown\n");
    // The id is derived from the collection folder and the path, and parse takes it for a note
    // that has none of its own.
    const QUuid placeID = QHFileFrontMatter::pathID(folder.path(), plain);
    const QHDocumentFile read = QHDocumentFile::parse(plain, placeID);
    EXPECT_EQ(read.id, placeID);
    EXPECT_EQ(read.text, QStringLiteral("# Just Markdown\n"));
    // Reading must not write: the id given by the place is not added to the file.
    EXPECT_EQ(contents(plain), "# Just Markdown\n");

    // Bytes that are not UTF-8 are refused as such, never read as an empty or damaged note.
    const QString latin1 = folder.filePath(QStringLiteral("Latin1.md"));
    // The block is sound and only the body has a bad byte: E9 opens a longer UTF-8 sequence, but a
    // line feed follows it.
    put(latin1, "---\nid: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427\ncreated: 2019-01-01T00:00:00Z\n---\nCaf\xe9\n");
    error = readError(latin1);
    EXPECT_EQ(error.errorCase(), QHSyncError::Case::readFailed);
    EXPECT_EQ(error.errorDescription(), QStringLiteral("Failed to read Latin1.md: not UTF-8 text"));
}

// On a write over an existing file, the id and created date come from the file, while the title,
// body and hash follow the record.
TEST(DocumentFile, WriteKeepsWhatTheFileOwns)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Stored.md"));
    put(path, kStored);

    QHDocumentFile file = record();
    file.userProperties
        = { { QStringLiteral("summary"), QStringLiteral("one") }, { QStringLiteral("topic"), QStringLiteral("x") } };
    file.write(path);
    const QHFileFrontMatter fm = QHFileFrontMatter::parseDocument(QString::fromUtf8(contents(path))).frontMatter;
    EXPECT_EQ(fm.id, kStoredID);
    EXPECT_EQ(fm.created, QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(fm.title, QStringLiteral("From the record"));
    EXPECT_EQ(fm.contentHash, QHFileFrontMatter::computeContentHash(QStringLiteral("Body\n")));
    const QString text = QString::fromUtf8(contents(path));
    EXPECT_TRUE(text.contains(QStringLiteral("\nqh-colour: teal\nsummary: one\n  two\ntopic: x\n---\nBody\n")));

    // A new file, in a folder that does not exist yet, takes the record's identity.
    const QString fresh = folder.filePath(QStringLiteral("a/b/New.md"));
    record().write(fresh);
    const QHDocumentFile back = QHDocumentFile::parse(fresh);
    EXPECT_EQ(back.id, kRecordID);
    EXPECT_EQ(back.createdDate, record().createdDate);
    QHDocumentFile undated = record();
    undated.createdDate.reset();
    // A record without a date gets the time of the write. The second taken off leaves room for a
    // created line that drops fractions.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    undated.write(folder.filePath(QStringLiteral("Undated.md")));
    EXPECT_GE(*QHDocumentFile::parse(folder.filePath(QStringLiteral("Undated.md"))).createdDate, before);
}

TEST(DocumentFile, SavingANoteWithAnotherApplicationsBlockAddsOnlyOurIdAndCreatedLines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Release.md"));
    // Lines that Markdown readers read by their leading spaces, and a block of another
    // application's keys, comment and quoted title included.
    const QByteArray original = "---\n"
                                "title: \"1.4.7\"\n"
                                "aliases:\n"
                                "  - Release\n"
                                "# checked\n"
                                "publish: false\n"
                                "---\n"
                                "\n"
                                "Intro\n"
                                "\n"
                                " > [!note] quoted by one space\n"
                                "\n"
                                "- x\n"
                                "\n"
                                " y\n"
                                "\n"
                                "~~~\n"
                                "  - kept\n"
                                "~~~\n";
    put(path, original);
    const QUuid placeID = QHFileFrontMatter::pathID(folder.path(), path);
    QHDocumentFile file = QHDocumentFile::parse(path, placeID);
    EXPECT_EQ(file.id, placeID);
    EXPECT_EQ(file.title, QStringLiteral("Release"));
    // The list comes back as one bracketed string. The title and the comment line are not among
    // the properties.
    EXPECT_EQ(file.userProperties, (QMap<QString, QString> { { "aliases", "[Release]" }, { "publish", "false" } }));
    // The block has no created line, yet parse supplies a date, and the expected bytes below rely
    // on it.
    ASSERT_TRUE(file.createdDate);

    file.text.replace(QStringLiteral("Intro"), QStringLiteral("Intro, edited"));
    file.write(path);
    // The expected file is the original with two lines put in after the opening dashes and one
    // word group edited. Comparing whole files shows that quotes, comment, leading spaces and
    // blank lines are untouched.
    QByteArray expected = original;
    expected.replace("---\ntitle:",
        "---\nid: " + QHUuidText::canonical(placeID).toUtf8()
            + "\ncreated: " + QHInternetDateTime::format(*file.createdDate).toUtf8() + "\ntitle:");
    expected.replace("Intro\n", "Intro, edited\n");
    EXPECT_EQ(contents(path), expected);
    // This time no place id is passed, so the id must come from the line just written.
    EXPECT_EQ(QHDocumentFile::parse(path).id, placeID);
}

// Only the id line is unreadable, so only the id is taken from the record. The 2019 date and the
// other keys are still recovered from the block.
TEST(DocumentFile, WriteOverADamagedBlockSalvagesIt)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Damaged.md"));
    QByteArray damaged = kStored;
    damaged.replace("id: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427\n", "id: not-a-uuid\n");
    put(path, damaged);

    QHDocumentFile file = record();
    file.userProperties = { { QStringLiteral("summary"), QStringLiteral("one") } };
    file.write(path);
    const QString text = QString::fromUtf8(contents(path));
    const QHFileFrontMatter fm = QHFileFrontMatter::parseDocument(text).frontMatter;
    EXPECT_EQ(fm.id, kRecordID);
    EXPECT_EQ(fm.created, QDateTime(QDate(2019, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(text.contains(QStringLiteral("\nqh-colour: teal\nsummary: one\n  two\n---\nBody\n")))
        << qPrintable(text);
}

// Each write fails for a different reason, and the target must be the same afterwards as before.
TEST(DocumentFile, WriteFailuresLeaveTheFileAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Stored.md"));
    put(path, kStored);

    QHDocumentFile unsafe = record();
    // The key holds a colon and a space, which is what parts a key from its value in the block, so
    // the line could not be read back as written.
    unsafe.userProperties = { { QStringLiteral("a: b"), QStringLiteral("x") } };
    EXPECT_THROW(unsafe.write(path), QHFrontMatterError);

    // Half of a surrogate pair has no UTF-8 form, so the text cannot be encoded.
    QHDocumentFile unencodable = record(QStringLiteral("Body ") + QChar(0xD800));
    try {
        unencodable.write(path);
        ADD_FAILURE() << "wrote a lone surrogate";
    } catch (const QHSyncError &error) {
        EXPECT_EQ(error.errorCase(), QHSyncError::Case::writeFailed);
        // The cause is reached through a base pointer; the cast gives a null pointer for another
        // type, and the ASSERT stops before it is used.
        const auto *system = dynamic_cast<const QHSystemError *>(error.underlying());
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->domain(), QStringLiteral("QHDocumentFile"));
        EXPECT_EQ(system->code(), -1);
    }
    // Covers both refusals above: neither may touch the stored bytes.
    EXPECT_EQ(contents(path), kStored);

    const QString directory = folder.filePath(QStringLiteral("Folder.md"));
    ASSERT_TRUE(QDir().mkdir(directory));
    try {
        record().write(directory);
        ADD_FAILURE() << "wrote over a folder";
    } catch (const QHSyncError &error) {
        EXPECT_EQ(error.errorCase(), QHSyncError::Case::writeFailed);
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Failed to write Folder.md: ")));
    }
    EXPECT_TRUE(QFileInfo(directory).isDir());

    // A plain file stands where the parent folder would have to be made. This failure is expected
    // as a QHSystemError, unlike the QHSyncError for the folder above.
    put(folder.filePath(QStringLiteral("blocker")), "a file where a folder should be");
    EXPECT_THROW(record().write(folder.filePath(QStringLiteral("blocker/Note.md"))), QHSystemError);
}

TEST(DocumentFile, PreservedModificationDate)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Dated.md"));
    put(path, kStored);
    const QDateTime old(QDate(2021, 6, 1), QTime(8, 0, 0, 250), Qt::UTC);
    // QDateTime stops at milliseconds, here 250. The extra 123456 nanoseconds show whether the
    // date passes through the write unrounded.
    const QHFileTime precise { old.toSecsSinceEpoch(), 250123456 };
    qhSetContentModificationTime(path, precise);

    // The last argument asks for the old modification date to be kept; with false, the write below
    // gets a current one.
    record().write(path, QHCollectionMode::quillhive, true);
    EXPECT_EQ(qhContentModificationTime(path), precise) << "kept to the nanosecond";
    record(QStringLiteral("Changed\n")).write(path, QHCollectionMode::quillhive, false);
    EXPECT_GT(*qhContentModificationDate(path), old.addYears(1));

    const QString fresh = folder.filePath(QStringLiteral("Fresh.md"));
    // A new file has no earlier date to keep, so the same request leaves it with the time of the
    // write.
    record().write(fresh, QHCollectionMode::quillhive, true);
    EXPECT_GT(*qhContentModificationDate(fresh), old.addYears(1));
}

// The first write may change how a fixture is laid out. From then on, reading and writing again
// must give the same bytes.
TEST(DocumentFile, EveryFixtureIsAFixedPointOnDisk)
{
    QTemporaryDir folder;
    for (const char *name :
        { "full-note.md", "crlf.md", "indented-first-line.md", "unknown-qh-key.md", "fractional-seconds.md" }) {
        const QString path = folder.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(QHTest::fixturePath(QStringLiteral("NoteFiles/") + QLatin1String(name)), path));
        // QFile::copy takes over the permissions of the source, so a read-only fixture would give
        // a read-only copy.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QHDocumentFile::parse(path).write(path);
        const QByteArray once = contents(path);
        QHDocumentFile::parse(path).write(path);
        EXPECT_EQ(contents(path), once) << name;
    }
}

// Extended attributes belong to the file itself, not to its name or content, so putting a new file
// in its place loses them unless they are copied.
TEST(DocumentFile, ARewriteKeepsTheDesktopComment)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Commented.md"));
    put(path, kStored);
    const QByteArray comment = "Shared with the team";
    if (setxattr(QFile::encodeName(path).constData(), "user.xdg.comment", comment.constData(), comment.size(), 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    record().write(path);
    char buffer[64] = {};
    const ssize_t size = getxattr(QFile::encodeName(path).constData(), "user.xdg.comment", buffer, sizeof buffer);
    // A failed getxattr returns -1. Raised to 0 it gives an empty value, which fails the
    // comparison plainly.
    EXPECT_EQ(QByteArray(buffer, std::max<ssize_t>(size, 0)), comment);
}

TEST(DocumentReference, SnippetIsOneTrimmedLine)
{
    QHDocumentFile file = record(QStringLiteral("\n\nHello\nworld"));
    file.fileSize = 12;
    const QHDocumentReference reference = QHDocumentReference::from(file);
    // The leading line feeds are trimmed away and the one between the words becomes a space.
    EXPECT_EQ(reference.snippet, QStringLiteral("Hello world"));
    EXPECT_EQ(reference.id, kRecordID);
    EXPECT_EQ(reference.fileSize, 12);
    EXPECT_TRUE(reference.contentDigest.isEmpty());
    EXPECT_EQ(QHDocumentReference::from(record(QString(250, u'x'))).snippet.size(), 100);
    // User-perceived characters: a family emoji counts once.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // One family is three emoji of two UTF-16 units and two joiners, 8 units in all, so the
    // expected snippet is 800 units long.
    EXPECT_EQ(QHDocumentReference::from(record(family.repeated(150))).snippet, family.repeated(100));

    // However long the text and its characters, the snippet is its first hundred characters as
    // read over the whole text.
    const QString accented = QStringLiteral("e") + QString(20, QChar(0x0301));
    const QString flag = QStringLiteral("🇫🇷");
    // The texts strain different places: characters of 21 units, flags that pair up only when
    // counted from the start of their run, a long character in the hundredth place, a flag cut in
    // half, and a mark far behind the cut.
    for (const QString &text : { accented.repeated(150), QStringLiteral("a") + flag.repeated(300),
             QString(99, u'x') + accented.repeated(40) + QString(5000, u'y'), flag.repeated(101) + QStringLiteral("🇫"),
             QString(810, u'z') + QChar(0x0301) + QString(3, u'z') })
        EXPECT_EQ(QHDocumentReference::from(record(text)).snippet, firstHundred(text)) << text.size();
    // The hundredth character ending around the first stretch read.
    for (int marks = 110; marks <= 120; ++marks) {
        const QString text = QString(99, u'x') + u'e' + QString(marks, QChar(0x0301)) + QStringLiteral("tail");
        EXPECT_EQ(QHDocumentReference::from(record(text)).snippet, firstHundred(text)) << marks;
    }
}

// Each character up to past the start of the combining marks, around the hundredth place, with
// what may join it after it: a mark, a joiner, a line feed or a plain letter.
TEST(DocumentReference, SnippetCountsEveryCharacterAsTheWholeTextReadsIt)
{
    for (char16_t unit = 0; unit <= 0x0310; ++unit) {
        for (const QChar next : { QChar(0x0301), QChar(0x200D), QChar(u'\n'), QChar(u'y') }) {
            // Puts the tested character in place 99, 100 or 101: just before the cut, at it and
            // just after it.
            for (const int before : { 98, 99, 100 }) {
                const QString text = QString(before, u'x') + QChar(unit) + next + QString(20, u'z');
                // The cut comes before the trimming. With 99 letters, a space and then y, the
                // first hundred characters end in the space, and the snippet is 99 long.
                const QString expected = QHUnicode::trimmedWhitespace(firstHundred(text).replace(u'\n', u' '));
                EXPECT_EQ(QHDocumentReference::from(record(text)).snippet, expected)
                    << "U+" << std::hex << int(unit) << " before U+" << int(next.unicode()) << " after " << std::dec
                    << before;
            }
        }
    }
}

TEST(SyncError, SentencesOfTheCasesWithoutAFile)
{
    EXPECT_FALSE(QHSyncError::iCloudUnavailable().errorDescription().isEmpty());
    // The system's own text for the error number becomes the end of the sentence.
    EXPECT_EQ(QHSyncError::fileCoordinationFailed(QHSystemError::fromErrno(EACCES)).errorDescription(),
        QStringLiteral("File coordination failed: Permission denied"));
    EXPECT_EQ(QHSyncError::readFailed(QStringLiteral("/x/Groceries.md"), QHSystemError::fromErrno(ENOENT))
                  .recoverySuggestion(),
        QStringLiteral("Check that the collection folder is available and you have enough storage."));
    EXPECT_EQ(QHSyncError::invalidFrontMatter(QStringLiteral("unknown")).recoverySuggestion(),
        QStringLiteral("This file may be corrupted. Try deleting it and recreating the note."));
}

TEST(StorageModeLog, ElapsedMillisecondsAreTruncated)
{
    EXPECT_FALSE(QHStorageModeLog::iCloudAccountPresent());
    // The start lies 1999 ms in the past, so the result is at least that. The upper bound allows
    // just under a second for a slow run.
    const qint64 elapsed = QHStorageModeLog::elapsedMS(QDateTime::currentDateTimeUtc().addMSecs(-1999));
    EXPECT_GE(elapsed, 1999);
    EXPECT_LT(elapsed, 2999);
    // A start in the future gives a negative number, not zero: ten seconds ahead is about -10000,
    // and the bound leaves a second of room.
    EXPECT_LE(QHStorageModeLog::elapsedMS(QDateTime::currentDateTimeUtc().addSecs(10)), -9000);
}
