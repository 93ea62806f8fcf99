/*
 * Sets up what each board test starts from and takes it down in a fixed order. SetUp installs the
 * process-wide hooks, puts the board into a visible window and scans once, so a test body begins
 * with the fixture's cards in place. Tests then act on the board and call waitForRewrite, or first
 * call openPlanInEditor to send changes through an editor. The hooks hold lambdas that capture the
 * test object, so TearDown must remove them before it goes.
 */
#pragma once
// The Bike Board offscreen over a copy of its fixture in a window of 1240 x 700, scanned; alerts
// recorded instead of shown; and, on demand, Plan.bike open in an editor that the board sees.

#include "QHBikeBoardFixture.h"

#include "QHCore/Bike/QHBikeMarkdown.h"
#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHPlatform/QHUserDefaults.h"
#include "Quillhive/BikeBoard/QHBikeBoardOpenOutlines.h"
#include "Quillhive/BikeBoard/QHBikeBoardViewController.h"
#include "Quillhive/Documents/QHBikeOutlineFiles.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/Editor/QHEditorViewController.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Widgets/QHAlert.h"
#include "tests/Documents/QHDocumentTestSupport.h"
#include "tests/Launch/QHEventWait.h"

#include <QMainWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

class BikeBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        QHUserDefaults::standard().setBool(QHBikeBoardViewController::noticeSeenKey, true);
        QHBikeOutlineFiles::registerAll();
        // Answers at once with 0, so no alert can block a test, and keeps title and text as one
        // string joined by a bar.
        QHAlert::setPresenter([this](const QHAlert &alert) {
            alerts.append(alert.messageText + u'|' + alert.informativeText);
            return 0;
        });
        board = new QHBikeBoardViewController;
        board->setFolderSource([this] { return QStringList { folder.root }; });
        // The window takes ownership of the board, which is why the raw pointer is never deleted
        // here.
        window.setCentralWidget(board);
        window.resize(1240, 700);
        window.show();
        scan();
    }
    void TearDown() override
    {
        QHBikeBoardOpenOutlines::setLookup({});
        QHAlert::setPresenter({});
        // The editor lets go of the document first and is destroyed before it, because
        // attachDocument was given a plain pointer.
        if (editor) {
            editor->detach();
            if (auto model = std::dynamic_pointer_cast<macOSDocumentModel>(document->editorModel))
                model->detachFromDocument();
        }
        editor.reset();
        document.reset();
        QHOutlineFiles::install(nullptr);
        QHBikeMarkdown::setReader(nullptr);
    }

    void scan()
    {
        QSignalSpy applied(board, &QHBikeBoardViewController::scanApplied);
        board->rescan();
        ASSERT_TRUE(applied.wait(5000));
        QHEventWait::wait(20);
    }
    // The rewrite of the file has finished and the rescan after it is applied.
    void waitForRewrite()
    {
        // Counts only scans applied from here on, so call it straight after the action, before the
        // event loop runs again.
        QSignalSpy applied(board, &QHBikeBoardViewController::scanApplied);
        ASSERT_TRUE(QHEventWait::until([&] { return applied.size() > 0; }, 5000));
        QHEventWait::wait(20);
    }
    QHBikeBoard::CardDragPayload payload(const QString &id) const
    {
        const std::optional<QHBikeTaskEntry> row
            = QHBikeBoard::row(board->entries(), id == u"g1" ? folder.garden() : folder.plan(), id);
        // Not fatal, since ASSERT cannot be used in a function that returns a value; a missing row
        // yields empty fields.
        EXPECT_TRUE(row);
        return { id, row ? row->status : QString(), row ? row->fileURL : QString() };
    }
    void openPlanInEditor()
    {
        document = QHDocumentTest::open(folder.plan());
        ASSERT_TRUE(document->isExternalBike);
        editor = std::make_unique<QHEditorViewController>();
        editor->resize(900, 700);
        editor->show();
        editor->attachDocument(document.get(), NotePresentation::top());
        QHEventWait::wait(50);
        // Evaluated at each lookup, so the editor must exist until TearDown clears it.
        QHBikeBoardOpenOutlines::setLookup([this] {
            return QList<QHBikeBoardOpenOutlines::Editor> { { folder.plan(), editor->textView() } };
        });
    }
    qsizetype line(const QString &start) const
    {
        const QHDocumentCore *core = editor->textView()->core();
        for (qsizetype i = 0; i < core->paragraphs().size(); ++i)
            if (core->paragraphs().at(i).text.value_or(QString()).contains(start))
                return i;
        return -1;
    }

    // Declared first and so destroyed last, after the window and its board.
    QHBikeBoardFixture::Folder folder;
    QMainWindow window;
    QHBikeBoardViewController *board = nullptr;
    QStringList alerts;
    std::unique_ptr<QHDocument> document;
    std::unique_ptr<QHEditorViewController> editor;
};
