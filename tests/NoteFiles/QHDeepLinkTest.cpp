/*
 * Checks which quillhive links QHDeepLinkTarget::fromUrl understands, and that links from
 * QHDeepLinkBuilder come back as the target they were built from. Three results are told apart: a
 * target, unreadable() when the host is known but the parameters name nothing usable, and nullopt
 * when the link is not one the reader handles. The read helper passes the text through QUrl first,
 * so the cases cover both steps together.
 */
#include "QHCore/NoteFiles/QHDeepLink.h"

#include <gtest/gtest.h>

namespace {
const QUuid kNote = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
// Made of letters so that the expected links show ids written in upper case; kNote has digits only
// and would look the same in either case.
const QUuid kTask = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));

std::optional<QHDeepLinkTarget> read(const QString &link)
{
    return QHDeepLinkTarget::fromUrl(QUrl(link));
}
} // namespace

TEST(QHDeepLink, BuiltLinksReadBack)
{
    EXPECT_EQ(QHDeepLinkBuilder::note(kNote), u"quillhive://open?id=11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(read(QHDeepLinkBuilder::note(kNote)), QHDeepLinkTarget::note(kNote));

    const auto withCollection = QHDeepLinkBuilder::task(kTask, kNote, kNote);
    ASSERT_TRUE(withCollection);
    EXPECT_EQ(*withCollection,
        u"quillhive://task?id=AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE&note=11111111-2222-3333-4444-555555555555"
        "&collection=11111111-2222-3333-4444-555555555555");
    // The collection is written into the link but is not part of the target, so links with and
    // without it read back equal.
    EXPECT_EQ(read(*withCollection), QHDeepLinkTarget::task(kTask, kNote));
    EXPECT_EQ(read(*QHDeepLinkBuilder::task(kTask, kNote, std::nullopt)), QHDeepLinkTarget::task(kTask, kNote));
}

TEST(QHDeepLink, ReadsLinksOfTheSchemeAndKnownHosts)
{
    const QString id = QStringLiteral("11111111-2222-3333-4444-555555555555");
    struct Case {
        QString link;
        std::optional<QHDeepLinkTarget> expected;
    };
    // Scheme and host ignore case, parameter names do not. A bad id falls back to uuid, but a
    // second id is not tried: id=nope&id=… stays unreadable. A task link needs its note as well.
    const Case cases[] = {
        { "QUILLHIVE://OPEN?id=" + id, QHDeepLinkTarget::note(kNote) },
        { "quillhive://Open?id=" + id.toLower(), QHDeepLinkTarget::note(kNote) },
        { "quillhive://open?ID=" + id, QHDeepLinkTarget::unreadable() },
        { "quillhive://open?id=nope", QHDeepLinkTarget::unreadable() },
        { "quillhive://open?id=nope&uuid=" + id, QHDeepLinkTarget::note(kNote) },
        { "quillhive://open?uuid=" + id + "&title=Plan", QHDeepLinkTarget::note(kNote) },
        { "quillhive://open?id=nope&id=" + id, QHDeepLinkTarget::unreadable() },
        { "quillhive://open?title=Weekly%20Plan", QHDeepLinkTarget::titled(QStringLiteral("Weekly Plan")) },
        { "quillhive://open?title=", QHDeepLinkTarget::unreadable() },
        { "quillhive://open", QHDeepLinkTarget::unreadable() },
        { "quillhive://task?id=" + id, QHDeepLinkTarget::unreadable() },
        { "quillhive://new?title=x", std::nullopt },
        { "quillhive://daily", std::nullopt },
        { "https://open?id=" + id, std::nullopt },
        { "open?id=" + id, std::nullopt },
    };
    for (const Case &c : cases)
        EXPECT_EQ(read(c.link), c.expected) << c.link.toStdString();
}
