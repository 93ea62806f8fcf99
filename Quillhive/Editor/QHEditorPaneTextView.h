#pragma once
// The editor pane's text view: the editor text view with the room a banner takes at the top kept
// free as a margin of its viewport, so the first line starts below the banner.

#include "Quillhive/EditorTextView/QHEditorTextView.h"

class QHEditorPaneTextView : public QHEditorTextView {
public:
    using QHEditorTextView::QHEditorTextView;

    int topMargin() const { return m_topMargin; }
    void setTopMargin(int margin)
    {
        m_topMargin = margin;
        setViewportMargins(0, margin, 0, 0);
    }

private:
    int m_topMargin = 0;
};
