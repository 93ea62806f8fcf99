#pragma once
// The writing aids of one editor: typewriter scrolling (the caret line held at a fixed height of
// the visible area), focus dimming (everything outside the caret's paragraph or sentence drawn
// faint) and the zen flag that the editor applies. Dimming is a temporary foreground colour of
// the layout manager: the text, its attributes and its undo are never touched. The typewriter and
// focus choices are kept in the editor settings unless persistsToDefaults is off. Main thread only.

#include "QHPlatform/QHRange.h"
#include "Quillhive/EditorTextView/QHEditorTextViewDelegate.h"

#include <QPointer>

#include <functional>
#include <optional>

class QHEditorTextView;
class QHPartsOfSpeechController;

class QHFocusModeController : public QHEditorFocusMode {
public:
    enum class FocusMode { off = 0, paragraph = 1, sentence = 2 };

    explicit QHFocusModeController(QHEditorTextView *textView = nullptr);

    QHEditorTextView *textView() const;
    void setTextView(QHEditorTextView *textView);
    // The colouring redone for the focused paragraphs when dimming changes; not owned.
    void setPartsOfSpeech(QHPartsOfSpeechController *controller) { m_partsOfSpeech = controller; }

    bool persistsToDefaults() const { return m_persistsToDefaults; }
    void setPersistsToDefaults(bool persists) { m_persistsToDefaults = persists; }
    bool typewriterEnabled() const override { return m_typewriterEnabled; }
    FocusMode focusMode() const { return m_focusMode; }
    bool isDimming() const override { return m_focusMode != FocusMode::off; }
    bool zenMode() const { return m_zenMode; }
    void setZenMode(bool on) { m_zenMode = on; }
    std::optional<QHRange> focusedRange() const { return m_focusedRange; }
    // None makes the next refresh compute and draw the dimming again.
    void setFocusedRange(std::optional<QHRange> range) { m_focusedRange = range; }
    bool isSuppressed() const override { return m_suppressed; }
    void setSuppressed(bool suppressed) override { m_suppressed = suppressed; }
    std::function<void()> onStateChange;

    // Typewriter scrolling and focus mode from the settings; nothing is dimmed or scrolled.
    void loadFromSettings();
    void setTypewriterEnabled(bool enabled);
    void setFocusMode(FocusMode mode);
    void refreshFocus() override;
    void clearFocus() override;
    void recentreCaretLine();
    void recentreCaretLineAnimated();
    void scrollToTypewriterPosition() override { recentreCaretLine(); }
    void updateLayoutManagerDimming();
    // Sets the view's bottom overscroll for the typewriter position and answers it.
    qreal applyBottomOverscroll(qreal visibleHeight);
    // The top of the caret's line in the view's content; none without a text view.
    std::optional<qreal> caretLineTop() const;
    // The focused range when the core has no block there.
    std::optional<QHRange> paragraphRange(qsizetype caret, const QString &text) const;
    static QHRange sentenceRange(qsizetype caret, const QString &text);

    // The fraction of the visible height the caret line's top is held at, for a position step
    // (0 to 3; any other step reads as the middle).
    static qreal typewriterFraction(qint64 step);
    static FocusMode focusModeFromSetting(qint64 value);
    // The scroll origin that puts the caret line at the typewriter position; none when it cannot.
    std::optional<qreal> typewriterOrigin();

private:
    QPointer<QHEditorTextView> m_textView;
    QHPartsOfSpeechController *m_partsOfSpeech = nullptr;
    bool m_persistsToDefaults = true;
    bool m_typewriterEnabled = false;
    bool m_zenMode = false;
    FocusMode m_focusMode = FocusMode::off;
    std::optional<QHRange> m_focusedRange;
    bool m_suppressed = false;
};
