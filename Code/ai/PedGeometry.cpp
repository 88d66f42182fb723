#include "Code/ai/PedGeometry.h"

#include <cmath>

#include "Code/peds/PedEntity.h"

// INTERIM: see the declaration.
bool CPedGeometry::PointRoundSphere(const CPedEntity* ped, const CBoundingSphere& sphere, const CVec3& start,
                                    const CVec3& target, CVec3& out)
{
    const float r = sphere.radius;
    const CVec3& c = sphere.centre;
    CVec3 goal = target;
    const float gx = goal.x - c.x;
    const float gy = goal.y - c.y;
    if (gx * gx + gy * gy < r * r) {
        // Where the line from the start enters the sphere.
        const float lx = target.x - start.x;
        const float ly = target.y - start.y;
        const float a = lx * lx + ly * ly;
        if (a > 0.0f) {
            const float sx = start.x - c.x;
            const float sy = start.y - c.y;
            const float b = 2.0f * (lx * sx + ly * sy);
            const float k = sx * sx + sy * sy - r * r;
            const float disc = b * b - 4.0f * a * k;
            if (disc >= 0.0f) {
                const float t = (-b - std::sqrt(disc)) / (2.0f * a);
                goal.x = start.x + t * lx;
                goal.y = start.y + t * ly;
            }
        }
    }
    const CVec3& p = ped->GetPosition();
    const float wx = goal.x - p.x;
    const float wy = goal.y - p.y;
    const float w2 = wx * wx + wy * wy;
    float t = w2 > 0.0f ? ((c.x - p.x) * wx + (c.y - p.y) * wy) / w2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float qx = p.x + t * wx - c.x;
    float qy = p.y + t * wy - c.y;
    float q2 = qx * qx + qy * qy;
    if (q2 >= r * r) {
        out = goal;
        return true;
    }
    if (q2 < 1.0e-6f) {
        // The way runs through the centre: pass on its left.
        const float w = std::sqrt(w2);
        qx = w > 0.0f ? -wy / w : 1.0f;
        qy = w > 0.0f ? wx / w : 0.0f;
        q2 = 1.0f;
    }
    const float q = std::sqrt(q2);
    out = CVec3(c.x + qx / q * r, c.y + qy / q * r, goal.z);
    return true;
}

// INTERIM: see the declaration.
bool CPedGeometry::PointInEntityFootprint(const CWorldEntity* entity, const CVec3& point, float width)
{
    const CCollisionShape* shape = entity ? entity->GetCollisionShape() : nullptr;
    if (!shape)
        return false;
    const CVec3& centre = entity->GetPosition();
    if (std::fabs(point.z - centre.z) > 3.0f)
        return false;
    CVec3 right(1.0f, 0.0f, 0.0f);
    CVec3 forward(0.0f, 1.0f, 0.0f);
    if (entity->m_matrix) {
        right = entity->m_matrix->right;
        forward = entity->m_matrix->forward;
    } else {
        const float h = entity->GetHeading();
        right = CVec3(std::cos(h), std::sin(h), 0.0f);
        forward = CVec3(-std::sin(h), std::cos(h), 0.0f);
    }
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    const float x = dx * right.x + dy * right.y;
    const float y = dx * forward.x + dy * forward.y;
    const float margin = width * 0.5f;
    return x >= shape->box.min.x + margin && x <= shape->box.max.x - margin && y >= shape->box.min.y + margin &&
           y <= shape->box.max.y - margin;
}
