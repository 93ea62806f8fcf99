/*
 * Colours words by their part of speech, using temporary foreground colours in the layout manager.
 * Settings and menu choices end up in m_enabled and m_selectedTags; a change made here is stored
 * if persistence is on, then drawn, then announced through onStateChange. colourAll redoes the
 * whole text and colourParagraphs just the paragraphs around a range; both remove old colours,
 * filter with isColourable and leave the words to colourParagraph. Focus dimming writes the same
 * attribute, so its controller calls colourParagraphs before it lays the faint colour.
 */
#include "Quillhive/Editor/QHPartsOfSpeechController.h"

#include "QHCore/DocumentModel/QHDocumentCore.h"
#include "QHCore/Rendering/QHInlineKeys.h"
#include "QHPlatform/QHTextAttributes.h"
#include "Quillhive/Themes/QHEditorColors.h"
#include "Quillhive/EditorLayout/macOSLayoutManager.h"
#include "Quillhive/EditorLayout/macOSMarkupRenderer.h"
#include "Quillhive/EditorTextView/QHEditorTextView.h"
#include "Quillhive/Settings/QHEditorSettings.h"

#include <algorithm>

// The position in this list is the menu tag that tagForMenuTag looks up, so reordering rows
// changes what a menu tag means. A row added here also needs a colour in colour(), or its words
// are skipped.
const QList<QHPartsOfSpeechController::Row> &QHPartsOfSpeechController::partOfSpeechRows()
{
    static const QList<Row> rows {
        { QStringLiteral("Verbs"), Tag::verb },
        { QStringLiteral("Adjectives"), Tag::adjective },
        { QStringLiteral("Adverbs"), Tag::adverb },
        { QStringLiteral("Nouns"), Tag::noun },
        { QStringLiteral("Pronouns"), Tag::pronoun },
        { QStringLiteral("Prepositions"), Tag::preposition },
        { QStringLiteral("Conjunctions"), Tag::conjunction },
        { QStringLiteral("Determiners"), Tag::determiner },
    };
    return rows;
}

std::optional<QColor> QHPartsOfSpeechController::colour(Tag tag)
{
    using namespace QHEditorColors;
    switch (tag) {
    case Tag::verb:
        return systemBlue();
    case Tag::adjective:
        return systemGreen();
    case Tag::adverb:
        return systemOrange();
    case Tag::noun:
        return systemPurple();
    case Tag::pronoun:
        return systemPink();
    case Tag::preposition:
        return systemTeal();
    case Tag::conjunction:
        return systemBrown();
    case Tag::determiner:
        return systemIndigo();
    default:
        return std::nullopt;
    }
}

std::optional<QHPartsOfSpeechController::Tag> QHPartsOfSpeechController::tagForMenuTag(int menuTag)
{
    // With eight rows, 3 gives the noun tag, while -1 and 8 give none.
    if (menuTag < 0 || menuTag >= partOfSpeechRows().size())
        return std::nullopt;
    return partOfSpeechRows().at(menuTag).tag;
}

bool QHPartsOfSpeechController::isColourable(const Paragraph &paragraph)
{
    // These flags rule a paragraph out whatever its kind, so a list item inside a comment stays
    // uncoloured.
    if (paragraph.inCodeBlock || paragraph.inTable || paragraph.inComment)
        return false;
    using Case = ParagraphType::Case;
    switch (paragraph.type.kind) {
    case Case::heading:
    case Case::ordered:
    case Case::unordered:
    case Case::blockQuote:
    case Case::undefined:
        return true;
    default:
        return false;
    }
}

QHPartsOfSpeechController::QHPartsOfSpeechController(QHEditorTextView *textView)
    : m_textView(textView)
{
}

void QHPartsOfSpeechController::setTextView(QHEditorTextView *textView)
{
    m_textView = textView;
}

// Replaces the selection with the stored one and drops names the tagger does not know. Nothing is
// drawn or announced.
void QHPartsOfSpeechController::loadFromSettings()
{
    const QHEditorSettings &settings = QHEditorSettings::shared();
    m_enabled = settings.partsOfSpeechEnabled();
    m_selectedTags.clear();
    for (const QString &name : settings.partsOfSpeechSelections()) {
        if (const std::optional<Tag> tag = QHLexicalTagger::fromRawValue(name))
            m_selectedTags.insert(*tag);
    }
}

void QHPartsOfSpeechController::storeSelections()
{
    if (!m_persistsToDefaults)
        return;
    QSet<QString> names;
    // Stored as the tagger's raw names, which loadFromSettings turns back into tags.
    for (Tag tag : std::as_const(m_selectedTags))
        names.insert(QHLexicalTagger::rawValue(tag));
    QHEditorSettings::shared().setPartsOfSpeechSelections(names);
}

void QHPartsOfSpeechController::recolour()
{
    if (isActive())
        colourAll();
    else
        clearColouring();
}

void QHPartsOfSpeechController::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_persistsToDefaults)
        QHEditorSettings::shared().setPartsOfSpeechEnabled(enabled);
    recolour();
    if (onStateChange)
        onStateChange();
}

void QHPartsOfSpeechController::toggleTag(Tag tag)
{
    // remove answers whether the tag was there, so a tag that was not selected gets added.
    if (!m_selectedTags.remove(tag))
        m_selectedTags.insert(tag);
    storeSelections();
    recolour();
    if (onStateChange)
        onStateChange();
}

void QHPartsOfSpeechController::clearTags()
{
    m_selectedTags.clear();
    storeSelections();
    clearColouring();
    if (onStateChange)
        onStateChange();
}

// Works whether or not colouring is active, since recolour calls it just when it is not.
void QHPartsOfSpeechController::clearColouring()
{
    if (!m_textView || !m_textView->textStorage() || m_textView->textStorage()->length() == 0)
        return;
    QHTemporaryAttributes &temporary = m_textView->layoutManager().temporaryAttributes();
    temporary.removeAttribute(
        QHTextAttributes::foregroundColor(), { 0, std::min(m_textView->textStorage()->length(), temporary.length()) });
    m_textView->viewport()->update();
}

// Adds colours without removing old ones, which the callers do first. They must also have checked
// that the view and its storage exist.
void QHPartsOfSpeechController::colourParagraph(QHRange range, const QString &text)
{
    QHTextStorage *storage = m_textView->textStorage();
    QHTemporaryAttributes &temporary = m_textView->layoutManager().temporaryAttributes();
    const qsizetype length = std::min(storage->length(), temporary.length());
    for (const QHLexicalTagger::TaggedWord &word : QHLexicalTagger::tag(text.mid(range.location, range.length))) {
        if (!m_selectedTags.contains(word.tag))
            continue;
        const std::optional<QColor> colour = QHPartsOfSpeechController::colour(word.tag);
        // The tagger counts from the paragraph's start: in a paragraph at 40, a word at {5, 4}
        // lies at {45, 4} in the text.
        const QHRange at { word.range.location + range.location, word.range.length };
        if (!colour || at.end() > length)
            continue;
        // Inline code is recognised by the word's first character alone.
        if (storage->attribute(QHInlineKeys::qhInlineCode(), at.location).isValid())
            continue;
        temporary.addAttribute(QHTextAttributes::foregroundColor(), *colour, at);
    }
}

void QHPartsOfSpeechController::colourAll()
{
    if (!isActive() || !m_textView)
        return;
    QHTextStorage *storage = m_textView->textStorage();
    QHDocumentCore *core = m_textView->core();
    if (!storage || storage->length() == 0 || !core)
        return;
    QHTemporaryAttributes &temporary = m_textView->layoutManager().temporaryAttributes();
    // Storage and attributes can differ in length, so the shorter one bounds the work. A paragraph
    // reaching past it is left out whole, not cut.
    const qsizetype length = std::min(storage->length(), temporary.length());
    temporary.removeAttribute(QHTextAttributes::foregroundColor(), { 0, length });
    const QString text = storage->string();
    for (const Paragraph &paragraph : core->paragraphs()) {
        const QHRange range = paragraph.range;
        if (range.length > 0 && range.end() <= length && isColourable(paragraph))
            colourParagraph(range, text);
    }
    m_textView->viewport()->update();
}

void QHPartsOfSpeechController::colourParagraphs(QHRange touching)
{
    if (!isActive() || !m_textView)
        return;
    QHTextStorage *storage = m_textView->textStorage();
    QHDocumentCore *core = m_textView->core();
    if (!storage || storage->length() == 0 || !core)
        return;
    const std::optional<qsizetype> first = core->findParagraphIndex({ touching.location, 0 });
    if (!first)
        return;
    // Keeps the end inside the text but not before the start: {30, 20} in a text of 40 ends at 40.
    const qsizetype end = std::max(touching.location, std::min(storage->length(), touching.end()));
    const QHParagraphList &paragraphs = core->paragraphs();
    // The end is the position just after the range, so the paragraph found there is redone too. If
    // none is found the loop covers the first paragraph alone, and the last index bounds it in
    // either case.
    const qsizetype last = std::min(core->findParagraphIndex({ end, 0 }).value_or(*first), paragraphs.size() - 1);
    QHTemporaryAttributes &temporary = m_textView->layoutManager().temporaryAttributes();
    const qsizetype length = std::min(storage->length(), temporary.length());
    const QString &text = storage->string();
    for (qsizetype index = *first; index <= last; ++index) {
        const Paragraph &paragraph = paragraphs.at(index);
        const QHRange range = paragraph.range;
        if (range.length == 0 || range.end() > length)
            continue;
        // Removed before the isColourable test, so a paragraph that no longer qualifies loses its
        // old colours. Paragraphs outside the loop keep theirs.
        temporary.removeAttribute(QHTextAttributes::foregroundColor(), range);
        if (isColourable(paragraph))
            colourParagraph(range, text);
    }
    m_textView->viewport()->update();
}
