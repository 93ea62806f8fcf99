#pragma once
// What a view lays over the text it shows, for drawing only (spelling marks, dimmed paragraphs):
// attribute runs that move with the text's character edits but stay out of the text, its runs and
// its undo. Characters that an edit puts in place start without temporary attributes.

#include "QHAttributeRuns.h"

class QHTemporaryAttributes : public QHAttributeRuns {
public:
    using QHAttributeRuns::QHAttributeRuns;

    // Follows an edit of the text: range now holds `length` characters.
    void textReplaced(QHRange range, qsizetype length) { replace(range, length, {}); }
};
