/*
 * Generates the time, colour and population cycle tables as text and writes them to temporary
 * folders. The generators walk fixed grids and take each number from an optional callback or from
 * built-in defaults, with columns counted from 1. In the time and colour tables a non-empty line
 * from lineFor replaces a whole row. An empty text makes WriteCycleFiles leave that file out.
 */
#include "testkit/CycleWriter.h"

#include <cmath>
#include <cstdio>

#include "testkit/TempFolders.h"

namespace testkit {

namespace {

std::string FloatText(double value)
{
    char text[48];
    std::snprintf(text, sizeof(text), "%.4f", value);
    return text;
}

// Ignores the weather, so all weathers get the same rows. The general formula makes columns differ
// within a slot: slot 0, column 1 gives 21, and the largest result, slot 7, column 51, is 211. The
// special columns must be tested first, or they would fall into that formula.
double DefaultTimeCycleColumn(int, int slot, int column)
{
    if (column == 52)
        return 1.0;
    if (column >= 22 && column <= 24)
        return 1.0;
    if (column == 28)
        return 800.0;
    if (column == 29)
        return 100.0;
    if (column == 30)
        return 1.0;
    if (column >= 37 && column <= 49)
        return 8.0 + slot;
    return 20.0 * (slot + 1) + column;
}

} // namespace

bool TimeCycleColumnIsInt(int column)
{
    return (column >= 1 && column <= 21) || (column >= 25 && column <= 27) || (column >= 31 && column <= 36) ||
           column == 50 || column == 51;
}

std::string TimeCycleLine(const double (&columns)[52])
{
    std::string line;
    for (int c = 1; c <= 52; ++c) {
        // Odd columns after the first follow a tab and even ones a space, so a line mixes both
        // separators.
        if (c > 1)
            line += c % 2 ? "\t" : " ";
        const double value = columns[c - 1];
        // Integer columns are rounded, halves away from zero: 20.5 is written as 21. The others
        // get four decimals.
        line += TimeCycleColumnIsInt(c) ? std::to_string(static_cast<long>(std::lround(value))) : FloatText(value);
    }
    return line + "\n";
}

std::string TimeCycleText(CycleColumnFn column, CycleLineFn lineFor)
{
    if (!column)
        column = DefaultTimeCycleColumn;
    std::string text = "// Amb Amb_Obj Dir Sky_top Sky_bot SunCore SunCorona ... (one block per weather)\n";
    for (int row = 0; row < 23; ++row) {
        text += "//////////// weather " + std::to_string(row) + "\n";
        for (int slot = 0; slot < 8; ++slot) {
            // The caller's line is added as it stands and must bring its own newline, or the next
            // row would run on from it. The column callback is not asked for such a row.
            std::string own = lineFor ? lineFor(row, slot) : std::string();
            if (!own.empty()) {
                text += own;
                continue;
            }
            double columns[52];
            for (int c = 1; c <= 52; ++c)
                columns[c - 1] = column(row, slot, c);
            text += TimeCycleLine(columns);
        }
    }
    return text;
}

std::string ColourCycleText(CycleColumnFn value, CycleLineFn lineFor)
{
    std::string text;
    // Gives 23 times 8, or 184, lines of 12 values and no comment lines; without a callback every
    // value is 0.5.
    for (int row = 0; row < 23; ++row) {
        for (int slot = 0; slot < 8; ++slot) {
            std::string own = lineFor ? lineFor(row, slot) : std::string();
            if (!own.empty()) {
                text += own;
                continue;
            }
            for (int c = 1; c <= 12; ++c) {
                if (c > 1)
                    text += " ";
                text += FloatText(value ? value(row, slot, c) : 0.5);
            }
            text += "\n";
        }
    }
    return text;
}

std::string PopCycleText(PopColumnFn value)
{
    std::string text;
    for (int zone = 0; zone < 20; ++zone) {
        text += "// zone type " + std::to_string(zone) + "\n";
        for (int day = 0; day < 2; ++day) {
            for (int slot = 0; slot < 12; ++slot) {
                for (int c = 1; c <= 24; ++c) {
                    // By default columns 1 to 6 hold 10 to 60, columns 7 to 10 hold 40, 30, 20 and
                    // 10, which add up to 100, and the rest hold 0.
                    int v;
                    if (value)
                        v = value(zone, day, slot, c);
                    else if (c <= 6)
                        v = 10 * c;
                    else
                        v = c == 7 ? 40 : c == 8 ? 30 : c == 9 ? 20 : c == 10 ? 10 : 0;
                    // The single tab, before column 7, sets the first six columns apart from the
                    // other eighteen.
                    if (c > 1)
                        text += c == 7 ? "\t" : " ";
                    text += std::to_string(v);
                }
                text += "\n";
            }
        }
    }
    return text;
}

void WriteCycleFiles(const TempFolders& folders, const std::string& timeCycle, const std::string& colourCycle,
                     const std::string& popCycle)
{
    if (!timeCycle.empty())
        folders.WriteData("DATA/TIMECYC.DAT", timeCycle);
    if (!colourCycle.empty())
        folders.WriteData("data/colorcycle.dat", colourCycle);
    if (!popCycle.empty())
        folders.WriteData("DATA/POPCYCLE.DAT", popCycle);
}

void WriteDefaultCycleFiles(const TempFolders& folders)
{
    WriteCycleFiles(folders, TimeCycleText(), ColourCycleText(), PopCycleText());
}

} // namespace testkit
