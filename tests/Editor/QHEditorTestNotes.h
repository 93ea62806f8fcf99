#pragma once
// Notes of a temporary collection read by documents, as the editor's tests show them.

#include "Quillhive/Documents/QHDocument.h"
#include "Quillhive/Documents/QHDocumentTypes.h"
#include "tests/NoteFiles/QHNoteServiceTestSupport.h"

#include <memory>
#include <vector>

// A note file of the collection with its index row, read by a document the list keeps.
inline QHDocument *openTestNote(const QHTestCollection &collection, std::vector<std::unique_ptr<QHDocument>> &documents,
    const QString &name, const QString &body, const QString &extraFrontMatter = {})
{
    const QUuid id = QUuid::createUuid();
    collection.write(name, QHTestCollection::note(id, body, extraFrontMatter));
    collection.addRow(id, name);
    auto document = std::make_unique<QHDocument>();
    document->initWithContentsOfURL(collection.path(name), QHDocumentTypes::markdown);
    documents.push_back(std::move(document));
    return documents.back().get();
}
