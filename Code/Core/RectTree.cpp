/*
 * Files items by rectangle in a quad tree whose nodes come from a fixed pool. Insert creates
 * children only where an item reaches, down to level 0, where the items are kept. Rectangle
 * queries follow every overlapping child, while point queries follow a single path from the root.
 * An item spanning several leaves is passed on once for each leaf a rectangle query visits.
 */
#include "Code/Core/RectTree.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/EntityPools.h"
#include "OS/OsLog.h"

CEntityPool* CRectTreeNode::ms_pool = nullptr;

namespace {

bool s_warned = false;

void WarnExhausted()
{
    if (!s_warned) {
        OsLogString("Area tree: node pool or list nodes exhausted");
        s_warned = true;
    }
}

} // namespace

void CRectTreeNode::InitPool()
{
    if (!ms_pool)
        ms_pool = new CEntityPool(kPoolCount, sizeof(CRectTreeNode));
}

void CRectTreeNode::ShutdownPool()
{
    delete ms_pool;
    ms_pool = nullptr;
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor; Insert relies on that to detect a full pool.
void* CRectTreeNode::operator new(size_t) noexcept { return ms_pool ? ms_pool->Allocate() : nullptr; }

void CRectTreeNode::operator delete(void* p)
{
    if (ms_pool)
        ms_pool->Release(p);
}

CRectTreeNode::CRectTreeNode(const CRectF& rect, int32_t level) : m_rect(rect), m_level(level) {}

CRectTreeNode::~CRectTreeNode()
{
    for (CRectTreeNode*& child : m_children) {
        delete child;
        child = nullptr;
    }
    FreeEntityList(m_items);
}

CRectF CRectTreeNode::QuarterRect(int32_t quarter) const
{
    float midX = (m_rect.left + m_rect.right) * 0.5f;
    float midY = (m_rect.top + m_rect.bottom) * 0.5f;
    switch (quarter) {
    case 0: return CRectF{m_rect.left, m_rect.top, midX, midY};
    case 1: return CRectF{midX, m_rect.top, m_rect.right, midY};
    case 2: return CRectF{m_rect.left, midY, midX, m_rect.bottom};
    default: return CRectF{midX, midY, m_rect.right, m_rect.bottom};
    }
}

// Must number the quarters as QuarterRect does. In a square from 0 to 100, the point (75, 25)
// gives a = 0 and b = 1, so quarter 3. A point on a middle line goes to the right or upper side.
int32_t CRectTreeNode::QuarterOf(float x, float y) const
{
    float midX = (m_rect.left + m_rect.right) * 0.5f;
    float midY = (m_rect.top + m_rect.bottom) * 0.5f;
    int32_t a = x < midX ? 1 : 0;
    int32_t b = y < midY ? 1 : 0;
    return 1 - a + 2 * b;
}

bool CRectTreeNode::Insert(void* item, const CRectF& r)
{
    if (m_level == 0) {
        if (PushEntityList(m_items, item))
            return true;
        WarnExhausted();
        return false;
    }
    bool ok = true;
    for (int32_t q = 0; q < 4; ++q) {
        CRectF qr = QuarterRect(q);
        // The comparisons include the edges, so an item that only touches a middle line is stored
        // on both sides and a point lookup on the line still finds it.
        if (!(qr.left <= r.right && qr.right >= r.left && qr.bottom <= r.top && qr.top >= r.bottom))
            continue;
        if (!m_children[q]) {
            m_children[q] = new CRectTreeNode(qr, m_level - 1);
            if (!m_children[q]) {
                WarnExhausted();
                ok = false;
                continue;
            }
        }
        // The recursive call stands before ok, so an earlier failure does not keep the item out of
        // the remaining quarters.
        ok = m_children[q]->Insert(item, r) && ok;
    }
    return ok;
}

// The leaves holding an item are not recorded, so the whole tree is searched. Three children are
// handled by recursion and the fourth by the loop. Emptied nodes stay in place for later inserts.
void CRectTreeNode::Erase(void* item)
{
    CRectTreeNode* node = this;
    while (node) {
        RemoveFromEntityList(node->m_items, item);
        for (int32_t q = 0; q < 3; ++q)
            if (node->m_children[q])
                node->m_children[q]->Erase(item);
        node = node->m_children[3];
    }
}

void CRectTreeNode::ForgetItems()
{
    m_items = nullptr;
    for (CRectTreeNode* child : m_children)
        if (child)
            child->ForgetItems();
}

bool CRectTreeNode::FindInRect(const CRectF& r, CEntityListNode*& out) const
{
    bool ok = true;
    for (const CEntityListNode* n = m_items; n; n = n->next)
        ok = PushEntityList(out, n->item) && ok;
    if (m_level == 0)
        return ok;
    for (int32_t q = 0; q < 4; ++q) {
        const CRectTreeNode* child = m_children[q];
        if (!child)
            continue;
        const CRectF& qr = child->m_rect;
        if (qr.left <= r.right && qr.right >= r.left && qr.bottom <= r.top && qr.top >= r.bottom)
            ok = child->FindInRect(r, out) && ok;
    }
    return ok;
}

bool CRectTreeNode::FindAtPoint(const CVec2& p, CEntityListNode*& out) const
{
    bool ok = true;
    const CRectTreeNode* node = this;
    while (node) {
        for (const CEntityListNode* n = node->m_items; n; n = n->next)
            ok = PushEntityList(out, n->item) && ok;
        if (node->m_level == 0)
            break;
        // A child that was never created is null and ends the walk, since nothing was stored
        // there.
        node = node->m_children[node->QuarterOf(p.x, p.y)];
    }
    return ok;
}

int32_t CRectTreeNode::ForEachAtPoint(void* query, Callback callback) const
{
    float xy[2];
    // The point is copied first, so a callback that changes the query record cannot alter the path
    // down the tree.
    std::memcpy(xy, query, sizeof(xy));
    int32_t result = 0;
    const CRectTreeNode* node = this;
    while (node) {
        // The next link is read after the callback returns, so a callback must not erase the item
        // it is given. With no items the result stays 0.
        for (const CEntityListNode* n = node->m_items; n; n = n->next)
            result = callback(query, n->item);
        if (node->m_level == 0)
            break;
        node = node->m_children[node->QuarterOf(xy[0], xy[1])];
    }
    return result;
}
