#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgMatrix;
struct CQuaternion;

// An entity's orientation and position: three axis rows and a position row, each padded to four floats like the
// scene library's matrix rows, optionally mirrored into an attached scene matrix.
class CPlacementMatrix {
public:
    CVec3 right;
    float rightW;
    CVec3 forward;
    float forwardW;
    CVec3 up;
    float upW;
    CVec3 position;
    float positionW;
    SgMatrix* attached = nullptr;
    int32_t ownsAttached = 0;

    CPlacementMatrix() = default;
    CPlacementMatrix(const CPlacementMatrix& other);
    ~CPlacementMatrix();

    // Copies the rows; the target's attachment stays as it was, and an attached scene matrix is updated.
    CPlacementMatrix& operator=(const CPlacementMatrix& other);

    void BindTo(SgMatrix* sceneMatrix, int32_t owns);
    void Rebind(SgMatrix* sceneMatrix, int32_t owns);
    void Detach();
    void PullFromSceneMatrix();
    void PushToSceneMatrix();
    SgMatrix* WriteSceneMatrix(SgMatrix* sceneMatrix) const;
    void CopyRows(const CPlacementMatrix& other);
    // Sixteen row floats followed by a 32-bit zero: 68 bytes.
    void CopyRowsOut(void* block) const;

    void MakeIdentity();
    void ResetRotation();
    void MakeScale(float s);
    void MakeScaleXYZ(float sx, float sy, float sz);
    void MakeTranslation(float x, float y, float z);
    void SetPositionRow(float x, float y, float z);
    void SetHeadingRotation(float a);
    // Tilts forward and up about the right axis to the angle above the horizontal; right and position kept.
    void SetPitch(float angle);
    void MakeRotationX(float a);
    void MakeRotationY(float a);
    void MakeRotationZ(float a);
    void MakeRotationXYZ(float ax, float ay, float az);
    void TurnAboutX(float a);
    void TurnAboutY(float a);
    void TurnAboutZ(float a);
    void TurnAboutXYZ(float ax, float ay, float az);
    void Reorthonormalise();
    void SetUpAxis(const CVec3& u);
    CPlacementMatrix InverseOrthonormal() const;
    void InverseOrthonormalInto(CPlacementMatrix& out) const;
    void GetEulerAngles(float* a, float* b, float* c, uint32_t order) const;
    void SetEulerAngles(uint32_t order, float a, float b, float c);
    void SetRotationFromQuaternion(const CQuaternion& q);
    float GetHeading() const;

    static void TransformDirections(CVec3* out, int32_t count, const CPlacementMatrix& m, const CVec3* in);
    static void TransformPoints(CVec3* out, int32_t count, const CPlacementMatrix& m, const CVec3* in);

private:
    void TurnRows(const CPlacementMatrix& r);
};

inline CVec3 MultiplyDirection(const CPlacementMatrix& m, const CVec3& v)
{
    return m.right * v.x + m.forward * v.y + m.up * v.z;
}
inline CVec3 MultiplyDirectionTransposed(const CVec3& v, const CPlacementMatrix& m)
{
    return CVec3(CVec3::Dot(v, m.right), CVec3::Dot(v, m.forward), CVec3::Dot(v, m.up));
}
inline CVec3 MultiplyPoint(const CPlacementMatrix& m, const CVec3& p) { return m.position + MultiplyDirection(m, p); }
inline void TransformPointInto(CVec3& out, const CPlacementMatrix& m, const CVec3& p) { out = MultiplyPoint(m, p); }
inline void RotateVectorInto(CVec3& out, const CPlacementMatrix& m, const CVec3& v) { out = MultiplyDirection(m, v); }

// B first, then A. Unattached.
CPlacementMatrix MultiplyMatrices(const CPlacementMatrix& a, const CPlacementMatrix& b);
CPlacementMatrix AddMatrices(const CPlacementMatrix& a, const CPlacementMatrix& b);
void QuaternionToMatrix(const CQuaternion& q, CPlacementMatrix& m);

// The placement kept when an object has no matrix: position and a heading about z.
struct CSimplePlacement {
    CVec3 position;
    float heading;

    void TransformPoint(CVec3& out, const CVec3& p) const;
    void BuildMatrix(CPlacementMatrix& m) const;
    void ToSceneMatrix(SgMatrix* sceneMatrix) const;
};

// Stored placement: position and the right and forward axes as signed bytes x 127 (18 bytes).
struct CCompressedPlacement {
    uint8_t bytes[18];

    void Compress(const CPlacementMatrix& m);
    void Decompress(CPlacementMatrix& m) const;
};
static_assert(sizeof(CCompressedPlacement) == 18);

// The scratch scene matrix used by CPlacementMatrix::TransformPoints/Directions; owned by the game's start-up code.
extern SgMatrix* g_placementScratchMatrix;
