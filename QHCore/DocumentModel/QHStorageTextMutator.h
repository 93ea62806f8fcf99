#pragma once
// The text half of a mutator over a text storage: every read and change of the text goes straight
// to the storage. The editor's model and the headless mutator add the selection and the undo.

#include "QHCore/DocumentModel/QHTextMutator.h"

#include "QHPlatform/QHTextStorage.h"

class QHStorageTextMutator : public QHTextMutator {
public:
    QString string() const override { return m_text.string(); }
    QHMutableAttributedString attributedString() const override { return m_text.attributedString(); }
    qsizetype length() const override { return m_text.length(); }
    void replaceCharacters(QHRange range, const QString &string) override { m_text.replaceCharacters(range, string); }
    void replaceCharacters(QHRange range, const QHMutableAttributedString &attributedString) override
    {
        m_text.replaceCharacters(range, attributedString);
    }
    void replaceCharacters(QHRange range, QHMutableAttributedString &&attributedString) override
    {
        m_text.replaceCharacters(range, std::move(attributedString));
    }
    void replaceCharacters(QHRange range, const QHAttributedString &attributedString) override
    {
        m_text.replaceCharacters(range, attributedString);
    }
    void deleteCharacters(QHRange range) override { m_text.deleteCharacters(range); }
    void setAttributes(const QVariantMap &attributes, QHRange range) override
    {
        m_text.setAttributes(attributes, range);
    }
    void addAttributes(const QVariantMap &attributes, QHRange range) override
    {
        m_text.addAttributes(attributes, range);
    }
    void removeAttribute(const QString &name, QHRange range) override { m_text.removeAttribute(name, range); }
    void beginEditing() override { m_text.beginEditing(); }
    void endEditing() override { m_text.endEditing(); }
    // Empty at or past the end.
    QVariantMap attributes(qsizetype index) const override
    {
        if (index < 0 || index >= m_text.length())
            return {};
        return m_text.attributes(index);
    }
    void enumerateAttribute(const QString &name, QHRange range, const AttributeBlock &block) override
    {
        m_text.enumerateAttribute(name, range, block);
    }
    QString substring(QHRange range) const override { return m_text.substring(range); }
    QChar characterAt(qsizetype index) const override
    {
        return index >= 0 && index < m_text.length() ? m_text.characterAt(index) : QChar();
    }
    QHMutableAttributedString attributedSubstring(QHRange range) const override
    {
        return m_text.attributedSubstring(range);
    }

protected:
    // The storage may be a member of the subclass, not yet made: it is only kept here.
    explicit QHStorageTextMutator(QHTextStorage &storage)
        : m_text(storage)
    {
    }

private:
    QHTextStorage &m_text;
};
