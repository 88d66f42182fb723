/*
 * Turns the text track files into closed loops of nodes and answers questions about them: how far
 * along a loop a node or station lies, which node is nearest to a point, how light the ground
 * under a node is. The node tables, counts, lengths and stations are shared static state. Station
 * distances are taken from track 0, so ReadTrackFile must have loaded that track before
 * ComputeStationDistances runs; otherwise they all become 0. Shutdown frees the tables and puts
 * the default stations back.
 */
#include "Code/vehicles/TrainTracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FixedPoint.h"
#include "Code/Core/WorldGrid.h"
#include "Code/render/GamePipelines.h"
#include "Code/streaming/CollisionShape.h"

namespace {

constexpr float kDefaultStations[CTrainTracks::kStations][3] = {
    {1741.0f, -1954.0f, 15.0f}, {1297.0f, -1898.0f, 3.0f}, {-1945.0f, 128.0f, 29.0f},
    {1434.0f, 2632.0f, 13.0f},  {2783.0f, 1758.0f, 12.0f}, {2865.0f, 1281.0f, 12.0f},
};

char g_trackLine[CTrainTracks::kLineSize];

// Copies the line at `at` into the line buffer and answers the start of the next line; null when the text has
// ended or the line does not fit the buffer.
const char* CopyTrackLine(const char* at)
{
    if (!at || *at == '\0')
        return nullptr;
    int32_t n = 0;
    while (at[n] != '\0' && at[n] != '\n') {
        // A line of up to 255 characters fits, the last byte being kept for the terminator.
        if (n == CTrainTracks::kLineSize - 1)
            return nullptr;
        g_trackLine[n] = at[n];
        ++n;
    }
    g_trackLine[n] = '\0';
    // Without a final line feed the result points at the terminator, so the next call answers
    // null.
    return at[n] == '\n' ? at + n + 1 : at + n;
}

} // namespace

CTrackNode* CTrainTracks::nodes[kTracks] = {};
int32_t CTrainTracks::nodeCount[kTracks] = {};
float CTrainTracks::length[kTracks] = {};
float CTrainTracks::stations[kStations][3] = {
    {1741.0f, -1954.0f, 15.0f}, {1297.0f, -1898.0f, 3.0f}, {-1945.0f, 128.0f, 29.0f},
    {1434.0f, 2632.0f, 13.0f},  {2783.0f, 1758.0f, 12.0f}, {2865.0f, 1281.0f, 12.0f},
};
float CTrainTracks::stationDistance[kStations] = {};
// The index is the track number, not the digit in the name: track 1 reads tracks3.dat and track 2
// reads tracks2.dat.
const char* const CTrainTracks::kFileNames[kTracks] = {
    "data\\paths\\tracks.dat", "data\\paths\\tracks3.dat", "data\\paths\\tracks2.dat", "data\\paths\\tracks4.dat"};

void CTrainTracks::ReadTrackFile(const char* path, int32_t track)
{
    if (track < 0 || track >= kTracks)
        return;
    if (!nodes[track]) {
        // One byte more than a file may hold tells an oversize file apart.
        auto text = std::make_unique<char[]>(kFileSize + 2);
        // The buffer starts zero-filled and is one byte longer than the read limit, so the text
        // stays terminated.
        const int32_t size = CFileAccess::ReadWholeFile(path, text.get(), kFileSize + 1);
        if (size < 0)
            if (const CDataNeeds::Need* need = CDataNeeds::Find(path); need && need->use == CDataNeeds::kLogged)
                CDataNeeds::LogMissing(path);
        const char* at = size >= 0 && size <= kFileSize ? CopyTrackLine(text.get()) : nullptr;
        if (at && std::strcmp(g_trackLine, "processed") == 0)
            at = CopyTrackLine(at);
        int32_t count = 0;
        if (at && std::sscanf(g_trackLine, "%d", &count) == 1 && count > 0) {
            // A node line takes at least 8 bytes ("0 0 0 0" and its line feed): a larger count cannot be read, so
            // the table is sized by the file, not by the count.
            count = std::min(count, (kFileSize + 1) / 8 + 1);
            auto table = std::make_unique<CTrackNode[]>(static_cast<size_t>(count));
            int32_t read = 0;
            int32_t nextStation = 0;
            while (read < count && (at = CopyTrackLine(at)) != nullptr) {
                float x = 0.0f, y = 0.0f, z = 0.0f;
                int32_t flag = 0;
                if (std::sscanf(g_trackLine, "%f %f %f %d", &x, &y, &z, &flag) != 4)
                    break;
                CTrackNode& n = table[read++];
                n = CTrackNode{ToEighths(x), ToEighths(y), ToEighths(z), 0, 0, 0};
                // Flagged nodes of the main track replace the default stations in file order. With
                // four flags, stations 4 and 5 keep their defaults; flags after the sixth are
                // ignored.
                if (track == 0 && flag != 0 && nextStation < kStations) {
                    stations[nextStation][0] = x;
                    stations[nextStation][1] = y;
                    stations[nextStation][2] = z;
                    ++nextStation;
                }
            }
            // With no node read the table is freed here and the track stays unloaded; otherwise
            // ownership passes to nodes until Shutdown.
            if (read > 0) {
                nodes[track] = table.release();
                nodeCount[track] = read;
            }
        }
    }
    ComputeDistances(track);
}

void CTrainTracks::ComputeDistances(int32_t track)
{
    const int32_t n = nodeCount[track];
    CTrackNode* table = nodes[track];
    float s = 0.0f;
    for (int32_t i = 0; table && i < n; ++i) {
        // The sum stays in floating point and only the stored copy is cut to thirds, so rounding
        // does not build up: 10.5 units is stored as 31 and reads back as 10.33.
        table[i].distance = static_cast<uint32_t>(s * 3.0f);
        const CTrackNode& a = table[i];
        // The modulo joins the last node to node 0, so the length includes the closing segment.
        // Height differences do not count.
        const CTrackNode& b = table[(i + 1) % n];
        const float dx = (b.x - a.x) / 8.0f, dy = (b.y - a.y) / 8.0f;
        s += std::sqrt(dx * dx + dy * dy);
    }
    length[track] = s;
}

void CTrainTracks::ComputeStationDistances()
{
    for (int32_t s = 0; s < kStations; ++s) {
        const CVec3 at(stations[s][0], stations[s][1], stations[s][2]);
        float best = 99999.9f;
        int32_t bestNode = -1;
        for (int32_t i = 0; nodes[0] && i < nodeCount[0]; ++i) {
            const float d = (nodes[0][i].Position() - at).Length();
            if (d < best) {
                best = d;
                bestNode = i;
            }
        }
        stationDistance[s] = bestNode >= 0 ? nodes[0][bestNode].Distance() : 0.0f;
    }
}

void CTrainTracks::Shutdown()
{
    for (int32_t t = 0; t < kTracks; ++t) {
        delete[] nodes[t];
        nodes[t] = nullptr;
        nodeCount[t] = 0;
        length[t] = 0.0f;
    }
    std::memcpy(stations, kDefaultStations, sizeof(stations));
    for (float& d : stationDistance)
        d = 0.0f;
}

// When nothing is found, *track and *node are left unwritten.
bool CTrainTracks::FindNearestNode(const CVec3& point, int32_t* track, int32_t* node)
{
    float best = 99999.9f;
    bool found = false;
    for (int32_t t = 0; t < kTracks; ++t) {
        for (int32_t i = 0; nodes[t] && i < nodeCount[t]; ++i) {
            const float d = (nodes[t][i].Position() - point).Length();
            if (d < best) {
                best = d;
                *track = t;
                *node = i;
                found = true;
            }
        }
    }
    return found;
}

uint8_t CTrainTracks::NodeLight(int32_t track, int32_t node)
{
    // The track must be loaded and the node in range; neither is checked here.
    CTrackNode& n = nodes[track][node];
    if (n.lightSampled)
        return n.lightLevel;
    const CVec3 p = n.Position();
    CCollisionContact contact{};
    CWorldEntity* hit = nullptr;
    // A miss returns the default without marking the node as sampled, so the next call probes
    // again.
    if (!CWorldGrid::TraceVertical(CVec3(p.x, p.y, p.z + 1.0f), contact, hit, true, false, false, false, false,
                                   -1000.0f))
        return kUnsampledLight;
    n.lightLevel = contact.lightingB;
    n.lightSampled = 1;
    return n.lightLevel;
}

float CTrainTracks::LightAt(uint8_t light)
{
    const float m = gDayNightFactor;
    // Each nibble maps 0-15 to 0-0.5 and the factor blends them. Light 72 (nibbles 4 and 8) at
    // factor 0.25 gives 0.25 * 0.133 + 0.75 * 0.267 = 0.233.
    return m * ((light >> 4) * 0.5f / 15.0f) + (1.0f - m) * ((light & 15) * 0.5f / 15.0f);
}
