// Task save records: the first part of the input is read as a run of task records through the task factory, the
// second as the script task-list table's save block; each in both modes of the save stream.
#include <cstdint>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/frontend/SerialStream.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/TaskFactory.h"
#include "Code/tasks/TaskLists.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/SaveStream.h"

namespace {

constexpr int32_t kMaxRecords = 64;

void Stream(const std::vector<uint8_t>& bytes, bool sync)
{
    testkit::savestream::StartReading(bytes);
    CSerialStream::syncFlag = sync;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!CEntityPools::IsCreated())
        CEntityPools::Create();
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    for (const bool sync : {false, true}) {
        Stream(parts[0], sync);
        const size_t length = testkit::savestream::Bytes().size();
        for (int32_t i = 0; i < kMaxRecords && !CSerialStream::failed && testkit::savestream::Consumed() < length;
             ++i)
            delete CTaskFactory::CreateFromSave();
        Stream(parts[1], sync);
        CScriptTaskListTable::Load();
        CScriptTaskListTable::Reset();
    }
    testkit::savestream::Finish();
    return 0;
}
