// A train track file ("data\\paths\\tracks.dat" and the three others; the input's first byte picks the track): the
// nodes read must stay within the count and the file, every distance must grow along the loop, and the station and
// nearest-node queries run over what was read.
#include <cmath>
#include <cstdint>

#include "Code/Core/FileAccess.h"
#include "Code/vehicles/TrainTracks.h"
#include "fuzz/FuzzSupport.h"

namespace {

const char* const kPaths[CTrainTracks::kTracks] = {"data/paths/tracks.dat", "data/paths/tracks3.dat",
                                                   "data/paths/tracks2.dat", "data/paths/tracks4.dat"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::DataFolder();
    CFileAccess::SelectDataFolder("");
    const int32_t track = data[0] & 3;
    fuzz::WriteDataFile(kPaths[track], data + 1, size - 1);
    CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[track], track);
    const int32_t n = CTrainTracks::nodeCount[track];
    if (n < 0 || n > CTrainTracks::kFileSize || (n > 0) != CTrainTracks::IsLoaded(track))
        __builtin_trap();
    for (int32_t i = 1; i < n; i++)
        if (CTrainTracks::nodes[track][i].distance < CTrainTracks::nodes[track][i - 1].distance)
            __builtin_trap();
    CTrainTracks::ComputeStationDistances();
    for (int32_t i = 0; i < n; i += 1 + n / 16) {
        int32_t foundTrack = -1, foundNode = -1;
        if (CTrainTracks::FindNearestNode(CTrainTracks::nodes[track][i].Position(), &foundTrack, &foundNode) &&
            (foundTrack < 0 || foundTrack >= CTrainTracks::kTracks || foundNode < 0 ||
             foundNode >= CTrainTracks::nodeCount[foundTrack]))
            __builtin_trap();
    }
    CTrainTracks::Shutdown();
    return 0;
}
