/*
 * Checks the values behind the sidebar's rows without a window, a collection or an event loop. A
 * hash of tag paths and counts is built into a tree, whose map of children by path then decides
 * which note filter a tag row stands for. Items are compared by kind and by all they carry, and a
 * set of strings made from tags and items tells whether the row structure has changed. Ids are
 * created fresh in each test, so expected texts are put together from them.
 */
#include "Quillhive/SidebarOutline/SidebarItem.h"

#include <gtest/gtest.h>

namespace {

// "name(count)" per node, children in brackets, in display order.
QString shape(const QList<std::shared_ptr<TagTreeNode>> &nodes)
{
    QStringList parts;
    for (const auto &node : nodes) {
        QString part = QStringLiteral("%1(%2)").arg(node->name).arg(node->noteCount);
        // A leaf gets no brackets, so a tree from "a/b" alone with count 2 reads a(0)[b(2)].
        if (!node->children.isEmpty())
            part += u'[' + shape(node->children) + u']';
        parts.append(part);
    }
    return parts.join(u' ');
}

} // namespace

// A parent missing from the counts is made with 0 and does not add up its children. In "a//b" the
// empty part is dropped, and the node b shows 0 because the count was given for the path with two
// slashes. A lone "/" yields no node. The hash has no order, so the order of siblings comes from
// the build.
TEST(SidebarTagTree, CountsAreTakenAsGivenAndPathsSplitIntoNodes)
{
    const struct {
        QHash<QString, int> counts;
        const char *tree;
    } cases[] = {
        { { { "a", 3 }, { "a/b", 2 } }, "a(3)[b(2)]" },
        { { { "a/b", 2 } }, "a(0)[b(2)]" },
        { { { "a//b", 1 } }, "a(0)[b(0)]" },
        { { { "Work", 1 }, { "work", 2 } }, "Work(1) work(2)" },
        { { { "b", 1 }, { "A", 1 }, { "c/z", 1 }, { "c/Y", 1 } }, "A(1) b(1) c(0)[Y(1) z(1)]" },
        { { { "/", 4 } }, "" },
    };
    for (const auto &c : cases) {
        const SidebarTagTree tree = SidebarTagTree::build(c.counts);
        EXPECT_EQ(shape(tree.roots), QString::fromUtf8(c.tree));
    }
    const SidebarTagTree tree = SidebarTagTree::build({ { "a", 3 }, { "a/b", 2 } });
    // Stops the test here on an empty list, since first() below needs an element.
    ASSERT_EQ(tree.childrenByPath.value("a").size(), 1);
    EXPECT_EQ(tree.childrenByPath.value("a").first()->fullPath, QStringLiteral("a/b"));
    // A leaf has an entry of its own with an empty list. value() returns an empty list for a
    // missing key too, so contains is checked separately.
    ASSERT_TRUE(tree.childrenByPath.contains("a/b"));
    EXPECT_TRUE(tree.childrenByPath.value("a/b").isEmpty());
}

TEST(SidebarItem, IdentityCoversEveryValueAndTagsSelectTheirPrefixOnlyWithChildren)
{
    // One id serves both names, so the inequality below can come only from the name.
    const QUuid id = QUuid::createUuid();
    EXPECT_EQ(SidebarItem::savedQuery(id, "A"), SidebarItem::savedQuery(id, "A"));
    EXPECT_NE(SidebarItem::savedQuery(id, "A"), SidebarItem::savedQuery(id, "B"));
    EXPECT_NE(SidebarItem::tagNode("a", "a"), SidebarItem::tagNode("A", "A"));
    EXPECT_NE(SidebarItem::sectionHeader(SidebarSection::library), SidebarItem::sectionHeader(SidebarSection::tags));
    // Equal items must hash alike, or lookups in a QHash or QSet would miss them.
    EXPECT_EQ(qHash(SidebarItem::externalDir(id, "x/y", "y")), qHash(SidebarItem::externalDir(id, "x/y", "y")));
    EXPECT_FALSE(SidebarSections::fromRawValue(3));

    const SidebarTagTree tree = SidebarTagTree::build({ { "a", 1 }, { "a/b", 1 } });
    // The tag a has a child and selects its prefix. The leaf a/b has an empty list and zz no entry
    // at all, and both select the exact tag.
    EXPECT_EQ(
        SidebarItems::filter(SidebarItem::tagNode("a", "a"), tree.childrenByPath), QHDocListFilter::tagPrefix("a"));
    EXPECT_EQ(SidebarItems::filter(SidebarItem::tagNode("a/b", "b"), tree.childrenByPath), QHDocListFilter::tag("a/b"));
    EXPECT_EQ(SidebarItems::filter(SidebarItem::tagNode("zz", "zz"), tree.childrenByPath), QHDocListFilter::tag("zz"));
    EXPECT_EQ(SidebarItems::filter(SidebarItem::savedQuery(id, "q"), {}), QHDocListFilter::savedQuery(id));
    // The Tasks row stands for no note filter, so callers must handle an empty result.
    EXPECT_FALSE(SidebarItems::filter(SidebarItem::simple(SidebarItem::Kind::tasks), {}));
}

TEST(SidebarItem, TheFingerprintFollowsNamesButNotCounts)
{
    const QUuid id = QUuid::createUuid();
    const QList<SidebarItem> queries { SidebarItem::savedQuery(id, "Open") };
    const QSet<QString> base = SidebarItems::structureFingerprint({ { "a", 1 } }, queries, {}, false, {});
    // Only the count moves, from 1 to 7, so the sets stay equal; renaming the query below changes
    // them.
    EXPECT_EQ(base, SidebarItems::structureFingerprint({ { "a", 7 } }, queries, {}, false, {}));
    EXPECT_NE(base,
        SidebarItems::structureFingerprint({ { "a", 1 } }, { SidebarItem::savedQuery(id, "Closed") }, {}, false, {}));
    EXPECT_TRUE(base.contains(QStringLiteral("q:") + SidebarItems::idText(id) + QStringLiteral(":Open")));
    const QList<SidebarItem> external { SidebarItem::externalFolder(id, "F"), SidebarItem::externalUnavailable(id, "G"),
        SidebarItem::simple(SidebarItem::Kind::externalAddFolder) };
    // The row for adding a folder leaves no entry. Available and unavailable folders get different
    // prefixes, so a folder that becomes unavailable changes the set even under the same name.
    EXPECT_EQ(SidebarItems::structureFingerprint({}, {}, {}, true, external),
        QSet<QString>({ "xsection", "x:" + SidebarItems::idText(id) + ":F", "xu:" + SidebarItems::idText(id) + ":G" }));
    // With the flag off the external items are left out, although the list is passed.
    EXPECT_TRUE(SidebarItems::structureFingerprint({}, {}, {}, false, external).isEmpty());
}
