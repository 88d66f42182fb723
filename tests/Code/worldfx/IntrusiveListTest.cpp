/*
 * Drives a doubly linked list whose links sit inside the listed objects, so the list only points
 * at nodes that live on each test's stack. After each change ExpectList compares the whole chain
 * in both directions, which catches a link mended on one side only. AddToHead and Remove are both
 * expected to return the count from before the change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Code/worldfx/IntrusiveList.h"

namespace {

struct ListedThing {
    CIntrusiveListNode node;
    int32_t id;
};

// Head-to-tail and tail-to-head walks agree with the expected order, the count matches and the ends have null links.
void ExpectList(const CIntrusiveList& list, const std::vector<const CIntrusiveListNode*>& expected)
{
    ASSERT_EQ(list.GetCount(), static_cast<int32_t>(expected.size()));
    if (expected.empty()) {
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
        return;
    }
    EXPECT_EQ(list.head->prev, nullptr);
    EXPECT_EQ(list.tail->next, nullptr);
    const CIntrusiveListNode* n = list.head;
    // The assertion has to leave the helper on a mismatch: a chain that ends early would otherwise
    // have next read from a null node.
    for (size_t i = 0; i < expected.size(); ++i, n = n->next)
        ASSERT_EQ(n, expected[i]) << "forward " << i;
    EXPECT_EQ(n, nullptr);
    n = list.tail;
    // The index is unsigned, so it is tested before it is lowered: three nodes are visited as 2,
    // 1, 0 without wrapping.
    for (size_t i = expected.size(); i-- > 0; n = n->prev)
        ASSERT_EQ(n, expected[i]) << "backward " << i;
    EXPECT_EQ(n, nullptr);
}

TEST(IntrusiveListTest, AddRemovePopAndClearKeepTheLinksConsistent)
{
    ListedThing a{{}, 1}, b{{}, 2}, c{{}, 3};
    CIntrusiveList list;
    ExpectList(list, {});
    EXPECT_EQ(list.PopHead(), nullptr);
    ExpectList(list, {});

    EXPECT_EQ(list.AddToHead(&a.node), 0);
    ExpectList(list, {&a.node});
    EXPECT_EQ(list.PopHead(), &a.node);
    ExpectList(list, {});

    EXPECT_EQ(list.AddToHead(&a.node), 0);
    EXPECT_EQ(list.AddToHead(&b.node), 1);
    EXPECT_EQ(list.AddToHead(&c.node), 2);
    ExpectList(list, {&c.node, &b.node, &a.node});   // the newest first

    EXPECT_EQ(list.Remove(&b.node), 3);   // middle
    ExpectList(list, {&c.node, &a.node});
    EXPECT_EQ(b.node.prev, &c.node) << "a removed node keeps its own links";
    EXPECT_EQ(b.node.next, &a.node);

    EXPECT_EQ(list.Remove(&c.node), 2);   // head: its successor becomes the head
    ExpectList(list, {&a.node});
    list.AddToHead(&b.node);
    list.AddToHead(&c.node);
    EXPECT_EQ(list.Remove(&a.node), 3);   // tail: its predecessor becomes the tail
    ExpectList(list, {&c.node, &b.node});

    EXPECT_EQ(list.PopHead(), &c.node);
    ExpectList(list, {&b.node});

    list.AddToHead(&a.node);
    list.Clear();
    ExpectList(list, {});
    // a was put in front of b, and its link still points there although the list is empty.
    EXPECT_EQ(a.node.next, &b.node) << "clearing leaves the nodes alone";
}

// Positions count from 0 at the chosen end; a negative one gives that end's own node, and one past
// the last gives null.
TEST(IntrusiveListTest, GetNthCountsFromEitherEnd)
{
    ListedThing t[3] = {{{}, 0}, {{}, 1}, {{}, 2}};
    CIntrusiveList list;
    EXPECT_EQ(list.GetNth(true, 0), nullptr);
    EXPECT_EQ(list.GetNth(false, 0), nullptr);
    for (ListedThing& x : t)
        list.AddToHead(&x.node);   // order from the head: 2, 1, 0
    struct Case {
        bool fromHead;
        int32_t n;
        const CIntrusiveListNode* expected;
    } cases[] = {
        {true, 0, &t[2].node},  {true, 1, &t[1].node},  {true, 2, &t[0].node},  {true, 3, nullptr},
        {true, 7, nullptr},     {true, -4, &t[2].node}, {false, 0, &t[0].node}, {false, 1, &t[1].node},
        {false, 2, &t[2].node}, {false, 3, nullptr},    {false, -1, &t[0].node},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.GetNth(c.fromHead, c.n), c.expected) << c.fromHead << " " << c.n;
}

#ifndef NDEBUG
// Each EXPECT_DEATH statement runs in a child process, so the list here still holds just a for the
// second check. As the only node, a has null links on both sides, so its links alone cannot show
// that it is listed.
TEST(IntrusiveListDeathTest, MisuseAssertsInDebugBuilds)
{
    ListedThing a{{}, 1}, b{{}, 2};
    CIntrusiveList list;
    list.AddToHead(&a.node);
    EXPECT_DEATH(list.AddToHead(&a.node), "already listed");
    EXPECT_DEATH(list.Remove(&b.node), "not in this list");
}
#endif

} // namespace
