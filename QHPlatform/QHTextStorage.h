#pragma once
// The styled text of one open note, shared by every view that shows it. Edits are gathered into
// rounds: a round ends at the outermost endEditing, or at once for an edit outside a batch, and is
// processed in this order:
//   1. the delegate's willProcessEditing, which may still change characters and attributes; its
//      changes join the round;
//   2. the delegate's didProcessEditing, which may change attributes only (changed characters are
//      a mistake, asserted in debug builds; otherwise they join the round like attributes);
//   3. every layout (the views), each told once of everything the round changed.
// The edited range is where the round's changes lie in the text as it is now and the change in
// length their sum. Main thread only.

#include "QHMutableAttributedString.h"
#include "QHRange.h"
#include "QHTemporaryAttributes.h"

#include <QFlags>

#include <functional>
#include <vector>

class QHTextStorageDelegate;
class QHTextStorageLayout;

class QHTextStorage : private QHMutableAttributedString {
public:
    enum EditAction { editedAttributes = 1, editedCharacters = 2 };
    Q_DECLARE_FLAGS(EditedMask, EditAction)

    QHTextStorage();
    explicit QHTextStorage(const QHMutableAttributedString &contents);
    QHTextStorage(const QHTextStorage &) = delete;
    QHTextStorage &operator=(const QHTextStorage &) = delete;
    ~QHTextStorage();

    const QHMutableAttributedString &attributedString() const { return *this; }
    // The whole text, put together once per change of the characters.
    QString string() const;
    using QHMutableAttributedString::attribute;
    using QHMutableAttributedString::attributedSubstring;
    using QHMutableAttributedString::attributeRuns;
    using QHMutableAttributedString::attributes;
    using QHMutableAttributedString::characterAt;
    using QHMutableAttributedString::length;
    using QHMutableAttributedString::runCount;
    using QHMutableAttributedString::runs;
    using QHMutableAttributedString::substring;

    // The enumerations of QHAttributeRuns, except that the visitor may change the storage inside
    // the stretch it was given; the enumeration goes on after that stretch as it is afterwards.
    void enumerateAttributes(QHRange range, const QHAttributeRuns::AttributesVisitor &visit,
        QHEnumerationOrder order = QHEnumerationOrder::forward);
    void enumerateAttribute(const QString &name, QHRange range, const QHAttributeRuns::AttributeVisitor &visit,
        QHEnumerationOrder order = QHEnumerationOrder::forward);

    // Each edit reports itself through edited(): characters (plain text only), characters and
    // attributes (styled text), or attributes.
    void replaceCharacters(QHRange range, const QString &string);
    void replaceCharacters(QHRange range, const QHMutableAttributedString &attributedString);
    // Takes the pieces and runs of a styled text no one else needs.
    void replaceCharacters(QHRange range, QHMutableAttributedString &&attributedString);
    void replaceCharacters(QHRange range, const QHAttributedString &attributedString);
    void deleteCharacters(QHRange range) { replaceCharacters(range, QString()); }
    void setAttributes(const QVariantMap &attributes, QHRange range);
    void addAttribute(const QString &name, const QVariant &value, QHRange range);
    void addAttributes(const QVariantMap &attributes, QHRange range);
    void removeAttribute(const QString &name, QHRange range);

    // Batches nest; the round is processed when the outermost batch ends.
    void beginEditing();
    void endEditing();
    // Adds a change to the round: range is where it happened in the text before it, and it now
    // holds range.length + changeInLength characters. Outside a batch the round is processed at once.
    void edited(EditedMask mask, QHRange range, qsizetype changeInLength);
    // The round so far; reset once every layout has been told.
    EditedMask editedMask() const { return m_editedMask; }
    QHRange editedRange() const { return m_editedRange; }
    qsizetype changeInLength() const { return m_changeInLength; }

    // Not owned; a delegate or layout that goes away before the storage removes itself first
    // (a layout does so when destroyed).
    QHTextStorageDelegate *delegate() const { return m_delegate; }
    void setDelegate(QHTextStorageDelegate *delegate) { m_delegate = delegate; }
    const std::vector<QHTextStorageLayout *> &layouts() const { return m_layouts; }
    void addLayout(QHTextStorageLayout *layout);
    void removeLayout(QHTextStorageLayout *layout);

private:
    enum class Phase { idle, willProcess, didProcess, layouts };
    // Looks up the stretch at index within limit, visits it and answers where it lay.
    using Step = std::function<QHRange(qsizetype index, QHRange limit, bool &stop)>;

    void walk(QHRange range, QHEnumerationOrder order, const Step &step);

    void changeAttributes(QHRange range, const std::function<void(QHMutableAttributedString &, QHRange)> &change);
    void charactersReplaced(QHRange range, qsizetype length);
    template <typename Styled> void replaceStyledCharacters(QHRange range, Styled &&attributedString);
    void processEditing();

    QHTextStorageDelegate *m_delegate = nullptr;
    std::vector<QHTextStorageLayout *> m_layouts;
    int m_editingDepth = 0;
    Phase m_phase = Phase::idle;
    EditedMask m_editedMask;
    QHRange m_editedRange;
    qsizetype m_changeInLength = 0;
    mutable QString m_string;
    mutable bool m_stringIsCurrent = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QHTextStorage::EditedMask)

class QHTextStorageDelegate {
public:
    virtual ~QHTextStorageDelegate() = default;
    virtual void willProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength);
    virtual void didProcessEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength);
};

// A view of a storage: told once per round, after the delegate, with what the round changed. It
// must not change the storage then. Its temporary attributes follow the storage's edits.
class QHTextStorageLayout {
public:
    QHTextStorageLayout() = default;
    QHTextStorageLayout(const QHTextStorageLayout &) = delete;
    QHTextStorageLayout &operator=(const QHTextStorageLayout &) = delete;
    virtual ~QHTextStorageLayout();

    QHTextStorage *textStorage() const { return m_storage; }
    QHTemporaryAttributes &temporaryAttributes() { return m_temporaryAttributes; }
    const QHTemporaryAttributes &temporaryAttributes() const { return m_temporaryAttributes; }

    virtual void processEditing(
        QHTextStorage &storage, QHTextStorage::EditedMask mask, QHRange editedRange, qsizetype changeInLength)
        = 0;

private:
    friend class QHTextStorage;

    QHTextStorage *m_storage = nullptr;
    QHTemporaryAttributes m_temporaryAttributes;
};
