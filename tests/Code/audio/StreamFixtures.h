#pragma once
#include <string>
#include <utility>
#include <vector>

#include "testkit/PackWriter.h"
#include "testkit/StreamTableWriter.h"
#include "testkit/TempFolders.h"

// The stream configuration in a data folder: pack names, track lookup and beat tables, and stream packs with their
// index files.
struct StreamFixture {
    std::vector<std::string> packs;
    std::vector<testkit::TrackLookupRecord> tracks;
    std::vector<std::vector<testkit::BeatEntry>> beats;   // one per track; missing ones are all filler

    void Write(const testkit::TempFolders& folders) const
    {
        folders.WriteData("AUDIO/CONFIG/STRMPAKS.DAT", testkit::BuildStreamPackNames(packs));
        folders.WriteData("AUDIO/CONFIG/TRAKLKUP.DAT", testkit::BuildTrackLookup(tracks));
        std::vector<std::vector<testkit::BeatEntry>> all = beats;
        all.resize(tracks.size());
        folders.WriteData("AUDIO/CONFIG/TRKHEAD.DAT", testkit::BuildTrackHeaders(all));
    }
};

// A stream pack indexed by its ".idx" file, entries stored back to back.
inline void WriteIndexedStreamPack(const testkit::TempFolders& folders, const std::string& name,
                                   const std::vector<std::pair<std::string, std::string>>& entries)
{
    const testkit::IndexedPack pack = testkit::BuildIndexedPack(entries);
    folders.WriteData("AUDIO/STREAMS/" + name + ".dqa", pack.pack);
    folders.WriteData("AUDIO/STREAMS/" + name + ".dqa.idx", pack.index);
}

inline std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
