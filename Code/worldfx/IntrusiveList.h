#pragma once
#include <cassert>
#include <cstdint>

// Doubly linked lists that never allocate: every listed object starts with a node, and the list only relinks those
// nodes. The objects belong to whoever allocated them.
struct CIntrusiveListNode {
    CIntrusiveListNode* prev = nullptr;
    CIntrusiveListNode* next = nullptr;
};

class CIntrusiveList {
public:
    CIntrusiveListNode* head = nullptr;
    CIntrusiveListNode* tail = nullptr;
    int32_t count = 0;

    // Answers the count before the insertion.
    int32_t AddToHead(CIntrusiveListNode* node)
    {
        assert(!Contains(node) && "node already listed");
        return AddUnlistedToHead(node);
    }

    // AddToHead for a node the caller knows to be in no list (a cleared list refilled), without the debug build's
    // walk of the list.
    int32_t AddUnlistedToHead(CIntrusiveListNode* node)
    {
        const int32_t before = count;
        node->prev = nullptr;
        node->next = head;
        if (head)
            head->prev = node;
        else
            tail = node;
        head = node;
        ++count;
        return before;
    }

    // Answers the count before the removal; the node keeps its own links.
    int32_t Remove(CIntrusiveListNode* node)
    {
        assert(Contains(node) && "node not in this list");
        const int32_t before = count;
        if (node->next)
            node->next->prev = node->prev;
        else
            tail = node->prev;
        if (node->prev)
            node->prev->next = node->next;
        else
            head = node->next;
        --count;
        return before;
    }

    // The former head, or null when empty.
    CIntrusiveListNode* PopHead()
    {
        CIntrusiveListNode* node = head;
        if (node)
            Remove(node);
        return node;
    }

    // Forgets every node without touching them.
    void Clear()
    {
        head = tail = nullptr;
        count = 0;
    }

    int32_t GetCount() const { return count; }

    // The node n steps from the head (or from the tail), or null past the end; n below 1 gives the end itself.
    CIntrusiveListNode* GetNth(bool fromHead, int32_t n) const
    {
        CIntrusiveListNode* node = fromHead ? head : tail;
        for (int32_t i = 0; i < n && node; ++i)
            node = fromHead ? node->next : node->prev;
        return node;
    }

private:
#ifndef NDEBUG
    bool Contains(const CIntrusiveListNode* node) const
    {
        for (const CIntrusiveListNode* n = head; n; n = n->next)
            if (n == node)
                return true;
        return false;
    }
#endif
};
