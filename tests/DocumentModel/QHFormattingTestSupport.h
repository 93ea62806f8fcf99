#pragma once
// The style marks a note's rows carry in the editor, put on a headless note: each row rendered as
// the editor renders it, and only the delimiter and span marks copied onto the text.

#include "QHDocumentModelTestSupport.h"

namespace QHDocumentModelTest {

// Marks every row outside code blocks afresh.
void markStyles(Editor &editor);

} // namespace QHDocumentModelTest
