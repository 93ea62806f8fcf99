// An outline open in the editor, offscreen: its rows show their attributes as chits, which follow
// the hidden badges; the row attributes popover opened over a row changes one attribute per undo
// step, and the autosave writes the attribute into the outline.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/NoteFiles/QHBikeOpenOutlines.h"
#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorTextView/QHEditorPanels.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/OutlineBoard/QHBikeRowAttributesOpener.h"
#include "Quillhive/OutlineBoard/QHBikeRowAttributesPopover.h"
#include "Quillhive/Settings/QHEditorSettings.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/Launch/QHEventWait.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Leaves out the tone, so a comparison covers the words and their order.
QStringList texts(const QList<QHBikeAttributeChits::Chit> &chits)
{
    QStringList list;
    for (const auto &chit : chits)
        list.append(chit.text);
    return list;
}

// Each test gets its own copy of the outline, opened as a document and attached to a visible
// editor. Setting up and tearing down also touch state shared by the whole process, which has to
// be put back.
class OutlineRowAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the document is opened. TearDown clears the installed outline files and the
        // Markdown reader again.
        QHBikeOutlineFiles::registerAll();
        // A copy in a temporary folder, since the autosave writes to this path and must not change
        // the fixture.
        path = temp.filePath(QStringLiteral("kitchen-sink.bike"));
        // The open task gets a due date long past.
        QHTest::writeFile(path,
            QHTest::readFile(QHTest::fixturePath(QStringLiteral("Outlines/kitchen-sink.bike")))
                .replace(R"(<li id="t1" data-type="task">)", R"(<li id="t1" data-type="task" data-due="2024-01-01">)"));
        document = QHDocumentTest::open(path);
        ASSERT_TRUE(document->isExternalBike);
        editor.resize(900, 700);
        editor.show();
        editor.attachDocument(document.get(), NotePresentation::top());
        // Lets the events queued by showing and attaching run before a test looks at the view.
        QHEventWait::wait(50);
    }
    void TearDown() override
    {
        // The hidden badges are a setting outside the fixture; left in place they would hide chits
        // in the next test.
        QHEditorSettings::setHiddenBikeBadges({});
        // The editor lets go first, then the model leaves the document. Both happen while the
        // document still exists.
        editor.detach();
        if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
            model->detachFromDocument();
        QHOutlineFiles::install(nullptr);
        QHBikeMarkdown::setReader(nullptr);
    }

    std::shared_ptr<macOSDocumentModel> model() const { return editor.textView()->documentModel(); }
    // The paragraph of the line that begins with the text.
    qsizetype line(const QString &start) const
    {
        const QHDocumentCore *core = editor.textView()->core();
        // The text may stand anywhere in the paragraph, so a list marker or an indent before it
        // does not matter. The first match wins, and a miss gives -1.
        for (qsizetype i = 0; i < core->paragraphs().size(); ++i)
            if (core->paragraphs().at(i).text.value_or(QString()).contains(start))
                return i;
        return -1;
    }
    // The text must occur in the outline: a miss gives -1, which at() does not accept.
    QUuid rowID(const QString &start) const { return editor.textView()->core()->paragraphs().at(line(start)).id; }

    // Members are destroyed from the last to the first: the editor, then the document it shows,
    // then the folder that holds the file.
    QTemporaryDir temp;
    QString path;
    std::unique_ptr<QHDocument> document;
    QHEditorViewController editor;
};

} // namespace

TEST_F(OutlineRowAttributes, RowsShowChitsThatHiddenBadgesDrop)
{
    ASSERT_GE(line(QStringLiteral("Open task")), 0);
    const QList<QHBikeAttributeChits::Chit> due = model()->chits(line(QStringLiteral("Open task")));
    ASSERT_EQ(due.size(), 1);
    EXPECT_EQ(due[0].text, QStringLiteral("2024-01-01"));
    // Red because the date has passed.
    EXPECT_EQ(due[0].tone, QHTaskCardText::Tone::red);
    // The flag comes before the chit of the free attribute, which shows its bare value.
    EXPECT_EQ(texts(model()->chits(line(QStringLiteral("A row of a type")))), QStringList({ "⚑", "blue" }));
    EXPECT_EQ(texts(model()->chits(line(QStringLiteral("Started task")))), QStringList({ "≈1h30m" }));
    EXPECT_FALSE(model()->hasVisibleChits(line(QStringLiteral("A body row"))));
    EXPECT_TRUE(model()->hasVisibleChits(line(QStringLiteral("Done task")))); // its done date

    const QString artifacts
        = qEnvironmentVariable("QH_ARTIFACTS_DIR", QDir::currentPath() + QStringLiteral("/artifacts"));
    // save() does not create folders, so a missing one would fail the check below.
    QDir().mkpath(artifacts);
    EXPECT_TRUE(editor.textView()->viewport()->grab().save(artifacts + QStringLiteral("/Outlines-chits.png")));
    // Drawn beside their rows, where a click opens the row's attributes.
    const auto &drawn = editor.textView()->layoutManager().bikeGlyphHitRects();
    // The rectangles are keyed by paragraph index, and a row without chits has no entry.
    EXPECT_TRUE(drawn.contains(line(QStringLiteral("Open task"))));
    EXPECT_TRUE(drawn.contains(line(QStringLiteral("A row of a type"))));
    EXPECT_FALSE(drawn.contains(line(QStringLiteral("A body row"))));
    // Unscrolled, the view's points are the layout's.
    const QPoint chit = drawn.value(line(QStringLiteral("Open task"))).center().toPoint();
    QTest::mouseClick(editor.textView()->viewport(), Qt::LeftButton, {}, chit);
    QHEventWait::wait(20);
    QHBikeRowAttributesPopover *popover = nullptr;
    // The popover is a window of its own, so it is looked for among the application's top-level
    // widgets. One that exists but is hidden does not count.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<QHBikeRowAttributesPopover *>(widget); found && found->isVisible())
            popover = found;
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->content()->statusPopup()->isHidden()); // a task row
    EXPECT_FALSE(popover->content()->duePicker()->isHidden());
    popover->close();

    // One entry names an attribute, the other a group. The first takes the only chit of the open
    // task; the second takes "blue" and leaves the flag.
    QHEditorSettings::setHiddenBikeBadges({ QStringLiteral("data-due"), QStringLiteral("group.other") });
    QHEventWait::wait(20);
    EXPECT_FALSE(model()->hasVisibleChits(line(QStringLiteral("Open task"))));
    EXPECT_EQ(texts(model()->chits(line(QStringLiteral("A row of a type")))), QStringList({ "⚑" }));
}

TEST_F(OutlineRowAttributes, ThePopoverChangesOneAttributePerUndoStepAndTheAutosaveKeepsIt)
{
    QHEditorTextView *view = editor.textView();
    // The open outlines are listed by cleaned path, so the path is cleaned before it is looked up.
    EXPECT_TRUE(QHBikeOpenOutlines::shared().paths().contains(QDir::cleanPath(path)));
    QHBikeRowAttributesPopover *popover
        = QHBikeRowAttributesOpener::show(*view, rowID(QStringLiteral("A body row")), QRect(20, 20, 10, 10));
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    QComboBox *priority = popover->content()->priorityPopup();
    // Index 3 is "High", stored as "1" and shown as "P1". As setting the index does not emit
    // activated(), the signal is sent by hand.
    priority->setCurrentIndex(3);
    emit priority->activated(3);
    // Each change is its own event, as the user's clicks are.
    QHEventWait::wait(20);
    QComboBox *estimate = popover->content()->estimatePopup();
    // Index 1 is five minutes, stored as the duration PT5M and shown as "≈5m".
    estimate->setCurrentIndex(1);
    emit estimate->activated(1);
    QHEventWait::wait(20);
    const QUuid row = rowID(QStringLiteral("A body row"));
    // The record gives its attributes by name, so the estimate comes first although it was set
    // last. The chits keep their own order, with the priority in front.
    EXPECT_EQ(document->externalRoundTrip->extraAttributes(row),
        (QList<std::pair<QString, QString>> { { "data-estimate", "PT5M" }, { "data-priority", "1" } }));
    EXPECT_EQ(texts(model()->chits(line(QStringLiteral("A body row")))), QStringList({ "P1", "≈5m" }));
    ASSERT_TRUE(view->undoManager()->canUndo());
    EXPECT_EQ(view->undoManager()->undoActionName(), QStringLiteral("Row Attribute"));
    // Takes back the estimate alone; the priority was set in an earlier event and is a step of its
    // own.
    view->undoManager()->undo();
    EXPECT_EQ(document->externalRoundTrip->extraAttributes(row),
        (QList<std::pair<QString, QString>> { { "data-priority", "1" } }));
    // The popover is still open and keeps showing the priority that the undo left.
    EXPECT_EQ(priority->currentText(), QStringLiteral("High"));

    ASSERT_EQ(QHDocumentTest::autosave(*document), nullptr);
    // The tag must close right after the priority, so an estimate left over behind it would fail
    // the search.
    EXPECT_TRUE(QHTest::readFile(path).contains(R"(<li id="b1" data-type="body" data-priority="1">)"))
        << QHTest::readFile(path).toStdString();

    // The menu command opens it for the caret's row, also through the installed maker.
    bool opened = false;
    QHEditorPanelMakers::installed().showBikeRowAttributes = [&](QWidget *, qsizetype) { opened = true; };
    // The command has to be enabled for the caret's row before it is sent.
    EXPECT_TRUE(view->validateMenuItem(QStringLiteral("showBikeRowAttributes:")));
    view->doCommandBySelector(QStringLiteral("showBikeRowAttributes:"));
    EXPECT_TRUE(opened);
    // The maker refers to a local variable of this test and the makers outlive it, so it has to be
    // taken out before the test returns.
    QHEditorPanelMakers::installed().showBikeRowAttributes = nullptr;
}
