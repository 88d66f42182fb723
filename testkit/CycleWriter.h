#pragma once
#include <string>

namespace testkit {

class TempFolders;

// "TIMECYC.DAT": 23 weather rows of 8 hour slots, row by row, one line of 52 columns per slot, with a comment line
// before every row. column(row, slot, c) gives column c (1..52); integer columns are written rounded. Null gives a
// plain daylight table. lineFor(row, slot) may replace a whole line, comment lines included (an empty string keeps
// the generated one).
using CycleColumnFn = double (*)(int row, int slot, int column);
using CycleLineFn = std::string (*)(int row, int slot);
std::string TimeCycleText(CycleColumnFn column = nullptr, CycleLineFn lineFor = nullptr);
// One "TIMECYC.DAT" data line from its 52 columns (integer columns 1-21, 25-27, 31-36, 50-51 written as integers).
std::string TimeCycleLine(const double (&columns)[52]);
// True for the integer ("%d") columns of a "TIMECYC.DAT" line (1-based).
bool TimeCycleColumnIsInt(int column);

// "data/colorcycle.dat": 23 x 8 lines of 12 floats (three groups of red, green, blue, alpha), no comments.
// value(row, slot, c) gives column c (1..12); null gives a mid-grey set.
std::string ColourCycleText(CycleColumnFn value = nullptr, CycleLineFn lineFor = nullptr);

// "POPCYCLE.DAT": zone type 0..19, day kind 0..1, time slot 0..11 (480 lines of 24 integers), a comment line before
// every zone type. value(zone, day, slot, c) gives column c (1..24); null gives values 10..60 and shares summing
// to 100 over the first groups.
using PopColumnFn = int (*)(int zone, int day, int slot, int column);
std::string PopCycleText(PopColumnFn value = nullptr);

// Writes the three files where the game looks for them: "DATA/TIMECYC.DAT", "data/colorcycle.dat" and
// "DATA/POPCYCLE.DAT" in the data folder. An empty text leaves that file out.
void WriteCycleFiles(const TempFolders& folders, const std::string& timeCycle, const std::string& colourCycle,
                     const std::string& popCycle);
// All three files with their default contents.
void WriteDefaultCycleFiles(const TempFolders& folders);

} // namespace testkit
