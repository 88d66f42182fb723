#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"

class CPositionedObject;

// One entry of the matrix pool.
struct CMatrixLink {
    CPlacementMatrix matrix;
    CPositionedObject* owner = nullptr;
    CMatrixLink* prev = nullptr;
    CMatrixLink* next = nullptr;
    bool heapOwned = false;   // an overflow entry made when every pool entry was permanent
};

// The fixed pool of 900 placement matrices with its free, reclaimable and permanent lists.
class CMatrixLinkPool {
public:
    static constexpr int32_t kCount = 900;

    // Creates the entries once (all free, in index order); later calls keep the pool as it is.
    static void Init();
    // Returns every owner to its simple placement and frees the entries.
    static void Shutdown();
    static bool IsCreated() { return ms_entries != nullptr; }

    static CMatrixLink* Acquire(CPositionedObject* owner, bool permanent);
    static void Release(CMatrixLink* link);
    static void MakePermanent(CMatrixLink* link);

    static int32_t CountFree();
    static int32_t CountReclaimable();
    static int32_t CountPermanent();
    static int32_t CountOverflow() { return ms_overflow; }
    static CMatrixLink* Entry(int32_t i) { return &ms_entries[i]; }

private:
    static CMatrixLink* ms_entries;
    static int32_t ms_overflow;
};

// Base of everything with a place in the world: position and heading, or a full matrix borrowed from the pool.
class CPositionedObject {
public:
    CSimplePlacement m_placement;
    CPlacementMatrix* m_matrix;

    CPositionedObject();
    virtual ~CPositionedObject();

    CPositionedObject(const CPositionedObject&) = delete;
    CPositionedObject& operator=(const CPositionedObject&) = delete;

    // Gives the object a pool matrix when it has none and sets it to the identity (also when it had one).
    void EnsureMatrix();
    void EnsurePermanentMatrix();
    // The object's full matrix, built from the simple placement when it had none.
    CPlacementMatrix& GetFullMatrix();
    void AdoptMatrix(const CPlacementMatrix& m);

    const CVec3& GetPosition() const { return m_matrix ? m_matrix->position : m_placement.position; }
    CVec3& GetPosition() { return m_matrix ? m_matrix->position : m_placement.position; }
    void SetPosition(const CVec3& p) { GetPosition() = p; }
    float GetHeading() const { return m_matrix ? m_matrix->GetHeading() : m_placement.heading; }
    // Turns the object about z to the heading (radians), its position kept.
    void SetHeading(float radians)
    {
        if (m_matrix)
            m_matrix->SetHeadingRotation(radians);
        else
            m_placement.heading = radians;
    }

    bool IsWithinRect(float x1, float y1, float x2, float y2) const;
    bool IsWithinBox(float x1, float y1, float z1, float x2, float y2, float z2) const;

    bool HasPoolMatrix() const;
    CMatrixLink* GetMatrixLink() const;

    // Folds a pool matrix back into position and heading (used by reclaim and destruction).
    void ReleaseMatrix();

    static const CPlacementMatrix& Identity();
};
