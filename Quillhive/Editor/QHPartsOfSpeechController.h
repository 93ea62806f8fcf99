#pragma once
// Parts-of-speech colouring of one editor: the words of the note's prose coloured by lexical class
// (verbs, nouns, ...), one paragraph at a time, as temporary foreground colours of the layout
// manager, so the text and its undo never change. Code blocks, tables, comments, tasks and the
// other non-prose lines stay plain, and so do words starting in inline code. The choices are kept
// in the editor settings unless persistsToDefaults is off. Main thread only.

#include "QHPlatform/QHLexicalTagger.h"
#include "QHPlatform/QHRange.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QHEditorTextView;
struct Paragraph;

class QHPartsOfSpeechController {
public:
    using Tag = QHLexicalTagger::Tag;
    struct Row {
        QString title;
        Tag tag;
    };
    // The colourable classes in menu order; a row's index is its menu tag.
    static const QList<Row> &partOfSpeechRows();
    // The colour of a class (per the theme's lightness); none for a class never coloured.
    static std::optional<QColor> colour(Tag tag);
    static std::optional<Tag> tagForMenuTag(int menuTag);
    // Whether a paragraph's words are coloured at all.
    static bool isColourable(const Paragraph &paragraph);

    explicit QHPartsOfSpeechController(QHEditorTextView *textView = nullptr);

    void setTextView(QHEditorTextView *textView);
    bool persistsToDefaults() const { return m_persistsToDefaults; }
    void setPersistsToDefaults(bool persists) { m_persistsToDefaults = persists; }
    bool isEnabled() const { return m_enabled; }
    const QSet<Tag> &selectedTags() const { return m_selectedTags; }
    // Enabled with at least one class chosen.
    bool isActive() const { return m_enabled && !m_selectedTags.isEmpty(); }
    std::function<void()> onStateChange;

    void loadFromSettings();
    void setEnabled(bool enabled);
    void toggleTag(Tag tag);
    void clearTags();
    void colourAll();
    // Colours the paragraphs from the one at range's start to the one at its end.
    void colourParagraphs(QHRange touching);
    void clearColouring();

private:
    void colourParagraph(QHRange range, const QString &text);
    void storeSelections();
    void recolour();

    QPointer<QHEditorTextView> m_textView;
    bool m_enabled = false;
    QSet<Tag> m_selectedTags;
    bool m_persistsToDefaults = true;
};
