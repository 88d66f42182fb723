#include <gtest/gtest.h>

#include "Code/Core/GameRandom.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleDamageState.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

// A car whose shape holds a windscreen of two glass triangles across its front, 1 to 2 high at y = 1.
class WindscreenTest : public CarTestWorld {
protected:
    static constexpr int32_t kCarModel = 400;
    static constexpr uint8_t kGlass = 45;
    static constexpr int32_t kWindscreen = 4;

    void SetUp() override
    {
        CarTestWorld::SetUp();
        FrameListCarDef& def = Model(kCarModel);
        KeepOwnClump(def);
        m_shape.AllocateData(0, 0, 0, 4, 2, false);
        CCollisionShapeData& d = *m_shape.data;
        d.vertices[0] = CVec3(-1.0f, 1.0f, 1.0f);
        d.vertices[1] = CVec3(1.0f, 1.0f, 1.0f);
        d.vertices[2] = CVec3(1.0f, 1.0f, 2.0f);
        d.vertices[3] = CVec3(-1.0f, 1.0f, 2.0f);
        d.triangles[0] = CCollisionTriangle{0, 1, 2, kGlass, 0};
        d.triangles[1] = CCollisionTriangle{0, 2, 3, kGlass, 0};
        m_shape.box.Set(CVec3(-1.0f, -2.0f, 0.0f), CVec3(1.0f, 2.0f, 2.0f));
        m_shape.sphere.Set(CVec3(0.0f, 0.0f, 1.0f), 3.0f);
        m_shape.flags |= COLSHAPE_NOT_EMPTY;
        def.SetCollision(&m_shape, false);
        m_savedBits = CSurfaceTable::ms_table.records[kGlass].bits;
        CSurfaceTable::ms_table.records[kGlass].bits |= 1ull << 19;
        m_car = new CCarEntity(kCarModel, 1, true);
        m_cars.push_back(m_car);
        m_car->GetFullMatrix().MakeIdentity();
    }
    void TearDown() override
    {
        CSurfaceTable::ms_table.records[kGlass].bits = m_savedBits;
        m_defs.front().second->SetCollision(nullptr, false);
        CarTestWorld::TearDown();
        m_shape.RemoveData();
    }
    uint8_t Shoot(const CVec3& start, const CVec3& end)
    {
        CWorldEntity* entity = m_car;
        CCollisionContact hit{};
        CWeaponInstance::RefineVehicleHit(entity, hit, start, end);
        EXPECT_EQ(entity, m_car);
        return m_car->damageState.PanelState(kWindscreen);
    }

    CCollisionShape m_shape;
    uint64_t m_savedBits = 0;
    CCarEntity* m_car = nullptr;
};

// A level or downward shot from the front through the glass steps the windscreen; a shot from behind, one rising
// through it (unless the car always checks) or one past the glass leaves it alone; a loose windscreen left by a
// step takes another, which breaks it only half the time.
TEST_F(WindscreenTest, ShotsFromTheFrontThroughTheGlassStepTheWindscreen)
{
    EXPECT_EQ(Shoot(CVec3(0.0f, -10.0f, 1.5f), CVec3(0.0f, 10.0f, 1.5f)), 0) << "from behind";
    EXPECT_EQ(Shoot(CVec3(0.0f, 10.0f, 1.0f), CVec3(0.0f, -10.0f, 2.0f)), 0) << "rising";
    EXPECT_EQ(Shoot(CVec3(5.0f, 10.0f, 1.5f), CVec3(5.0f, -10.0f, 1.5f)), 0) << "beside the glass";
    EXPECT_EQ(Shoot(CVec3(0.0f, 10.0f, 1.5f), CVec3(0.0f, -10.0f, 1.5f)), 1) << "level from the front";
    m_car->alwaysCheckWindscreen = 1;
    const uint8_t after = Shoot(CVec3(0.0f, 10.0f, 1.0f), CVec3(0.0f, -10.0f, 2.0f));
    EXPECT_TRUE(after == 2 || after == 3) << "rising, always checked: 1 to 2, then maybe 3";
    int32_t broken = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        GameRandomSeed(seed);
        m_car->damageState.SetPanelState(kWindscreen, 1);
        broken += Shoot(CVec3(0.0f, 10.0f, 3.0f), CVec3(0.0f, -10.0f, 0.0f)) == 3;
    }
    EXPECT_GT(broken, 0);
    EXPECT_LT(broken, 20);
}

} // namespace
