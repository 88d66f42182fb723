#pragma once
// A car model with a front seat point, registered for the life of the object under an ordinary id and a police id:
// plain vehicles of the ordinary model are ones a ped may take (a random car with a seat, upright, unhurt and not a
// police model).
#include <cstdint>

#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/VehicleEntity.h"

class TakeableCarModel {
public:
    static constexpr int32_t kModel = 411;
    static constexpr int32_t kPoliceModel = 596;

    TakeableCarModel()
    {
        m_saved[0] = CModelDefStore::ms_models[kModel];
        m_saved[1] = CModelDefStore::ms_models[kPoliceModel];
        m_structure.Reset();
        m_structure.dummies[4] = CVec3(0.5f, 0.6f, 0.1f);
        m_def.structure = &m_structure;
        CModelDefStore::ms_models[kModel] = &m_def;
        CModelDefStore::ms_models[kPoliceModel] = &m_def;
    }
    ~TakeableCarModel()
    {
        CModelDefStore::ms_models[kModel] = m_saved[0];
        CModelDefStore::ms_models[kPoliceModel] = m_saved[1];
    }
    TakeableCarModel(const TakeableCarModel&) = delete;
    TakeableCarModel& operator=(const TakeableCarModel&) = delete;

    // Gives the vehicle the model.
    static CVehicleEntity* Fit(CVehicleEntity* vehicle)
    {
        vehicle->SetModelIndexOnly(kModel);
        return vehicle;
    }

private:
    CVehicleStructure m_structure{};
    CVehicleModelDef m_def;
    CModelDef* m_saved[2] = {};
};
