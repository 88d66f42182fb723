#pragma once
#include <cstdint>

struct OsFile;

// Line reader of the data-file parsers.
class CDataFileLoader {
public:
    static constexpr int32_t kLineBufferSize = 512;

    // The next line with commas and control characters turned into spaces and leading blanks skipped; null at
    // end of file. Keeps the loading screen alive while files are read.
    static const char* NextCleanLine(OsFile* file);

    // Start-up data files. Missing files read nothing; lines that do not scan are skipped; lines that would
    // write past a table are ignored.
    // "DATA\\PEDSTATS.DAT" into the 43 ped statistics records, in file order.
    static void LoadPedStats();
    // The event-row map, the five default decision tables and the ten built-in decision-table slots.
    static void LoadDecisionDefaults();
    // Clears the 96 entries, then table[event] := the position of the event's line among the non-empty lines of
    // the file in "data\\decision\\"; events outside 0..95 and positions past the 41 table rows are skipped.
    static void LoadEventIndex(int32_t* table, const char* fileName);
    // "DATA\\ANIMGRP.DAT": animation group definitions added after the built-in ones.
    static void LoadAnimGroups();
    // "DATA\\WEAPON.DAT": gun, melee and aim lines into the weapon records.
    static void LoadWeaponData();
    // "PEDGRP.DAT" and "CARGRP.DAT" in "\\DATA\\": one group of model names per line.
    static void LoadPedGroups();
    static void LoadCarGroups();
    // "stream.ini": streaming, level-cache and post-effect settings; whether the file closed successfully
    // (false when it does not open).
    static bool LoadStreamingSettings();
    // Resets the 13 fight combos and 7 hit levels, then reads "DATA\\melee.dat".
    static void LoadMeleeData();

private:
    static char cleanLineBuffer[kLineBufferSize];
};
