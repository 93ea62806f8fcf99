/*
 * Covers the two decisions behind dropping a note nobody wrote in: whether its text holds anything
 * to keep, and whether the note as a whole may go. One test feeds bare strings to hasNoContent;
 * the other starts from facts that allow the discard and varies them.
 */
#include "QHCore/NoteFormat/QHUntouchedNote.h"

#include <gtest/gtest.h>

namespace {

// Gives facts that pass isDiscardable when the text is empty, so a test that spoils one field
// shows that this field alone blocks the discard.
QHUntouchedNote::Facts untitledNote(const QString &text)
{
    QHUntouchedNote::Facts facts;
    facts.createdHere = true;
    facts.displayName = QStringLiteral("Untitled");
    facts.text = text;
    return facts;
}

} // namespace

TEST(QHUntouchedNote, ContentThatIsNothingWorthKeeping)
{
    struct Case {
        const char *text;
        bool discard;
    };
    // Slash, hyphen and digit belong to a tag, so "#a/b-c #x1" is two tags; the dot in "#in.box"
    // makes it plain text.
    const Case cases[] = {
        { "", true },
        { "  \n\t\n ", true },
        { "#inbox #later", true },
        { "- [ ] ", true },
        { "- [ ]", true },
        { "> ", true },
        { "1. ", true },
        { "* #inbox", true },
        { "> [!note] ", true },
        { "# ", false }, // heading marks stay: "#" alone is not a tag
        { "word", false },
        { "#inbox word", false },
        { "- [ ] buy milk", false },
        { "#in.box", false },
        { "#a/b-c #x1", true },
        { "| | |", true },
        { "| a | b |", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(QHUntouchedNote::hasNoContent(QString::fromUtf8(c.text)), c.discard) << c.text;
}

TEST(QHUntouchedNote, OnlyUntitledNewNotesWithoutPropertiesAreCandidates)
{
    EXPECT_TRUE(QHUntouchedNote::isDiscardable(untitledNote(QStringLiteral("- [ ] "))));

    auto locked = untitledNote({});
    locked.nameLocked = true;
    auto daily = untitledNote({});
    daily.isDailyNote = true;
    auto named = untitledNote({});
    named.displayName = QStringLiteral("Shopping");
    auto withProperties = untitledNote({});
    withProperties.hasUserProperties = true;
    auto openedFromDisk = untitledNote({});
    openedFromDisk.createdHere = false;
    for (const auto &facts : { locked, daily, named, withProperties, openedFromDisk })
        EXPECT_FALSE(QHUntouchedNote::isDiscardable(facts)) << facts.displayName.toStdString();

    // Spaces around the name do not count: "  Untitled " is still "Untitled".
    auto spaced = untitledNote({});
    spaced.displayName = QStringLiteral("  Untitled ");
    EXPECT_TRUE(QHUntouchedNote::isDiscardable(spaced));
}
