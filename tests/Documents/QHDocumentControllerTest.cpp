// The document controller: the type a file opens as, declined restoration, one document per file.

#include "QHDocumentTestSupport.h"

#include "QHCore/NoteFiles/QHDocumentPresenter.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentError.h"

using namespace QHDocumentTest;

// Each row gives a file name, the type recorded for it and the type expected. The recorded type is
// passed in, so no row needs a file on disk.
TEST(QHDocumentController, TheExtensionDecidesTheTypeBeforeTheRecordedOne)
{
    // logsOverride marks rows where a Markdown extension overrules a recorded type that is neither
    // Markdown nor plain text. So note.markdown recorded as plain text changes its type without a
    // log line, while NOTE.MD recorded as unknown logs one.
    struct Case {
        const char *file;
        QString recorded;
        QString type;
        bool logsOverride;
    };
    const QList<Case> cases = {
        { "NOTE.MD", QStringLiteral("unknown"), QHDocumentTypes::markdown, true },
        { "note.md", QStringLiteral("application/x-troff-man"), QHDocumentTypes::markdown, true },
        { "note.markdown", QHDocumentTypes::plainText, QHDocumentTypes::markdown, false },
        { "note.md", QHDocumentTypes::markdown, QHDocumentTypes::markdown, false },
        { "list.txt", QStringLiteral("unknown"), QHDocumentTypes::plainText, false },
        { "plan.bike", QStringLiteral("text/xml"), QHDocumentTypes::bike, false },
        { "page.HTML", QHDocumentTypes::html, QHDocumentTypes::html, false },
        { "plan.htmld", QStringLiteral("inode/directory"), QHDocumentTypes::htmld, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.file);
        // Made anew for each row, so lines logged by earlier rows are not counted.
        const QHTest::LoggedLines log;
        EXPECT_EQ(QHDocumentController::typeForContentsOfURL(QString::fromUtf8(test.file), test.recorded), test.type);
        const qsizetype overrides = log.countMentioning({ QStringLiteral("typeForContents OVERRIDE"),
            QString::fromUtf8(test.file) + QStringLiteral(": LS says '") + test.recorded
                + QStringLiteral("' → forcing net.daringfireball.markdown") });
        EXPECT_EQ(overrides, test.logsOverride ? 1 : 0);
    }
}

// A name without an extension leaves the decision to the type database. The answer can differ
// between machines, so the test only asks that there is one.
TEST(QHDocumentController, OtherFilesTakeTheDatabasesAnswerOrFailWithALogLine)
{
    QTemporaryDir folder;
    const QString readme = folder.filePath(QStringLiteral("README"));
    QHTest::writeFile(readme, "Plain words.\n");
    QHDocumentController controller;
    EXPECT_FALSE(controller.typeForContentsOfURL(readme).isEmpty());

    // Starts after the README lookup, so it holds only what the failing lookup logs.
    const QHTest::LoggedLines log;
    const QString missing = folder.filePath(QStringLiteral("gone"));
    EXPECT_THROW(controller.typeForContentsOfURL(missing), QHDocumentError);
    // The expected text stops at the opening quote because the reported type is not fixed here.
    EXPECT_EQ(log.countMentioning({ QStringLiteral("typeForContents FAILED"), QStringLiteral("gone: LS type '") }), 1);
}

// Declining is not a failure: the handler runs before the call returns, with no document and no
// error, and nothing joins the list.
TEST(QHDocumentController, RestorationIsDeclined)
{
    QHDocumentController controller;
    const QHTest::LoggedLines log;
    // The expectations inside the handler would pass unnoticed if it never ran, so the call itself
    // is checked.
    bool called = false;
    controller.reopenDocument(std::nullopt, QStringLiteral("/tmp/Plan.md"), true,
        [&](QHBaseDocument *document, bool alreadyOpen, const std::shared_ptr<const QHError> &error) {
            called = true;
            EXPECT_EQ(document, nullptr);
            EXPECT_FALSE(alreadyOpen);
            EXPECT_EQ(error, nullptr);
        });
    EXPECT_TRUE(called);
    EXPECT_TRUE(controller.documents().isEmpty());
    EXPECT_EQ(log.countMentioning(
                  { QStringLiteral("reopenDocument DECLINED (system restoration)"), QStringLiteral("Plan.md") }),
        1);
}

// One document per file, whatever the spelling of its path, and no trace in the list of a file
// that could not be read.
TEST(QHDocumentController, AFileOpensAsOneDocumentAndAFailedReadOpensNone)
{
    QHTestCollection collection;
    const QString path = place(collection.folder.path(), QStringLiteral("note.md"));
    QHDocumentController controller;
    QHBaseDocument *first = nullptr;
    controller.openDocument(path, false, [&](QHBaseDocument *document, bool alreadyOpen, const auto &error) {
        first = document;
        EXPECT_FALSE(alreadyOpen);
        EXPECT_EQ(error, nullptr);
    });
    ASSERT_TRUE(qobject_cast<QHDocument *>(first));
    EXPECT_TRUE(first->presenter() && first->presenter()->isPresenting());
    // The "/./" makes a different string for the same file. The controller has to compare the
    // cleaned path, or two documents would write to one file.
    controller.openDocument(collection.folder.path() + QStringLiteral("/./note.md"), false,
        [&](QHBaseDocument *document, bool alreadyOpen, const auto &) {
            EXPECT_EQ(document, first);
            EXPECT_TRUE(alreadyOpen);
        });

    const QString latin1 = place(collection.folder.path(), QStringLiteral("latin1.md"));
    // Shared ownership keeps the error alive after the handler has returned.
    std::shared_ptr<const QHError> failure;
    controller.openDocument(latin1, false, [&](QHBaseDocument *document, bool, const auto &error) {
        EXPECT_EQ(document, nullptr);
        failure = error;
    });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->errorDescription().contains(QStringLiteral("latin1.md")));
    // Holds exactly one entry: the second open added none, and neither did the failed read.
    EXPECT_EQ(controller.documents(), QList<QHBaseDocument *> { first });
}
