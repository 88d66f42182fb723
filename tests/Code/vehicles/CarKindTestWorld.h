#pragma once
// The car kinds (big-wheel truck, quad bike, trailer) on a car model with a collision box of the test's own, with
// the motorbike world's bike handling, ground and collision tests; vehicles put into the world grid leave it with
// the fixture, and off the moving list.
#include <vector>

#include "Code/Core/WorldGrid.h"
#include "Code/scene/VehicleModelDef.h"
#include "tests/Code/vehicles/MotorbikeTestWorld.h"

class CarKindTestWorld : public MotorbikeTestWorld {
protected:
    void SetUp() override
    {
        MotorbikeTestWorld::SetUp();
        CCarHandling& h = Handling();
        h.id = kHandling;
        h.mass = 2000.0f;
        h.value2 = 4000.0f;   // turn mass
        h.value8 = 1.0f;      // traction
        h.value9 = 1.0f;      // traction loss
        h.value10 = 0.5f;     // traction bias
        h.value18 = 0.5f;     // brake bias
        h.value20 = 30.0f;    // steering lock
        h.value21to27[0] = 1.0f;    // suspension force
        h.value21to27[1] = 0.1f;    // damping
        h.value21to27[3] = 0.2f;    // upper limit
        h.value21to27[4] = -0.3f;   // lower limit
        h.value21to27[5] = 0.5f;    // suspension bias
        h.transmission.driveType = '4';
    }
    void TearDown() override
    {
        for (CWorldEntity* e : m_inGrid)
            CWorldGrid::RemoveEntity(e);
        m_inGrid.clear();
        // Hitching puts vehicles on the moving list, which outlives them.
        for (CCarEntity* car : m_cars)
            car->LeaveMovingList();
        for (auto& [model, def] : m_defs)
            def->structure = nullptr;
        MotorbikeTestWorld::TearDown();
    }

    // A model of the vehicle type with wheels at (+-1, +-1.5, 0) (frames 5, 7, 2, 4), the listed extra frames and a
    // collision box from (-1, -2.5, -0.5) to (1, 2.5, 1) without lines; its structure's dummies are zero.
    FrameListCarDef& KindModel(int32_t model, int32_t vehicleType, std::vector<FrameListCarDef::Part> extra = {})
    {
        std::vector<FrameListCarDef::Part> parts = {{5, CVec3(-1.0f, 1.5f, 0.0f)},
                                                    {7, CVec3(-1.0f, -1.5f, 0.0f)},
                                                    {2, CVec3(1.0f, 1.5f, 0.0f)},
                                                    {4, CVec3(1.0f, -1.5f, 0.0f)}};
        parts.insert(parts.end(), extra.begin(), extra.end());
        FrameListCarDef& def = Model(model, std::move(parts));
        def.vehicleType = vehicleType;
        def.frontWheelScale = def.rearWheelScale = 1.0f;
        KeepOwnClump(def);
        CCollisionShape& shape = m_shapes[m_defs.size() - 1];
        shape.box.Set(CVec3(-1.0f, -2.5f, -0.5f), CVec3(1.0f, 2.5f, 1.0f));
        shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 3.0f);
        shape.flags |= COLSHAPE_NOT_EMPTY;
        def.SetCollision(&shape, false);
        m_structures[m_defs.size() - 1] = CVehicleStructure{};
        def.structure = &m_structures[m_defs.size() - 1];
        return def;
    }

    // A vehicle of the class on the model, level at the origin, deleted by the fixture.
    template <class T>
    T* NewKind(int32_t model)
    {
        T* v = new T(model, 1);
        v->EnsureMatrix();
        v->GetFullMatrix().MakeIdentity();
        m_cars.push_back(v);
        return v;
    }
    // Puts the vehicle into the world grid at a position.
    void InGrid(CVehicleEntity* v, const CVec3& at)
    {
        if (!m_ground)
            Ground(-10.0f);
        v->GetFullMatrix().position = at;
        CWorldGrid::AddEntity(v);
        m_inGrid.push_back(v);
    }

    CVehicleStructure m_structures[4];
    std::vector<CWorldEntity*> m_inGrid;
};
