#pragma once
// What a note document asks of the editor's model bound to it (the document's `editorModel`):
// the editor keeps text, folds, task entries and their dates and the cursor while the user types,
// and hands them to the document whenever the document is read; after the document read its file
// again, the editor takes its text back.

class QHEditorModel {
public:
    virtual ~QHEditorModel() = default;

    // Writes the editor's current state into its document, before a save or any other reading of
    // the document's fields. Main thread.
    virtual void handStateToDocument() = 0;
    // Replaces the editor's text and paragraphs with the document's, after the document read its
    // file again. Main thread.
    virtual void reloadFromDocument() = 0;
};
