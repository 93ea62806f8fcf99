// The editor's places for a rendered preview and what it feeds one, over real notes, offscreen.

#include "Quillhive/Editor/QHEditorPreviewFeeds.h"
#include "Quillhive/Editor/QHEditorPreviewPlaces.h"
#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Collections/QHCollectionStore.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Index/QHModelContainer.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"
#include "tests/support/QHTestSupport.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

struct PlacesEditor {
    PlacesEditor()
    {
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        editor.resize(640, 400);
        editor.show();
        QHEventWait::wait(20);
    }
    ~PlacesEditor()
    {
        editor.detach();
        if (document)
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
    }

    void open(const QString &body)
    {
        const QUuid id = QUuid::createUuid();
        collection.write(QStringLiteral("Note.md"), QHTestCollection::note(id, body));
        collection.addRow(id, QStringLiteral("Note.md"));
        document = std::make_unique<QHDocument>();
        document->initWithContentsOfURL(collection.path(QStringLiteral("Note.md")), QHDocumentTypes::markdown);
        editor.attachDocument(document.get(), NotePresentation::top());
        EXPECT_TRUE(QHEventWait::until([&] { return !editor.documentModel()->presentationPending(); }, 10000));
        QHEventWait::wait(20);
    }

    QHEditorTextView &view() { return *editor.textView(); }
    QHDocumentCore &core() { return *editor.documentModel()->core(); }

    QHTestCollection collection;
    std::unique_ptr<QHDocument> document;
    QHEditorViewController editor;
    QHEditorPreviewPlaces places { &editor };
};

QString sections(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("# Heading %1\n\nBody line %1 of the section.\n\n").arg(i);
    return text;
}

} // namespace

TEST(EditorPreviewPlaces, EmptyNoteGivesAndTakesNoPlace)
{
    PlacesEditor editor;
    editor.open(QString());
    EXPECT_FALSE(editor.places.topPreviewPlace());
    EXPECT_FALSE(editor.places.caretPreviewPlace());
    QHPreviewPlace place;
    place.from = QHPreviewPlace::Row { QUuid::createUuid(), 0 };
    EXPECT_FALSE(editor.places.editorY(place));
}

TEST(EditorPreviewPlaces, TopPlacesAndTheirWayBack)
{
    PlacesEditor editor;
    editor.open(sections(30));
    const QHParagraphList &rows = editor.core().paragraphs();

    // At the very top the first visible height lies above the text: no row above, the first
    // landmark below, measured from the top of the content.
    const auto viewport = editor.places.editorViewport();
    ASSERT_TRUE(viewport);
    EXPECT_LT(viewport->top, 0);
    const auto top = editor.places.topPreviewPlace();
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->from);
    ASSERT_TRUE(top->to);
    EXPECT_EQ(top->to->index, 0);
    EXPECT_EQ(top->screenFraction, 0);

    // Scrolled into the middle, the place resolves back to the same height.
    const qsizetype heading = editor.view().string().indexOf(QStringLiteral("# Heading 12"));
    editor.places.scrollEditor(editor.places.editorY(heading) + 5);
    const auto middle = editor.places.topPreviewPlace();
    ASSERT_TRUE(middle && middle->from && middle->to);
    EXPECT_LT(middle->from->index, middle->to->index);
    const auto y = editor.places.editorY(*middle);
    ASSERT_TRUE(y);
    EXPECT_NEAR(*y, editor.places.editorViewport()->top, 1.0);

    // A stale index is resolved by the row's id; a row the editor does not show, or rows out of
    // order, are ignored.
    QHPreviewPlace stale = *middle;
    stale.from->index += 3;
    EXPECT_EQ(editor.places.editorY(stale), y);
    QHPreviewPlace unknown = *middle;
    unknown.to->id = QUuid::createUuid();
    EXPECT_FALSE(editor.places.editorY(unknown));
    QHPreviewPlace reversed = *middle;
    std::swap(reversed.from, reversed.to);
    EXPECT_FALSE(editor.places.editorY(reversed));
    ASSERT_GT(rows.size(), 0);

    // A scroll target within half a pixel moves nothing.
    int moves = 0;
    QObject::connect(editor.view().verticalScrollBar(), &QScrollBar::valueChanged, [&] { ++moves; });
    editor.places.scrollEditor(editor.places.editorViewport()->top + 0.2);
    EXPECT_EQ(moves, 0);
}

TEST(EditorPreviewPlaces, CaretPlaceIsCappedAndNeedsTheCaretInView)
{
    PlacesEditor editor;
    editor.open(sections(30));
    const auto viewport = editor.places.editorViewport();
    ASSERT_TRUE(viewport);

    // A caret near the bottom of the visible area reports 0.75 at most.
    const qsizetype low = editor.view().editorLayout().hitTest(QPointF(1, viewport->top + viewport->height * 0.9));
    editor.view().setSelectedRange({ low, 0 });
    const auto place = editor.places.caretPreviewPlace();
    ASSERT_TRUE(place);
    EXPECT_DOUBLE_EQ(place->screenFraction, QHPreviewPlace::caretScreenLimit);

    // A caret below the visible area gives none.
    editor.view().setSelectedRange({ editor.view().string().size() - 3, 0 });
    editor.places.scrollEditor(0);
    EXPECT_FALSE(editor.places.caretPreviewPlace());

    // On the empty last line after a final line break the caret's line is the extra line.
    editor.places.scrollEditor(1e9);
    editor.view().setSelectedRange({ editor.view().string().size(), 0 });
    const auto last = editor.places.caretPreviewPlace();
    ASSERT_TRUE(last);
    EXPECT_GT(last->screenFraction, 0);
}

TEST(EditorPreviewFeeds, LiveTextAndTaskCycle)
{
    PlacesEditor editor;
    editor.open(QStringLiteral("# Tasks\n\n- [ ] one\n- [/] two\n- [x] three\n- [-] four\n"));
    QHEditorPreviewFeeds feeds(&editor.editor);
    const auto docked = feeds.liveTextForPreview(true);
    ASSERT_TRUE(docked);
    EXPECT_TRUE(docked->markdown.contains(QStringLiteral("- [ ] one")));
    EXPECT_EQ(docked->taskIDs.size(), 4);
    ASSERT_TRUE(docked->displayRows);
    EXPECT_EQ(docked->displayRows->size(), editor.core().paragraphs().size());
    const auto windowed = feeds.liveTextForPreview(false);
    ASSERT_TRUE(windowed);
    EXPECT_FALSE(windowed->displayRows);

    // The shown task is cycled through the core: open, in progress, done, cancelled, open.
    const QUuid first = docked->taskIDs.first();
    for (const char *expected : { "- [/] one", "- [x] one", "- [-] one", "- [ ] one" }) {
        feeds.cyclePreviewTask(first, {});
        EXPECT_TRUE(editor.view().string().contains(QString::fromUtf8(expected))) << expected;
    }
    const QString cycled = editor.view().string();

    struct Case {
        ParagraphType type;
        std::optional<int> next;
    };
    for (const Case &c : { Case { ParagraphType::task(), 1 }, Case { ParagraphType::inProgressTask(), 2 },
             Case { ParagraphType::doneTask(), 3 }, Case { ParagraphType::cancelledTask(), 0 },
             Case { ParagraphType::heading(1), std::nullopt } })
        EXPECT_EQ(QHEditorPreviewFeeds::nextStatus(c.type), c.next);
    // A hidden task with no task file editor registered changes nothing.
    QHEditorPreviewFeeds::taskFileSurgeon() = nullptr;
    feeds.cyclePreviewTask(QUuid::createUuid(), [] { FAIL() << "nothing to refresh"; });
    EXPECT_EQ(editor.view().string(), cycled);
}
