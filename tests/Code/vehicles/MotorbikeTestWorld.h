/*
 * SetUp fills one handling record and one bike record, BikeModel ties a model to them with a shape
 * from the fixture's own array, and NewBike constructs an entity from that model. A test therefore
 * calls BikeModel before NewBike. Ground puts a single building into the world grid and is meant
 * for one call per test, since one member holds it. TearDown deletes the entities first, then
 * detaches the models from their shapes, and frees the shape data after that.
 */
#pragma once
// Motorbikes built from a bike model with chosen part frames and a collision box, on a bike handling record of the
// test's own; optionally standing on flat building ground.
#include <cmath>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "tests/Code/vehicles/CarTestWorld.h"

class MotorbikeTestWorld : public CarTestWorld {
protected:
    static constexpr int32_t kBikeHandling = 162;
    static constexpr int32_t kBikeModel = 461;
    static constexpr int32_t kGroundModel = 100;
    static constexpr float kDeg = 0.017453292f;

    void SetUp() override
    {
        CarTestWorld::SetUp();
        CCollisionTests::Init();
        CCarHandling& h = CHandlingData::Store().cars[kBikeHandling];
        h.id = kBikeHandling;
        h.mass = 500.0f;
        h.value2 = 200.0f;    // turn mass
        h.value3 = 5.0f;      // drag
        h.value4 = 0.0f;      // centre of mass
        h.value5 = 0.05f;
        h.value6 = -0.1f;
        h.value8 = 1.4f;      // traction
        h.value10 = 0.5f;     // traction bias
        h.value17 = 0.004f;   // brake
        h.value18 = 0.5f;     // brake bias
        h.value20 = 35.0f;    // steering lock
        h.value21to27[0] = 1.5f;    // suspension force
        h.value21to27[1] = 0.1f;    // damping
        h.value21to27[3] = 0.15f;   // upper limit
        h.value21to27[4] = -0.2f;   // lower limit
        h.value21to27[5] = 0.5f;    // suspension bias
        h.transmission.driveType = 'R';
        h.transmission.gearCount = 5;
        h.transmission.topSpeed = 1.0f;
        h.transmission.reverseTopSpeed = -0.3f;
        h.transmission.engineAcceleration = 0.01f;
        h.transmission.engineInertia = 10.0f;
        // Setup takes no arguments and works from the fields of the transmission, so it has to
        // follow the assignments above.
        h.transmission.Setup();
        // The fields are numbered from 1, so field n sits at n - 1. Angles are stored as sines:
        // the 45 degree lean is about 0.707, the -40 degree stoppie about -0.643.
        float* b = CHandlingData::Store().bikes[0].values;
        b[5 - 1] = std::sin(45.0f * kDeg);    // maximum lean
        b[7 - 1] = 0.9f;                      // lean smoothing
        b[8 - 1] = 1.0f;                      // speed-steer grip
        b[9 - 1] = 0.5f;                      // loose-surface grip
        b[10 - 1] = -0.3f;                    // unridden centre of mass
        b[11 - 1] = std::sin(35.0f * kDeg);   // wheelie
        b[12 - 1] = std::sin(-40.0f * kDeg);  // stoppie
        b[13 - 1] = 0.0025f;
        b[14 - 1] = 0.5f;
        b[15 - 1] = 0.5f;
    }
    void TearDown() override
    {
        for (CMotorbikeEntity* bike : m_bikes)
            delete bike;
        m_bikes.clear();
        // The ground is optional: a test that did not ask for it has nothing in the grid or the
        // model store to undo here.
        if (m_ground) {
            // The building leaves the grid before it is deleted, so the grid is not left with a
            // pointer to freed memory. The static model slot is emptied because it points at a
            // member of this fixture.
            CWorldGrid::RemoveEntity(m_ground);
            delete m_ground;
            m_ground = nullptr;
            CWorldGrid::Shutdown();
            CModelDefStore::ms_models[kGroundModel] = nullptr;
            m_groundModel.SetCollision(nullptr, false);
        }
        // The definitions let go of the shapes before the shape data is freed, so no model refers
        // to data that is gone.
        for (auto& [model, def] : m_defs)
            def->SetCollision(nullptr, false);
        for (CCollisionShape& s : m_shapes)
            s.RemoveData();
        m_groundShape.RemoveData();
        CCollisionTests::Shutdown();
        CarTestWorld::TearDown();
    }

    // Ids 4 and 5 are the front and rear wheels, 2 is the fork pivot and 3 the swing arm, which
    // can be left out. Tests work their expected lengths and heights out from these offsets.
    static std::vector<FrameListCarDef::Part> BikeParts(bool withSwingArm = true)
    {
        std::vector<FrameListCarDef::Part> parts = {{1, CVec3(0.0f, 0.0f, 0.0f)},
                                                    {2, CVec3(0.0f, 0.5f, 0.3f)},
                                                    {4, CVec3(0.0f, 0.7f, -0.05f)},
                                                    {5, CVec3(0.0f, -0.7f, -0.02f)},
                                                    {6, CVec3(0.0f, 0.7f, 0.1f)}};
        if (withSwingArm)
            parts.push_back({3, CVec3(0.0f, -0.1f, 0.1f)});
        return parts;
    }

    // A bike model (vehicle type 9) with the part frames and a collision box without lines.
    FrameListCarDef& BikeModel(int32_t model = kBikeModel, std::vector<FrameListCarDef::Part> parts = BikeParts())
    {
        FrameListCarDef& def = Model(model, std::move(parts));
        def.vehicleType = 9;
        def.handlingIndex = kBikeHandling;
        // Wheel sizes are diameters, so the radii are 0.3 and 0.32. Keeping them different exposes
        // a mix-up of front and rear.
        def.frontWheelScale = 0.6f;
        def.rearWheelScale = 0.64f;
        def.bikeSteering = 30.0f;
        KeepOwnClump(def);
        // The definition was registered just above, so the count minus one picks its shape: 0 for
        // the first model. With four shapes in the array, a test can have at most four models.
        CCollisionShape& shape = m_shapes[m_defs.size() - 1];
        // The bottom at -0.3 lies above the ends of the suspension lines, so construction has to
        // extend the box down to -0.55.
        shape.box.Set(CVec3(-0.4f, -1.0f, -0.3f), CVec3(0.4f, 1.0f, 0.8f));
        shape.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), 1.0f);
        def.SetCollision(&shape, false);
        return def;
    }

    // The fixture owns the bike and deletes it in TearDown, so a test must not delete it. The bike
    // starts unrotated at the origin.
    CMotorbikeEntity* NewBike(int32_t model = kBikeModel)
    {
        CMotorbikeEntity* bike = new CMotorbikeEntity(model, 1);
        bike->GetFullMatrix().MakeIdentity();
        m_bikes.push_back(bike);
        return bike;
    }

    // Flat building ground whose top lies at the height; a second box raises the ground for y > 0 by the step.
    void Ground(float top = 0.0f, float step = 0.0f)
    {
        const int32_t boxes = step != 0.0f ? 2 : 1;
        m_groundShape.AllocateData(0, boxes, 0, 0, 0, false);
        m_groundShape.data->boxes[0].Set(CVec3(-100, -100, top - 2.0f), CVec3(100, 100, top), 0, 0, 0x7f);
        if (boxes == 2)
            m_groundShape.data->boxes[1].Set(CVec3(-100, 0, top - 2.0f), CVec3(100, 100, top + step), 0, 0, 0x7f);
        // The larger of step and 0 keeps the bounds over the flat part even when the step goes
        // down.
        m_groundShape.box.Set(CVec3(-100, -100, top - 2.0f), CVec3(100, 100, top + std::fmax(step, 0.0f)));
        // The corners lie about 141.4 from the middle, so 142 covers the ground boxes with a
        // little to spare.
        m_groundShape.sphere.Set(CVec3(0, 0, top - 1.0f), 142.0f);
        m_groundShape.flags |= COLSHAPE_NOT_EMPTY;
        m_groundModel.SetCollision(&m_groundShape, false);
        CModelDefStore::ms_models[kGroundModel] = &m_groundModel;
        // The model is in the store before the building takes its index, and the position is set
        // before the grid files the building by it.
        m_ground = new CBuildingEntity;
        m_ground->SetModelIndexOnly(kGroundModel);
        m_ground->SetPosition(CVec3(0, 0, 0));
        CWorldGrid::AddEntity(m_ground);
    }

    // The models keep the addresses of these shapes, so the storage must not move. A fixed array
    // guarantees that, where a growing vector would not.
    CCollisionShape m_shapes[4];
    std::vector<CMotorbikeEntity*> m_bikes;
    CCollisionShape m_groundShape;
    CAtomicModelDef m_groundModel;
    CBuildingEntity* m_ground = nullptr;
};
