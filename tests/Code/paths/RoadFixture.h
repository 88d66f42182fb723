#pragma once
// Road networks written in the area format by the testkit writer and loaded straight into the road network.
#include <gtest/gtest.h>

#include <vector>

#include "Code/paths/RoadNetwork.h"
#include "Code/scene/SgStream.h"
#include "testkit/RoadAreaWriter.h"

inline bool LoadAreaBytes(int32_t area, std::vector<uint8_t> bytes)
{
    // A memory read stream of our own: it needs no scene engine and nothing to close.
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream stream;
    if (!SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg))
        return false;
    return CRoadNetwork::LoadArea(&stream, area);
}

// Every route-search distance back at "unvisited".
inline bool AllNodesUnvisited()
{
    for (const CRoadArea& a : CRoadNetwork::ms_areas)
        for (uint32_t i = 0; a.nodes && i < a.nodeCount; ++i)
            if (a.nodes[i].routeDistance != CRoadNetwork::kUnvisited)
                return false;
    return true;
}

class RoadFixture : public ::testing::Test {
protected:
    void SetUp() override { CRoadNetwork::Init(); }
    void TearDown() override { CRoadNetwork::Init(); }

    // Loads every area the writer used.
    void Load()
    {
        for (int32_t area : w.UsedAreas())
            ASSERT_TRUE(LoadAreaBytes(area, w.BuildArea(area))) << "area " << area;
    }
    CNodeAddress A(int32_t handle) const { return CNodeAddress::FromRaw(w.Address(handle)); }
    CRoadNode& N(int32_t handle) const { return *CRoadNetwork::NodeAt(A(handle)); }

    // A line of car nodes along +x at y, `spacing` apart, linked with cost `cost`.
    std::vector<int32_t> CarLine(int32_t count, float x0, float y, float spacing, uint8_t cost)
    {
        std::vector<int32_t> line;
        for (int32_t i = 0; i < count; ++i) {
            line.push_back(w.AddCarNode(x0 + i * spacing, y, 0.0f));
            if (i > 0)
                w.Connect(line[i - 1], line[i], cost);
        }
        return line;
    }

    testkit::RoadNetworkWriter w;
};
