// The notes pane's preview offscreen over notes on disk with their index rows: how much of a long
// note it shows, the places a line opens at, and the edits made in its properties block, which go
// to the open document or to the file, or are reported when they cannot be written.

#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "QHCore/Rewrites/QHPropertyWriteQueue.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/QHDocumentServices.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"
#include "Quillhive/PropertiesBlock/QHPropertyRowView.h"
#include "Quillhive/PropertyManager/QHPropertyNotesPane.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/PropertyStores/QHPropertyFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using QHPropertyRewriter::NoteUse;

class PropertyNotePreview : public ::testing::Test {
protected:
    // Each test swaps the shared report presenter for one that collects the messages. A report
    // without a message is still added, as an empty string, so an empty list means that nothing
    // was reported at all.
    void SetUp() override
    {
        QHDocumentServices::shared().showReport = [this](const QHNoteWriteReport &report, QWidget *) {
            reports.append(report.message().value_or(QString()));
        };
    }
    // The services object outlives the test and the callback captures this fixture, so the
    // callback must be taken out again here.
    void TearDown() override { QHDocumentServices::shared().showReport = {}; }

    // A note with its index row; without a path it has no file.
    NoteUse addNote(const QString &title, const QMap<QString, QString> &properties, const QString &body,
        bool withFile = true)
    {
        // The same id goes into the front matter, the index row and the returned use, which ties
        // the three together as one note.
        const QUuid id = QUuid::createUuid();
        QString lines;
        // The map is walked in key order, so the front matter lines come out sorted by key. Keys
        // and values are written as they are, without quoting.
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            lines += it.key() + ": " + it.value() + '\n';
        const QString path = files.path(title + ".md");
        // One call with three arguments fills all the places in a single pass, so a percent sign
        // with a digit in the body is not taken for another place.
        if (withFile)
            QHTest::writeFile(path,
                QStringLiteral("---\nid: %1\ncreated: 2024-05-01T09:30:00Z\n%2---\n%3").arg(id.toString(QUuid::WithoutBraces), lines, body).toUtf8());
        auto context = files.context();
        auto note = QHNote::create(title);
        note->setId(id);
        if (withFile)
            note->setFileURL(path);
        note->setUserProperties(properties);
        note->setText(body);
        context->insert(note);
        context->save();
        NoteUse use;
        use.id = id;
        use.title = title;
        // Without a file the url stays empty, which differs from a url whose file has been
        // deleted; the tests below use both.
        if (withFile)
            use.url = path;
        return use;
    }
    // Reads the row views rather than the model, so the tests compare the rows the block has
    // built, in their order.
    static QStringList rowKeys(QHPropertyNotesPane &pane)
    {
        QStringList keys;
        for (const QHPropertyRowView *row : pane.block()->rowViews())
            keys.append(row->key);
        return keys;
    }
    static bool idle() { return !QHPropertyWriteQueue::shared().isBusy(); }

    QHPropertyFixture::ActiveFixture files { false };
    QStringList reports;
};

} // namespace

TEST(PropertyNotePreviewText, ALongNoteIsCutAtItsLastLineFeedWithinTheLimit)
{
    const qsizetype limit = QHPropertyNotesPane::previewLimit;
    // Exactly at the limit: limit - 1 letters and the line feed make limit characters, so nothing
    // is cut.
    const QString exact = QString(limit - 1, u'a') + u'\n';
    // The only line feed is at index 10 and the text is 11 longer than the limit, so the cut goes
    // back to that line feed and leaves it out: ten letters stay.
    const QString longer = QString(10, u'b') + u'\n' + QString(limit, u'c');
    // With no line feed to go back to, the cut falls at the limit itself.
    const QString noLineFeed = QString(limit + 5, u'd');
    // A character made of two code units counts once.
    const QString wide = QString(limit, u'e').replace(0, 1, QStringLiteral("\U0001F600")) + QStringLiteral("\nz");
    // In the wide case, limit characters take limit + 1 code units. A cut counted in code units
    // would keep one letter too few.
    const struct {
        QString text;
        QString kept;
        bool cut;
    } cases[] = {
        { exact, exact, false },
        { longer, QString(10, u'b'), true },
        { noLineFeed, QString(limit, u'd'), true },
        { wide, wide.left(limit + 1), true },
        { QStringLiteral("short\ntext"), QStringLiteral("short\ntext"), false },
    };
    for (const auto &c : cases) {
        const auto [kept, cut] = QHPropertyNotesPane::limitedText(c.text);
        EXPECT_EQ(kept.size(), c.kept.size());
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(cut, c.cut);
    }
}

TEST(PropertyNotePreviewText, OpeningFromTheArchiveKeepsItOnlyForAnArchivedNote)
{
    NoteUse archived;
    archived.isArchived = true;
    const NoteUse plain;
    // With the last argument true, the note decides: an archived one gives false, a plain one
    // true. With it false, the result in the last two cases equals the second argument.
    EXPECT_FALSE(QHPropertyNotesPane::opensInAllNotes(archived, false, true));
    EXPECT_TRUE(QHPropertyNotesPane::opensInAllNotes(plain, false, true));
    EXPECT_TRUE(QHPropertyNotesPane::opensInAllNotes(archived, true, false));
    EXPECT_FALSE(QHPropertyNotesPane::opensInAllNotes(plain, false, false));
}

TEST_F(PropertyNotePreview, TheTextShowsBelowTheBlockAndALineOpensAtItsIndex)
{
    QHPropertyNotesPane pane;
    pane.resize(500, 600);
    // The block's height is part of a check below, so the pane gets a size and is shown first.
    static_cast<QWidget &>(pane).show();
    QList<std::pair<QUuid, QString>> opened;
    // The opening callback is static and so shared by all panes. This one notes each opening as
    // "index|hint", with -1 or "-" for a part that is not set, and as "top" when the presentation
    // is not a paragraph.
    QHPropertyNotesPane::setNoteOpening([&](const NoteUse &use, const NotePresentation &presentation) {
        const auto *paragraph = std::get_if<NotePresentation::Paragraph>(&presentation.value());
        opened.append({ use.id,
            paragraph ? QString::number(paragraph->fallbackIndex.value_or(-1)) + u'|' + paragraph->textHint.value_or("-")
                      : QStringLiteral("top") });
        return std::optional<QString>();
    });
    const NoteUse use = addNote("Plan", { { "Summary", "Short" } }, QStringLiteral("First line\n\n  Third line  \n"));
    pane.preview(use);
    EXPECT_EQ(pane.previewTitle()->text(), QStringLiteral("Plan"));
    // The line feed at the end gives a fourth, empty line, and the spaces around the third line
    // are kept.
    EXPECT_EQ(pane.previewedLines(), (QStringList { "First line", "", "  Third line  ", "" }));
    EXPECT_TRUE(pane.previewText()->toPlainText().startsWith(QStringLiteral("First line")));
    EXPECT_EQ(rowKeys(pane), QStringList { "Summary" });
    // The block sits above the text, which starts 12 below it.
    EXPECT_EQ(pane.previewText()->topAccessoryHeight(),
        QHPropertyNotePreviewTextView::topInset + pane.block()->height() + QHPropertyNotePreviewTextView::topAccessoryGap);

    // "First line" and its line feed take 11 characters, so offset 11 is the empty second line. It
    // has no text to serve as a hint, which leaves the index 1 alone to find it.
    const qsizetype blank = QStringLiteral("First line\n").size();
    const std::optional<NotePresentation> atBlank = pane.presentation(blank);
    ASSERT_TRUE(atBlank);
    const auto *paragraph = std::get_if<NotePresentation::Paragraph>(&atBlank->value());
    ASSERT_TRUE(paragraph);
    EXPECT_FALSE(paragraph->textHint);
    EXPECT_EQ(paragraph->fallbackIndex, 1);
    // Offset 12 is where the third line starts: its index is 2, and the hint is its text without
    // the outer spaces.
    pane.openPreviewed(*pane.presentation(blank + 1));
    EXPECT_EQ(opened.last().second, QStringLiteral("2|Third line"));
    // An offset beyond the end of the previewed text belongs to no line and gives no presentation.
    EXPECT_FALSE(pane.presentation(pane.previewedTextLength() + 1));
    pane.openPreviewed(pane.visiblePresentation());
    EXPECT_EQ(opened.last().second, QStringLiteral("top"));
    // The callback refers to a local list, so it must be cleared before the test returns.
    QHPropertyNotesPane::setNoteOpening({});
}

TEST_F(PropertyNotePreview, ACutNoteEndsWithTheTrailerWhichOpensNothing)
{
    QHPropertyNotesPane pane;
    // The line feed sits at limit - 10 and the whole body is limit + 41 long, so the cut drops the
    // line of y entirely.
    const QString body = QString(QHPropertyNotesPane::previewLimit - 10, u'x') + QStringLiteral("\n") + QString(50, u'y');
    pane.preview(addNote("Long", {}, body));
    const QString shown = pane.previewText()->toPlainText();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("The rest of this note is in the editor: Open shows it.")));
    EXPECT_FALSE(shown.contains(u'y'));
    // Three characters before the end lies inside the trailer, which is no line of the note.
    EXPECT_FALSE(pane.presentation(shown.size() - 3));
}

TEST_F(PropertyNotePreview, AnAddedTextPropertyLeftEmptyWritesNothingAndACheckboxWritesFalseAtOnce)
{
    QHPropertyNotesPane pane;
    const NoteUse use = addNote("Plan", { { "Summary", "Short" } }, QStringLiteral("Body\n"));
    const QByteArray before = QHTest::readFile(*use.url);
    pane.preview(use);
    // An empty value adds the row to the block only. The row lasts while its key is being edited
    // and goes when the editing ends with the value still empty.
    pane.propertiesBlockDidAddKey(pane.block(), QStringLiteral("Link"), QString());
    EXPECT_TRUE(rowKeys(pane).contains(QStringLiteral("Link")));
    pane.propertiesBlockDidSetValue(pane.block(), QString(), QStringLiteral("Link"));
    pane.propertiesBlockDidEndEditingKey(pane.block(), QStringLiteral("Link"));
    EXPECT_FALSE(rowKeys(pane).contains(QStringLiteral("Link")));
    EXPECT_TRUE(idle());
    EXPECT_EQ(QHTest::readFile(*use.url), before);

    // The value "false" is not empty, so adding the key is enough to start the write, with no
    // later call to set a value.
    pane.propertiesBlockDidAddKey(pane.block(), QStringLiteral("Reviewed"), QStringLiteral("false"));
    ASSERT_TRUE(QHEventWait::until([&] { return QHTest::readFile(*use.url).contains("Reviewed: false"); }, 10000))
        << QHTest::readFile(*use.url).toStdString() << reports.join(u'|').toStdString();
    // The new text can be in the file before the queue has finished, so the reports are checked
    // only once it is idle.
    EXPECT_TRUE(QHEventWait::until(idle, 10000));
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(PropertyNotePreview, AFailedWriteIsReportedAndTakesTheAddedRowAway)
{
    QHPropertyNotesPane pane;
    const NoteUse use = addNote("Gone", { { "Summary", "Short" } }, QStringLiteral("Body\n"));
    // The file goes after the index row was made, so the use still carries a url and the failure
    // comes from the write itself.
    QFile::remove(*use.url);
    pane.preview(use);
    pane.propertiesBlockDidAddKey(pane.block(), QStringLiteral("Link"), QString());
    pane.propertiesBlockDidSetValue(pane.block(), QStringLiteral("https://example.org"), QStringLiteral("Link"));
    // The write runs through the queue, so the test waits for the report as well as for the queue
    // to finish before it looks at the rows.
    ASSERT_TRUE(QHEventWait::until([&] { return !reports.isEmpty() && idle(); }, 10000));
    EXPECT_TRUE(reports.first().startsWith(QStringLiteral("Couldn't change “Gone”: ")));
    // The failed property must not stay pending, or its row would remain in the block beside
    // Summary.
    EXPECT_FALSE(pane.pendingProperty());
    EXPECT_EQ(rowKeys(pane), QStringList { "Summary" });
}

TEST_F(PropertyNotePreview, AValueForANoteWithoutAFileIsReportedAndTheBlockShowsTheNoteAgain)
{
    QHPropertyNotesPane pane;
    const NoteUse use = addNote("Loose", { { "Summary", "Short" } }, QStringLiteral("Body\n"), false);
    pane.preview(use);
    pane.propertiesBlockDidSetValue(pane.block(), QStringLiteral("Long"), QStringLiteral("Summary"));
    // No wait is needed here: with no url the edit is refused within the call and nothing reaches
    // the queue.
    EXPECT_EQ(reports, QStringList { "Couldn't change “Loose”: it has no file." });
    // The block had been given "Long"; after the refusal its model holds the note's own value
    // again.
    EXPECT_EQ(pane.block()->model().values.value(QStringLiteral("Summary")), QStringLiteral("Short"));
    EXPECT_TRUE(idle());
}

TEST_F(PropertyNotePreview, AnOpenNotesEditLandsInItsDocumentNotItsFile)
{
    QHDocumentController controller;
    QHPropertyNotesPane pane;
    const NoteUse use = addNote("Open", { { "Summary", "Short" } }, QStringLiteral("Body\n"));
    const QByteArray before = QHTest::readFile(*use.url);
    auto *document = qobject_cast<QHDocument *>(controller.makeDocument(*use.url, QHDocumentTypes::markdown));
    ASSERT_TRUE(document);
    // The document has to carry the id of the previewed note, or the edit below would not concern
    // the same note.
    ASSERT_EQ(document->noteID, use.id);
    controller.addDocument(document);
    pane.preview(use);
    pane.propertiesBlockDidSetValue(pane.block(), QStringLiteral("Long"), QStringLiteral("Summary"));
    EXPECT_EQ(document->userProperties.value(QStringLiteral("Summary")), QStringLiteral("Long"));
    EXPECT_TRUE(document->isDocumentEdited());
    // The edit changes the document in memory and marks it edited. The queue stays idle and the
    // file keeps its bytes, since writing is left to the document's own save.
    EXPECT_TRUE(idle());
    EXPECT_EQ(QHTest::readFile(*use.url), before);
    EXPECT_EQ(pane.block()->model().values.value(QStringLiteral("Summary")), QStringLiteral("Long"));
    controller.removeDocument(document);
}
