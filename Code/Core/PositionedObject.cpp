/*
 * Lets objects live with just a position and heading and borrow a full matrix from a fixed pool
 * when they need one. Each entry sits in one of three doubly linked lists: free, reclaimable or
 * permanent. EnsureMatrix, GetFullMatrix and AdoptMatrix take reclaimable entries through Acquire,
 * which folds the oldest owner back to its simple placement when the free list is empty. A matrix
 * reference therefore holds only until its entry is reclaimed or released. While an object has a
 * pool matrix, that matrix is the truth and m_placement is stale until ReleaseMatrix refreshes it.
 */
#include "Code/Core/PositionedObject.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <cstdio>

#include "OS/OsLog.h"

namespace {

// Head and tail are sentinels outside the pool, so Unlink and InsertAfter need no null checks: a
// linked entry has a neighbour on both sides.
CMatrixLink s_freeHead, s_freeTail;
CMatrixLink s_reclaimHead, s_reclaimTail;
CMatrixLink s_permHead, s_permTail;
bool s_listsLinked = false;

CPlacementMatrix MakeIdentityMatrix()
{
    // The w fields are set by hand, so their values do not depend on what MakeIdentity writes.
    CPlacementMatrix m;
    m.MakeIdentity();
    m.rightW = m.forwardW = m.upW = m.positionW = 0.0f;
    return m;
}

const CPlacementMatrix s_identity = MakeIdentityMatrix();

void LinkSentinels()
{
    s_freeHead.next = &s_freeTail;
    s_freeTail.prev = &s_freeHead;
    s_reclaimHead.next = &s_reclaimTail;
    s_reclaimTail.prev = &s_reclaimHead;
    s_permHead.next = &s_permTail;
    s_permTail.prev = &s_permHead;
    s_listsLinked = true;
}

void Unlink(CMatrixLink* l)
{
    l->prev->next = l->next;
    l->next->prev = l->prev;
    l->prev = l->next = nullptr;
}

void InsertAfter(CMatrixLink* head, CMatrixLink* l)
{
    l->prev = head;
    l->next = head->next;
    head->next->prev = l;
    head->next = l;
}

int32_t CountList(const CMatrixLink* head, const CMatrixLink* tail)
{
    int32_t n = 0;
    for (const CMatrixLink* l = head->next; l != tail; l = l->next)
        ++n;
    return n;
}

} // namespace

CMatrixLink* CMatrixLinkPool::ms_entries = nullptr;
int32_t CMatrixLinkPool::ms_overflow = 0;

void CMatrixLinkPool::Init()
{
    if (ms_entries)
        return;
    LinkSentinels();
    ms_entries = new CMatrixLink[kCount];
    // Inserting from the last entry keeps entry 0 first after the head.
    for (int32_t i = kCount - 1; i >= 0; --i) {
        ms_entries[i].matrix.attached = nullptr;
        ms_entries[i].matrix.ownsAttached = 0;
        InsertAfter(&s_freeHead, &ms_entries[i]);
    }
}

void CMatrixLinkPool::Shutdown()
{
    if (!ms_entries)
        return;
    for (CMatrixLink* head : {&s_reclaimHead, &s_permHead}) {
        // Only the tail sentinel has a null next, so this stops when the list is empty. Each pass
        // must remove the first entry, which both branches do through Release.
        while (head->next->next) {
            CMatrixLink* l = head->next;
            if (l->owner)
                l->owner->ReleaseMatrix();
            else
                Release(l);
        }
    }
    delete[] ms_entries;
    ms_entries = nullptr;
    ms_overflow = 0;
    LinkSentinels();
}

CMatrixLink* CMatrixLinkPool::Acquire(CPositionedObject* owner, bool permanent)
{
    if (!s_listsLinked)
        LinkSentinels();
    CMatrixLink* target = permanent ? &s_permHead : &s_reclaimHead;
    CMatrixLink* l = s_freeHead.next;
    if (l == &s_freeTail) {
        // Entries join right behind the head, so the one before the tail has been in the list
        // longest.
        CMatrixLink* oldest = s_reclaimTail.prev;
        if (oldest != &s_reclaimHead) {
            // The oldest reclaimable owner continues with position and heading only.
            oldest->owner->ReleaseMatrix();
            l = s_freeHead.next;
        } else {
            // Every entry is permanent (or the pool was never created): an overflow entry keeps the caller
            // correct instead of leaving it without a matrix.
            l = new CMatrixLink;
            l->heapOwned = true;
            ++ms_overflow;
            OsLogFormat("Matrix pool exhausted: overflow matrix %d", ms_overflow);
            InsertAfter(target, l);
            l->owner = owner;
            return l;
        }
    }
    Unlink(l);
    InsertAfter(target, l);
    l->owner = owner;
    return l;
}

// A pool entry goes to the front of the free list and is the next one handed out. An overflow
// entry is deleted, so the caller must not touch it afterwards.
void CMatrixLinkPool::Release(CMatrixLink* l)
{
    l->owner = nullptr;
    Unlink(l);
    if (l->heapOwned) {
        --ms_overflow;
        delete l;
        return;
    }
    InsertAfter(&s_freeHead, l);
}

void CMatrixLinkPool::MakePermanent(CMatrixLink* l)
{
    Unlink(l);
    InsertAfter(&s_permHead, l);
}

// Before the lists are linked their next pointers are null, hence the guard. Overflow entries are
// counted in the list they were put in.
int32_t CMatrixLinkPool::CountFree() { return s_listsLinked ? CountList(&s_freeHead, &s_freeTail) : 0; }
int32_t CMatrixLinkPool::CountReclaimable() { return s_listsLinked ? CountList(&s_reclaimHead, &s_reclaimTail) : 0; }
int32_t CMatrixLinkPool::CountPermanent() { return s_listsLinked ? CountList(&s_permHead, &s_permTail) : 0; }

CPositionedObject::CPositionedObject() : m_placement{CVec3(0, 0, 0), 0.0f}, m_matrix(nullptr) {}

CPositionedObject::~CPositionedObject()
{
    ReleaseMatrix();
    // Late readers see the identity rather than a freed entry.
    m_matrix = const_cast<CPlacementMatrix*>(&s_identity);
}

const CPlacementMatrix& CPositionedObject::Identity() { return s_identity; }

// The shared identity set by the destructor counts as no matrix, so it is never handed to the pool
// as an entry.
bool CPositionedObject::HasPoolMatrix() const { return m_matrix && m_matrix != &s_identity; }

CMatrixLink* CPositionedObject::GetMatrixLink() const
{
    // The matrix is the first member, so its address is also the address of its link; moving it
    // would break the cast below.
    static_assert(offsetof(CMatrixLink, matrix) == 0);
    return HasPoolMatrix() ? reinterpret_cast<CMatrixLink*>(m_matrix) : nullptr;
}

void CPositionedObject::ReleaseMatrix()
{
    CMatrixLink* l = GetMatrixLink();
    if (!l)
        return;
    // Position and heading must be read before Release, which may delete the entry. Pitch and roll
    // are lost. A forward of (-1, 0) gives atan2(1, 0), a quarter turn.
    m_placement.position = m_matrix->position;
    m_placement.heading = std::atan2(-m_matrix->forward.x, m_matrix->forward.y);
    m_matrix = nullptr;
    CMatrixLinkPool::Release(l);
}

void CPositionedObject::EnsureMatrix()
{
    if (!HasPoolMatrix())
        m_matrix = &CMatrixLinkPool::Acquire(this, false)->matrix;
    m_matrix->MakeIdentity();
}

// An existing matrix keeps its contents and only changes list, while a new one starts as the
// identity without taking over m_placement.
void CPositionedObject::EnsurePermanentMatrix()
{
    if (HasPoolMatrix()) {
        CMatrixLinkPool::MakePermanent(GetMatrixLink());
        return;
    }
    m_matrix = &CMatrixLinkPool::Acquire(this, true)->matrix;
    m_matrix->MakeIdentity();
}

CPlacementMatrix& CPositionedObject::GetFullMatrix()
{
    if (!HasPoolMatrix()) {
        CSimplePlacement keep = m_placement;
        EnsureMatrix();
        keep.BuildMatrix(*m_matrix);
    }
    return *m_matrix;
}

void CPositionedObject::AdoptMatrix(const CPlacementMatrix& m)
{
    // An up.z of exactly 1 in a rotation matrix means no tilt, so position and heading hold
    // everything and no pool entry is spent.
    if (!HasPoolMatrix() && m.up.z == 1.0f) {
        m_placement.position = m.position;
        m_placement.heading = std::atan2(-m.forward.x, m.forward.y);
        return;
    }
    EnsureMatrix();
    *m_matrix = m;
}

// The corners may come in any order and the edges count as inside: x1 = 10 and x2 = 0 give the
// range 0 to 10.
bool CPositionedObject::IsWithinRect(float x1, float y1, float x2, float y2) const
{
    const CVec3& p = GetPosition();
    float lx = x1 < x2 ? x1 : x2, hx = x1 < x2 ? x2 : x1;
    float ly = y1 < y2 ? y1 : y2, hy = y1 < y2 ? y2 : y1;
    return p.x >= lx && p.x <= hx && p.y >= ly && p.y <= hy;
}

bool CPositionedObject::IsWithinBox(float x1, float y1, float z1, float x2, float y2, float z2) const
{
    const CVec3& p = GetPosition();
    float lz = z1 < z2 ? z1 : z2, hz = z1 < z2 ? z2 : z1;
    return IsWithinRect(x1, y1, x2, y2) && p.z >= lz && p.z <= hz;
}
