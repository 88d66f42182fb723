/*
 * Collects instances and parked cars in the order added and serialises them on demand, as a binary
 * image or as text. The builders change nothing, so one writer can give both forms. The binary
 * form leaves out model names, and the text form leaves out parked cars.
 */
#include "testkit/PlacementWriter.h"

#include <cstdio>

#include "testkit/ByteWriter.h"

namespace testkit {

PlacementWriter& PlacementWriter::Add(const PlacementInstance& instance)
{
    m_instances.push_back(instance);
    return *this;
}

PlacementWriter& PlacementWriter::AddCar(const PlacementParkedCar& car)
{
    m_cars.push_back(car);
    return *this;
}

std::vector<uint8_t> PlacementWriter::BuildBinary() const
{
    // The header fields written below add up to this: 4 + 16 + 8 + 8 + 24 + 8 + 8. The instances
    // start right after it.
    const uint32_t headerSize = 76;
    // The sizes must match the loops below: ten 4-byte values per instance, twelve per car. With
    // two instances the cars start at 76 + 80 = 156.
    const uint32_t instanceBytes = static_cast<uint32_t>(m_instances.size() * 40);
    const uint32_t carBytes = static_cast<uint32_t>(m_cars.size() * 48);
    ByteWriter w;
    w.Chars("bnry");
    w.I32(static_cast<int32_t>(m_instances.size())).I32(0).I32(0).I32(0);
    w.I32(static_cast<int32_t>(m_cars.size())).I32(0);
    w.U32(headerSize).U32(instanceBytes);
    w.Zeros(24); // sections 1 to 3
    w.U32(headerSize + instanceBytes).U32(carBytes);
    w.Zeros(8); // section 5
    for (const PlacementInstance& i : m_instances) {
        w.F32(i.x).F32(i.y).F32(i.z).F32(i.qx).F32(i.qy).F32(i.qz).F32(i.qw);
        w.I32(i.modelId).I32(i.areaAndFlags).I32(i.lodIndex);
    }
    for (const PlacementParkedCar& c : m_cars) {
        w.F32(c.x).F32(c.y).F32(c.z).F32(c.heading).I32(c.modelId).I32(c.colour1).I32(c.colour2);
        w.U32(c.flags).U32(c.chance1).U32(c.chance2).U32(c.timer1).U32(c.timer2);
    }
    return w.Take();
}

std::string PlacementWriter::BuildText() const
{
    std::string out = "# placement\ninst\n";
    char line[256];
    for (const PlacementInstance& i : m_instances) {
        std::snprintf(line, sizeof(line), "%d, %s, %d, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %.6f, %d\n", i.modelId,
                      i.modelName.c_str(), i.areaAndFlags, i.x, i.y, i.z, i.qx, i.qy, i.qz, i.qw, i.lodIndex);
        out += line;
    }
    out += "end\n";
    return out;
}

} // namespace testkit
