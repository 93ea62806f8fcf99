#pragma once
// The accessible face of the editor's text view: its text is the note's storage, with the caret,
// the selection and editing through the view's guarded edits. The view announces insertions,
// removals, caret and selection moves through send().

#include <QAccessibleWidget>

#include <functional>

class QHEditorTextView;

class QHEditorTextViewAccessible : public QAccessibleWidget,
                                   public QAccessibleTextInterface,
                                   public QAccessibleEditableTextInterface {
public:
    explicit QHEditorTextViewAccessible(QHEditorTextView *view);

    // Makes the accessibility framework build this interface for every editor text view.
    static void installFactory();
    // Hands an event to the framework (which drops it while no assistive technology listens) and
    // to the observer, if one is set.
    static void send(QAccessibleEvent &event);
    static void setEventObserver(std::function<void(const QAccessibleEvent &)> observer);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;

    // Text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editing.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QHEditorTextView *view() const;
};
