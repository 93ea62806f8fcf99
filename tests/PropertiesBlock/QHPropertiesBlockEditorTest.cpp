// The real block in the real editor over notes of a temporary collection with a property schema:
// what reaches the note's file when a property is added, set and removed, and that a value typed
// for one note never lands in the next.

#include "Quillhive/Editor/QHEditorViewController.h"

#include "QHCore/Index/QHModelContainer.h"
#include "QHCore/PropertyStores/QHPropertySchemaStore.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentController.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/PropertiesBlock/QHPropertiesBlockView.h"
#include "Quillhive/PropertiesBlock/QHPropertyPickerController.h"
#include "Quillhive/PropertiesBlock/QHPropertyRowView.h"
#include "Quillhive/PropertiesBlock/QHPropertyValueEditors.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "Quillhive/Widgets/QHPopover.h"
#include "tests/Editor/QHEditorTestNotes.h"
#include "tests/Launch/QHEventWait.h"
#include "tests/PropertiesBlock/QHPropertiesBlockTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

struct BlockEditor {
    BlockEditor()
    {
        QHPropertiesBlock::setServices(QHPropertiesBlockView::services());
        QHCollectionStore::shared().setActive(collection.record.id);
        QHModelContainer::shared().switchToCollection(collection.record.id);
        collection.write(QStringLiteral(".properties/schema.json"),
            QHPropertySchemaStore::encode({ blockDefinition(QStringLiteral("Status"), QHPropertyType::singleSelect,
                                                { QStringLiteral("Todo"), QStringLiteral("Done") }),
                blockDefinition(QStringLiteral("Summary"), QHPropertyType::text) }));
        QHPropertySchemaStore::shared().invalidateCache();
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts << alert.messageText;
            return 0;
        });
        editor.resize(700, 500);
        editor.show();
    }
    ~BlockEditor()
    {
        QHAlert::setPresenter({});
        editor.detach();
        QHPropertiesBlock::setServices({});
        for (auto &document : documents) {
            controller.removeDocument(document.get());
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
        }
        QHPropertySchemaStore::shared().invalidateCache();
    }
    QHDocument *open(const QString &name, const QString &frontMatter)
    {
        QHDocument *document = openTestNote(collection, documents, name, QStringLiteral("Body\n"), frontMatter);
        // Open, so that front-matter writes reach it as they reach the application's documents.
        controller.addDocument(document);
        return document;
    }
    void show(QHDocument *document)
    {
        editor.attachDocument(document, NotePresentation::top());
        QHEventWait::wait(30);
    }
    void save(QHDocument *document)
    {
        bool saved = false;
        document->saveDocument([&](const std::shared_ptr<const QHError> &) { saved = true; });
        QHEventWait::until([&] { return saved; }, 3000);
    }
    QHPropertiesBlockView *block() { return dynamic_cast<QHPropertiesBlockView *>(editor.propertiesBlock()); }
    QHPropertyPickerController *picker()
    {
        return block() && block()->popover()
            ? dynamic_cast<QHPropertyPickerController *>(block()->popover()->contentWidget())
            : nullptr;
    }

    QHTestCollection collection;
    QHDocumentController controller;
    std::vector<std::unique_ptr<QHDocument>> documents;
    QStringList alerts;
    QHEditorViewController editor;
};

} // namespace

TEST(BlockInEditor, AddingSettingAndRemovingAPropertyWritesOnlyWhatChanged)
{
    BlockEditor e;
    QHDocument *note = e.open(QStringLiteral("Note.md"), {});
    e.show(note);
    const QByteArray before = e.collection.bytes(QStringLiteral("Note.md"));
    EXPECT_FALSE(e.editor.textView()->topAccessoryView());

    e.editor.addPropertyFromPalette();
    ASSERT_TRUE(e.block());
    ASSERT_TRUE(e.picker());
    e.picker()->load();
    ASSERT_EQ(e.picker()->entryTitles().first(), QStringLiteral("Status"));
    // The offscreen platform takes a closing popover that is the active window for the
    // application going inactive, which would close the next popover too; on a desktop the
    // window manager hands activation back to the editor's window first.
    QApplication::setActiveWindow(e.editor.window());
    e.picker()->take(0);
    QHEventWait::wait(30);
    // Picked without a value: a row to fill, nothing written yet.
    EXPECT_EQ(e.collection.bytes(QStringLiteral("Note.md")), before);
    ASSERT_TRUE(e.block()->rowView(QStringLiteral("Status")));
    // The new row opened its option picker.
    ASSERT_TRUE(e.picker());
    e.picker()->load();
    ASSERT_EQ(e.picker()->entryTitles(), (QStringList { "Todo", "Done" }));
    e.picker()->take(1);
    // The open note takes the value and the block shows it; its save writes it.
    QHEventWait::until([&] { return e.block()->rowView(QStringLiteral("Status"))->value == u"Done"; }, 3000);
    e.save(note);
    const QByteArray set = e.collection.bytes(QStringLiteral("Note.md"));
    EXPECT_TRUE(set.contains("\nStatus: Done\n")) << set.toStdString();
    EXPECT_EQ(e.block()->rowView(QStringLiteral("Status"))->value, QStringLiteral("Done"));

    e.block()->rowView(QStringLiteral("Status"))->removeClicked();
    QHEventWait::until([&] { return !e.block() || !e.block()->rowView(QStringLiteral("Status")); }, 3000);
    e.save(note);
    QByteArray expected = set;
    expected.replace("Status: Done\n", "");
    EXPECT_EQ(e.collection.bytes(QStringLiteral("Note.md")), expected);
    EXPECT_TRUE(e.alerts.isEmpty()) << e.alerts.join(u'|').toStdString();
}

TEST(BlockInEditor, AValueTypedInOneNotesRowNeverLandsInTheNextNote)
{
    BlockEditor e;
    QHDocument *a = e.open(QStringLiteral("A.md"), QStringLiteral("Summary: first\n"));
    QHDocument *b = e.open(QStringLiteral("B.md"), QStringLiteral("Summary: second\n"));
    e.show(a);
    ASSERT_TRUE(e.block());
    const QPointer<QHPropertyRowView> row = e.block()->rowView(QStringLiteral("Summary"));
    ASSERT_TRUE(row);
    row->activate();
    QTest::keyClicks(row->field, QStringLiteral(" typed in A"));
    const QByteArray bBefore = e.collection.bytes(QStringLiteral("B.md"));
    e.show(b);
    // Wherever the field's focus went, the typing has ended by now.
    if (row && row->isTyping)
        row->resignField();
    QHEventWait::wait(50);
    EXPECT_EQ(e.collection.bytes(QStringLiteral("B.md")), bBefore);
    ASSERT_TRUE(e.block()->rowView(QStringLiteral("Summary")));
    EXPECT_EQ(e.block()->rowView(QStringLiteral("Summary"))->value, QStringLiteral("second"));
}
