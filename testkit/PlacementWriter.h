#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One placed instance, as both placement forms carry it.
struct PlacementInstance {
    int32_t modelId = 0;
    std::string modelName = "model";
    int32_t areaAndFlags = 0; // bits 0-7 area, bits 8-12 flags
    float x = 0, y = 0, z = 0;
    float qx = 0, qy = 0, qz = 0, qw = 1;
    int32_t lodIndex = -1;
};

struct PlacementParkedCar {
    float x = 0, y = 0, z = 0;
    float heading = 0;
    int32_t modelId = -1;
    int32_t colour1 = -1, colour2 = -1;
    uint32_t flags = 0;
    uint32_t chance1 = 0, chance2 = 0;
    uint32_t timer1 = 0, timer2 = 0;
};

// Writes placement files: the binary "bnry" form (76-byte header, 40-byte instances, 48-byte parked cars) and the
// text form with an "inst" section.
class PlacementWriter {
public:
    PlacementWriter& Add(const PlacementInstance& instance);
    PlacementWriter& AddCar(const PlacementParkedCar& car);

    std::vector<uint8_t> BuildBinary() const;
    std::string BuildText() const;

    const std::vector<PlacementInstance>& Instances() const { return m_instances; }

private:
    std::vector<PlacementInstance> m_instances;
    std::vector<PlacementParkedCar> m_cars;
};

} // namespace testkit
