/*
 * Checks the wording used when notes can't be written. An error or a download state is first
 * turned into a reason, and a QHNoteWriteReport collects successes and failures by note and builds
 * one message from them. The tests follow that path: single reasons, download sentences, whole
 * messages, then the forms that record a note once.
 */
#include "QHCore/NoteFiles/QHNoteFileService.h"
#include "QHCore/NoteFormat/QHNoteWriteReport.h"
#include "QHCore/NoteFormat/QHSyncError.h"
#include "QHPlatform/QHError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

using Wait = QHFileAvailability::DownloadWait;

namespace {

// An error with nothing but free text, so the reason has to come from its description.
class Described : public QHError {
public:
    explicit Described(QString text)
        : m_text(std::move(text))
    {
    }
    QString errorDescription() const override { return m_text; }

private:
    QString m_text;
};

} // namespace

TEST(QHNoteWriteReport, ReasonsForErrors)
{
    const QString permission
        = QStringLiteral("the file is locked or not writable. Check its permissions in your file manager.");
    struct Case {
        const char *name;
        std::function<QString()> reason;
        QString expected;
    };
    // Returns a lambda that holds a copy of the error with its own type, so the table can mix
    // error classes and each call still picks the reason overload for that class.
    const auto reasonOf = [](const auto &error) { return [error] { return QHNoteWriteReport::reason(error); }; };
    // The Qt file error carries code 5, so a full disk can be recognised just by its text, which
    // strerror supplies in the wording of the machine running the test. In the write failure, the
    // wrapped cause decides the reason.
    const QList<Case> cases = {
        { "EACCES", reasonOf(QHSystemError::fromErrno(EACCES)), permission },
        { "EPERM", reasonOf(QHSystemError::fromErrno(EPERM)), permission },
        { "EROFS", reasonOf(QHSystemError::fromErrno(EROFS)), permission },
        { "ENOSPC", reasonOf(QHSystemError::fromErrno(ENOSPC)), QStringLiteral("the disk is full.") },
        { "ENOENT", reasonOf(QHSystemError::fromErrno(ENOENT)), QStringLiteral("the file is missing.") },
        { "Qt file error with the C library's sentence",
            reasonOf(QHSystemError(QStringLiteral("QSaveFile"), 5, QString::fromLocal8Bit(std::strerror(ENOSPC)))),
            QStringLiteral("the disk is full.") },
        { "permission under a write failure",
            reasonOf(QHSyncError::writeFailed(QStringLiteral("/n.md"), QHSystemError::fromErrno(EACCES))), permission },
        { "unmapped errno gets a full stop", reasonOf(QHSystemError(QStringLiteral("POSIX"), EIO, "I/O error")),
            QStringLiteral("I/O error.") },
        { "description already ending with a full stop", reasonOf(Described(QStringLiteral(" Went wrong.\n"))),
            QStringLiteral("Went wrong.") },
        { "blank description", reasonOf(Described(QStringLiteral("  "))), QStringLiteral("an unknown error.") },
        { "read-only collection", reasonOf(QHNoteFileError(QHNoteFileError::Case::collectionReadOnly)),
            QStringLiteral("This collection is read-only. Notes cannot be created or modified.") },
    };
    for (const Case &test : cases)
        EXPECT_EQ(test.reason(), test.expected) << test.name;
}

TEST(QHNoteWriteReport, DownloadReasonsAndSentences)
{
    EXPECT_EQ(QHNoteWriteReport::reason(Wait::offline), QHNoteWriteReport::offlineReason);
    EXPECT_EQ(QHNoteWriteReport::reason(Wait::signedOut), QHNoteWriteReport::signedOutReason);
    EXPECT_EQ(QHNoteWriteReport::reason(Wait::timedOut), QHNoteWriteReport::notDownloadedReason);
    EXPECT_EQ(QHNoteWriteReport::sentence(Wait::timedOut), QHNoteWriteReport::notDownloadedSentence);
    EXPECT_EQ(QHNoteWriteReport::sentence(Wait::here), QHNoteWriteReport::notDownloadedSentence);
    // The sentence reuses the reason from its fourth character on, so rewording the start of
    // signedOutReason can break this join.
    EXPECT_EQ(QHNoteWriteReport::sentence(Wait::signedOut),
        QStringLiteral("The note ") + QHNoteWriteReport::signedOutReason.mid(3));
}

TEST(QHNoteWriteReport, Messages)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    QHNoteWriteReport clean(QStringLiteral("archive"));
    clean.succeed(a);
    EXPECT_TRUE(clean.isClean());
    // With no failures there is no message at all, rather than an empty one.
    EXPECT_FALSE(clean.message());

    QHNoteWriteReport one(QStringLiteral("archive"));
    one.succeed(a);
    one.succeed(b);
    one.succeed(c);
    // A single failure gets the one-line form, which leaves out the three successes.
    one.fail(QUuid::createUuid(), QStringLiteral("Plan"), QHSystemError::fromErrno(ENOSPC));
    EXPECT_EQ(one.message(), QStringLiteral("Couldn't archive \u201CPlan\u201D: the disk is full."));

    QHNoteWriteReport two(QStringLiteral("trash"));
    two.succeed(a);
    two.fail(b, QStringLiteral("B"), QStringLiteral("the file is missing."));
    // The %1 in the title must come out as typed; chained arg calls could replace it with a later
    // value. The total of 3 is one success plus two failures.
    two.fail(c, QStringLiteral("C %1"), QHNoteWriteReport::notWrittenReason);
    EXPECT_EQ(two.message(),
        QStringLiteral("Couldn't trash 2 of 3 notes:\n\u2022 \u201CB\u201D: the file is missing.\n"
                       "\u2022 \u201CC %1\u201D: the note could not be written."));
}

TEST(QHNoteWriteReport, OnceFormsKeepTheFirstEntry)
{
    const QUuid a = QUuid::createUuid();
    QHNoteWriteReport report(QStringLiteral("restore"));
    report.failOnce(a, QStringLiteral("A"), QStringLiteral("first."));
    report.failOnce(a, QStringLiteral("A"), QStringLiteral("second."));
    ASSERT_EQ(report.failures().size(), 1);
    EXPECT_EQ(report.failures()[0].reason, QStringLiteral("first."));
    // The earlier failure of the same note doesn't stop a success from being recorded.
    report.succeedOnce(a);
    report.succeedOnce(a);
    EXPECT_EQ(report.succeeded().size(), 1);
    // The plain form appends without looking for the id, so the note is now listed twice.
    report.succeed(a);
    EXPECT_EQ(report.succeeded().size(), 2);
}
