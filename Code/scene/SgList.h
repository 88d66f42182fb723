#pragma once
#include <cstddef>

// Intrusive circular doubly linked list. A head is a link that points at itself when empty.
struct SgLink {
    SgLink* next;
    SgLink* prev;
};

inline void SgLinkInit(SgLink* head) { head->next = head->prev = head; }
inline bool SgLinkIsEmpty(const SgLink* head) { return head->next == head; }

inline void SgLinkAddFront(SgLink* head, SgLink* link)
{
    link->next = head->next;
    link->prev = head;
    head->next->prev = link;
    head->next = link;
}

inline void SgLinkAddBack(SgLink* head, SgLink* link)
{
    link->prev = head->prev;
    link->next = head;
    head->prev->next = link;
    head->prev = link;
}

inline void SgLinkRemove(SgLink* link)
{
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = link->prev = link;
}

// The record that holds `link` as its member `member`.
#define SG_LINK_OWNER(link, Type, member) \
    (reinterpret_cast<Type*>(reinterpret_cast<char*>(link) - offsetof(Type, member)))
