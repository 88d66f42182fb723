#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/Core/WorldEntity.h"

struct CEntityListNode;
class CEntityPool;

// Fixed-depth quad tree over rectangular areas; items are stored in every leaf their rectangle overlaps.
class CRectTreeNode {
public:
    static constexpr int32_t kPoolCount = 400;

    CRectF m_rect;
    CEntityListNode* m_items = nullptr;
    CRectTreeNode* m_children[4] = {};
    int32_t m_level;

    CRectTreeNode(const CRectF& rect, int32_t level);
    ~CRectTreeNode();
    CRectTreeNode(const CRectTreeNode&) = delete;
    CRectTreeNode& operator=(const CRectTreeNode&) = delete;

    static void InitPool();
    static void ShutdownPool();
    static CEntityPool* GetPool() { return ms_pool; }
    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);

    // False when a node or list node could not be allocated (the item then misses some leaves).
    bool Insert(void* item, const CRectF& rect);
    void Erase(void* item);
    // Drops every item list without touching its nodes (for when their pool is already gone).
    void ForgetItems();
    // Pushes items onto out; false when the list-node pool ran out.
    bool FindInRect(const CRectF& rect, CEntityListNode*& out) const;
    bool FindAtPoint(const CVec2& point, CEntityListNode*& out) const;
    // The query record starts with the point's x and y; returns the last callback result.
    using Callback = int32_t (*)(void* query, void* item);
    int32_t ForEachAtPoint(void* query, Callback callback) const;

    CRectF QuarterRect(int32_t quarter) const;
    int32_t QuarterOf(float x, float y) const;

private:
    static CEntityPool* ms_pool;
};
