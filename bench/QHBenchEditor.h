#pragma once
// A note shown in the editor's text view for the benchmarks: a document with the given text, its
// model presented, and a visible 900 × 700 view over it.

#include "QHPlatform/QHUndoManager.h"
#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/macOSDocumentModel.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"

#include <QCoreApplication>

#include <memory>

struct QHBenchEditor {
    explicit QHBenchEditor(const QString &text)
    {
        document.documentText = text;
        document.undoManager()->setGroupsByEvent(false);
        model->attachToDocument(&document);
        while (model->presentationPending())
            QCoreApplication::processEvents();
        view.setDocumentModel(model);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
    }
    ~QHBenchEditor()
    {
        view.setDocumentModel(nullptr);
        model->detachFromDocument();
    }

    QHDocument document;
    std::shared_ptr<macOSDocumentModel> model = std::make_shared<macOSDocumentModel>();
    QHEditorTextView view;
};
