// Car save records: the input is read through a car's LoadRecord, in both modes of the save stream.
#include <cstdint>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/frontend/SerialStream.h"
#include "Code/vehicles/CarEntity.h"
#include "testkit/SaveStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!CEntityPools::IsCreated()) {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
    }
    for (const bool sync : {false, true}) {
        CCarEntity* car = new CCarEntity(400, 1, false);
        testkit::savestream::StartReading(data, size);
        CSerialStream::syncFlag = sync;
        car->LoadRecord();
        delete car;
    }
    testkit::savestream::Finish();
    return 0;
}
