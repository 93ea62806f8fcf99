#pragma once
// The find and replace bar over the top of the editor's text view (Ctrl+F): finds the text
// case-insensitively from the caret on, wrapping at the end, selects and scrolls to each match,
// and replaces through the view's guarded replacement so folds and undo stay in order.

#include "QHPlatform/QHRange.h"

#include <QFrame>

#include <optional>

class QHEditorTextView;
class QLineEdit;
class QLabel;

class QHEditorFindBar : public QFrame {
    Q_OBJECT

public:
    explicit QHEditorFindBar(QHEditorTextView &view);

    QLineEdit *findField() const { return m_find; }
    QLineEdit *replaceField() const { return m_replace; }

    // Shows the bar at the top of the view with the find field focused and its text selected.
    void showBar();
    void place();
    // The next (or previous) match from the selection on; none when the text holds none.
    std::optional<QHRange> findNext(bool backwards = false);
    // Replaces the selection when it is a match, then finds the next one.
    void replace();
    // Replaces every match, from the end of the note to its start; answers how many.
    int replaceAll();
    // Draws attention to a match that was revealed.
    void flash(QHRange match);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool selectionIsMatch() const;

    QHEditorTextView &m_view;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QLabel *m_status;
};
