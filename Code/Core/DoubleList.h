#pragma once

// Doubly linked lists threaded through the nodes' own prev and next pointers, the head held by the owner.

template <typename T>
void DListUnlink(T*& head, T* node)
{
    if (node->prev)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

template <typename T>
void DListPushFront(T*& head, T* node)
{
    node->prev = nullptr;
    node->next = head;
    if (head)
        head->prev = node;
    head = node;
}
