#pragma once
// The only way the document core reaches the text of an open note, its selection and its undo:
// the editor's document model implements it over the note's text storage, and a headless
// implementation stands in for tests and tools. Ranges are in UTF-16 units of the text. Main
// thread only.

#include "QHPlatform/QHMutableAttributedString.h"
#include "QHPlatform/QHRange.h"

#include <QString>
#include <QVariant>

#include <functional>

class QHTextMutator {
public:
    using AttributeBlock = std::function<void(const QVariant &value, QHRange range, bool &stop)>;

    virtual ~QHTextMutator() = default;

    // The whole text.
    virtual QString string() const = 0;
    // A snapshot of the whole styled text.
    virtual QHMutableAttributedString attributedString() const = 0;
    virtual qsizetype length() const = 0;
    // Register no undo.
    virtual void replaceCharacters(QHRange range, const QString &string) = 0;
    virtual void replaceCharacters(QHRange range, const QHMutableAttributedString &attributedString) = 0;
    // The same, taking the pieces and runs of a styled text no one else needs instead of copying
    // them; a mutator without such a way copies it.
    virtual void replaceCharacters(QHRange range, QHMutableAttributedString &&attributedString)
    {
        replaceCharacters(range, std::as_const(attributedString));
    }
    // Styled text kept whole: a storage takes it without building its pieces first.
    virtual void replaceCharacters(QHRange range, const QHAttributedString &attributedString)
    {
        replaceCharacters(range, QHMutableAttributedString(attributedString));
    }
    virtual void deleteCharacters(QHRange range) = 0;
    virtual void setAttributes(const QVariantMap &attributes, QHRange range) = 0;
    virtual void addAttributes(const QVariantMap &attributes, QHRange range) = 0;
    virtual void removeAttribute(const QString &name, QHRange range) = 0;
    // A batch of edits, processed once when the outermost one ends.
    virtual void beginEditing() = 0;
    virtual void endEditing() = 0;
    // {0, 0}, and writes are ignored, while no view shows the text.
    virtual QHRange selectedRange() const = 0;
    virtual void setSelectedRange(QHRange range) = 0;
    virtual void scrollRangeToVisible(QHRange range) = 0;
    virtual bool isUndoing() const = 0;
    virtual bool isRedoing() const = 0;
    // Empty at or past the end.
    virtual QVariantMap attributes(qsizetype index) const = 0;
    virtual void enumerateAttribute(const QString &name, QHRange range, const AttributeBlock &block) = 0;

    // Undo and typing attributes; an implementation without them may leave these alone.
    // Only the outermost group names the undo action.
    virtual void beginUndoGrouping(const QString &actionName) { Q_UNUSED(actionName) }
    virtual void endUndoGrouping() { }
    // Registers putting originalText back over replacedRange (where the new text now lies) and the
    // selection of that time; nothing while undoing or redoing.
    virtual void registerUndoForTextChange(
        QHRange replacedRange, const QHMutableAttributedString &originalText, QHRange originalSelectedRange)
    {
        Q_UNUSED(replacedRange)
        Q_UNUSED(originalText)
        Q_UNUSED(originalSelectedRange)
    }
    // One undo step; registered while undoing, it becomes the redo.
    virtual void registerUndoAction(std::function<void()> action) { Q_UNUSED(action) }
    // After the current undo step: runs check and, when it answers true, undoes once more.
    virtual void afterUndoStep(std::function<bool()> check) { Q_UNUSED(check) }
    virtual void resetTypingAttributes() { }

    // A stretch of the text. The core reads what an edit touched through these, so that an edit in
    // a long note costs what it costs in a short one; the defaults go through the whole text.
    virtual QString substring(QHRange range) const { return string().mid(range.location, range.length); }
    // One character, or a null one outside the text.
    virtual QChar characterAt(qsizetype index) const
    {
        const QString character = substring({ index, 1 });
        return index >= 0 && character.size() == 1 ? character.front() : QChar();
    }
    virtual QHMutableAttributedString attributedSubstring(QHRange range) const
    {
        return attributedString().attributedSubstring(range);
    }

    // Reads the selection, lets change alter it and writes it back.
    template <typename Change> void modifySelectedRange(Change &&change)
    {
        QHRange range = selectedRange();
        std::forward<Change>(change)(range);
        setSelectedRange(range);
    }
};
