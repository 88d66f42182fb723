#pragma once
#include <cstdint>
#include <vector>

// INTERIM: the game core's area quad tree CRectTreeNode (S09 builds the real one); one flat list, every item is
// offered to the callback, which tests the point itself
class CRectTreeNode {
public:
    struct Rect { float minX, maxY, maxX, minY; };
    typedef void (*Callback)(float x, float y, void* item);

    CRectTreeNode(const Rect& area, int32_t depth) : m_area(area), m_depth(depth) {}
    void Insert(void* item, const Rect& rect) { m_items.push_back({item, rect}); }
    void Erase(void* item)
    {
        for (size_t i = 0; i < m_items.size();)
            if (m_items[i].item == item) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
            else i++;
    }
    void ForEachAt(float x, float y, Callback cb) const
    {
        for (const Entry& e : m_items)
            cb(x, y, e.item);
    }

private:
    struct Entry { void* item; Rect rect; };
    Rect m_area;
    int32_t m_depth;
    std::vector<Entry> m_items;
};
