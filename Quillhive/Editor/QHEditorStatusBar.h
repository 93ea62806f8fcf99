#pragma once
// The strip along the bottom of the editor: inline style buttons, the heading picker, the block
// buttons, the admonition group (folded into a "More…" button when the strip is narrow) and, on
// the right, the outside-file label and the word count. Every button acts on the editor's note
// through the editor; the strip keeps no note state. Main thread only; words are counted on a
// worker thread shortly after the last change.

#include "QHCore/Lexer/Paragraph.h"
#include "QHCore/StructuralEdits/QHEditorCapabilities.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;
class QHEditorViewController;
class QHFocusModeController;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

class QHEditorStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit QHEditorStatusBar(QHEditorViewController *editor, QWidget *parent = nullptr);

    static constexpr int barHeight = 24;
    static constexpr int wordCountDelayMilliseconds = 300;

    void applyTheme();
    // Shows the label with the text; an empty text hides it.
    void setExternalLabel(const QString &text);
    void applyCapabilities(const QHEditorCapabilities &capabilities);
    // "H1" to "H6" for headings of those levels, "H" otherwise.
    void updateHeadingPicker(const ParagraphType &type);
    // Counts the text's words once no other request came for a moment.
    void scheduleWordCount(const QString &text);
    void setMinimalMode(bool on);
    bool minimalMode() const { return m_minimalMode; }
    void setPropertiesActive(bool active);
    // Shows the writing aid the controller has on ("Typewriter", "Paragraph" or "Sentence",
    // joined by " + "), or hides the label when none is on. A click on it turns them off.
    void updateFocusLabel(const QHFocusModeController *controller);
    void focusLabelClicked();
    int fullContentWidth() const;
    int compactContentWidth() const;
    // The selection moved or the text changed: the picker, the Task button and the count follow.
    void editorSelectionDidChange();

    // ---- Block prefixes ----
    // Makes the caret line, or each eligible line of the selection, a block of the prefix's kind.
    void applyLinePrefix(const QString &prefix);
    // Starts a task on the line, or moves the caret's task to its next state.
    void taskClicked();
    // The text without one leading block marker.
    static QString stripBlockMarker(const QString &text);

    // ---- Views, for the editor and tests ----
    QToolButton *button(const QString &name) const;
    QToolButton *headingPicker() const { return m_headingPicker; }
    QMenu *headingMenu() const { return m_headingMenu; }
    QToolButton *overflowButton() const { return m_overflowButton; }
    QWidget *admonitionGroup() const { return m_admonGroup; }
    QLabel *externalLabel() const { return m_externalLabel; }
    QLabel *wordCountLabel() const { return m_wordCountLabel; }
    QLabel *focusLabel() const { return m_focusLabel; }
    QMenu *makeOverflowMenu();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *makeButton(const QString &name, const QString &symbol, const QString &tooltip,
        std::function<void()> action);
    QFrame *makeSeparator();
    void updateOverflow();
    void countWords(const QString &text);
    QLabel *makeFocusLabel(QWidget *parent);

    QPointer<QHEditorViewController> m_editor;
    QHash<QString, QToolButton *> m_buttons;
    QWidget *m_formattingGroup = nullptr;
    QWidget *m_blockGroup = nullptr;
    QWidget *m_admonGroup = nullptr;
    QWidget *m_rightGroup = nullptr;
    QFrame *m_admonSeparator = nullptr;
    QToolButton *m_headingPicker = nullptr;
    QMenu *m_headingMenu = nullptr;
    QToolButton *m_overflowButton = nullptr;
    QLabel *m_externalLabel = nullptr;
    QLabel *m_wordCountLabel = nullptr;
    QLabel *m_focusLabel = nullptr;
    QTimer *m_wordCountTimer = nullptr;
    QString m_pendingText;
    quint64 m_countGeneration = 0;
    bool m_minimalMode = false;
    bool m_propertiesActive = false;
};
