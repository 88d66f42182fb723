/*
 * Derives the view volume from the camera matrix, tests spheres against it and switches the camera
 * to a mirrored view and back. UpdateFrustum must run after a change to cameraMatrix, because
 * SphereInView reads the inverse matrix and planes it stores. SetMirrorPlane prepares the mirrored
 * matrix, ApplyMirror swaps it in and RemoveMirror restores the saved one. There is a single saved
 * matrix, so the two must be paired and not nested.
 */
#include <cmath>

#include "Code/camera/GameCamera.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/SceneUtils.h"

namespace {

bool InFrustum(const CPlacementMatrix& inverse, const CVec3& centre, float q)
{
    // In camera space y is the distance ahead. The side planes pass through the camera with
    // normals pointing outwards, so a sphere is rejected once its centre lies more than q outside
    // one of them.
    const CVec3 p = MultiplyPoint(inverse, centre);
    const CVec3* planes = CGameCamera::frustumPlanes;
    return p.y + q >= viewNearClip && p.y - q <= viewFarClip && q >= p.x * planes[0].x + p.y * planes[0].y &&
           q >= p.x * planes[1].x + p.y * planes[1].y && q >= p.y * planes[2].y + p.z * planes[2].z &&
           q >= p.y * planes[3].y + p.z * planes[3].z;
}

// Appends the winding-order command straight into the render queue.
void AppendWindingOrder(uint32_t order)
{
    RenderQueue* q = gRenderQueue;
    if (!q)
        return;
    q->Begin(rqSetWindingOrder);
    q->PutU32(order);
    q->Commit();
    // A queue without its own thread is processed here at once.
    if (!q->threaded)
        RenderQueue::Process(q);
}

} // namespace

void CGameCamera::BuildFrustumPlanes(bool)
{
    // Half the field of view, in radians. At 90 degrees the first two planes lie along x = y and x
    // = -y.
    const float h = currentFieldOfView * 0.0174528f * 0.5f;
    const float width = static_cast<float>(renderWidth);
    const float r = width > 0.0f ? static_cast<float>(renderHeight) / width : 0.75f;
    const float c = std::cos(h), s = std::sin(h);
    frustumPlanes[0] = CVec3(c, -s, 0.0f);
    frustumPlanes[1] = CVec3(-c, -s, 0.0f);
    frustumPlanes[2] = CVec3(0.0f, -r * s, -r * c);
    frustumPlanes[3] = CVec3(0.0f, -r * s, r * c);
}

void CGameCamera::UpdateFrustum(bool mirror, bool refreshHeading)
{
    inverseMatrix.CopyRows(cameraMatrix.InverseOrthonormal());
    BuildFrustumPlanes(mirror);
    float fx = cameraMatrix.forward.x;
    const float fy = cameraMatrix.forward.y;
    // A view straight up or down has no heading, so viewHeading keeps its old value and forward is
    // nudged to keep the horizontal direction defined. The inverse above was taken before the
    // nudge.
    if (fx == 0.0f && fy == 0.0f) {
        cameraMatrix.forward.x = 0.0001f;
        fx = 0.0001f;
    } else if (refreshHeading) {
        viewHeading = std::atan2(fx, fy);
    }
    const float length = std::sqrt(fx * fx + fy * fy);
    // Very small components can square to zero, so the length is tested again before the division.
    if (length == 0.0f) {
        horizontalFront[0] = 1.0f;
        horizontalFront[1] = fy;
    } else {
        horizontalFront[0] = fx / length;
        horizontalFront[1] = fy / length;
    }
}

bool CGameCamera::SphereInView(const CVec3& centre, float radius)
{
    // A non-zero value replaces the frustum test with a plain distance test, and the mirror is
    // then not considered.
    if (sphereTestRadiusSquared != 0.0f)
        return (centre - cameraMatrix.position).LengthSquared() < radius * radius + sphereTestRadiusSquared;
    if (InFrustum(inverseMatrix, centre, radius))
        return true;
    // With a mirror enabled, a sphere seen by either view counts as visible.
    if (mirrorEnabled)
        return InFrustum(mirrorInverseMatrix, centre, radius);
    return false;
}

void CGameCamera::SetMirrorPlane(bool enable, const CPlacementMatrix* matrix, float a, float b, float c, float d)
{
    mirrorEnabled = enable;
    if (!enable)
        return;
    if (matrix) {
        mirrorMatrix.CopyRows(*matrix);
    } else {
        const CVec3 n(a, b, c);
        const CPlacementMatrix& m = cameraMatrix;
        // Reflects the camera in the plane dot(n, p) = d, where n must have unit length. With n =
        // (0, 0, 1), d = 2 and a camera at z = 5, the result is 5 - 2 * 3 = -1. A matrix passed by
        // the caller is used instead and the plane is ignored.
        mirrorMatrix.position = m.position - n * (2.0f * (CVec3::Dot(n, m.position) - d));
        mirrorMatrix.forward = m.forward - n * (2.0f * CVec3::Dot(n, m.forward));
        mirrorMatrix.up = m.up - n * (2.0f * CVec3::Dot(n, m.up));
        mirrorMatrix.right = CVec3::Cross(mirrorMatrix.up, mirrorMatrix.forward);
    }
    mirrorInverseMatrix.CopyRows(mirrorMatrix.InverseOrthonormal());
}

void CGameCamera::ApplyMirror()
{
    savedCameraMatrix.CopyRows(cameraMatrix);
    cameraMatrix.CopyRows(mirrorMatrix);
    PushToSceneCamera(true);
    // The false keeps viewHeading at the value of the real camera while the mirrored view is in
    // use.
    UpdateFrustum(true, false);
    AppendWindingOrder(1);
}

void CGameCamera::RemoveMirror()
{
    cameraMatrix.CopyRows(savedCameraMatrix);
    PushToSceneCamera(true);
    UpdateFrustum(false, false);
    AppendWindingOrder(0);
}
