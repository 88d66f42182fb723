#pragma once
#include <cstdint>

struct OsFile;
struct CCollisionContact;

// Surface ids 0-178 turned into adhesion, grips, effect kinds and yes/no properties; loaded once at start-up.
class CSurfaceTable {
public:
    static constexpr int32_t kSurfaceCount = 179;
    static constexpr int32_t kGroupCount = 6;
    static constexpr int32_t kAudioColumns = 9;

    struct Record {
        uint8_t tyreGrip;   // file value x 10
        int8_t wetGrip;     // file value x 100
        uint64_t bits;
    };

    float adhesion[kGroupCount * kGroupCount];
    Record records[kSurfaceCount];

    static const char* const ms_names[kSurfaceCount];

    // Zeroed records; Load reads the three files.
    CSurfaceTable();
    // Loads "data\\surface.dat", "data\\surfinfo.dat" and "data\\surfaud.dat" in that order; false when any is
    // missing (the others are still read).
    bool Load();
    bool LoadAdhesion(OsFile* file);
    bool LoadInfo(OsFile* file);
    bool LoadAudio(OsFile* file);

    // Unknown names give 0 ("DEFAULT"); the comparison is case-sensitive.
    static int32_t GetSurfaceId(const char* name);

    // Every query answers 0 for an id outside 0-178.
    uint32_t AdhesionClassOf(int32_t surface) const { return Field(surface, 0, 3); }
    float GetAdhesion(const CCollisionContact& contact) const;
    float GetAdhesionOf(int32_t surfaceA, int32_t surfaceB) const;
    float GetWetGripFactor(int32_t surface) const;
    uint32_t GetTyreGrip(int32_t surface) const { return Valid(surface) ? records[surface].tyreGrip : 0; }
    int32_t GetWetGrip(int32_t surface) const { return Valid(surface) ? records[surface].wetGrip : 0; }
    uint32_t GetSkidMarkKind(int32_t surface) const { return Field(surface, 3, 2); }
    uint32_t GetFrictionEffect(int32_t surface) const { return Field(surface, 5, 3); }
    uint32_t GetBulletEffect(int32_t surface) const { return Field(surface, 8, 3); }
    uint32_t GetField23(int32_t surface) const { return Field(surface, 23, 2); }
    // One yes/no property: bits 11-22 and 28-50 have their named queries (GetFlagBit11 ... GetFlagBit50).
    uint32_t GetFlagBit(int32_t surface, int32_t bit) const { return Field(surface, bit, 1); }
    uint32_t GetFlagBit11(int32_t s) const { return GetFlagBit(s, 11); }
    uint32_t GetFlagBit12(int32_t s) const { return GetFlagBit(s, 12); }
    uint32_t GetFlagBit13(int32_t s) const { return GetFlagBit(s, 13); }
    uint32_t GetFlagBit14(int32_t s) const { return GetFlagBit(s, 14); }
    uint32_t GetFlagBit15(int32_t s) const { return GetFlagBit(s, 15); }
    uint32_t GetFlagBit16(int32_t s) const { return GetFlagBit(s, 16); }
    uint32_t GetFlagBit17(int32_t s) const { return GetFlagBit(s, 17); }
    uint32_t GetFlagBit18(int32_t s) const { return GetFlagBit(s, 18); }
    uint32_t GetFlagBit19(int32_t s) const { return GetFlagBit(s, 19); }
    uint32_t GetFlagBit20(int32_t s) const { return GetFlagBit(s, 20); }
    uint32_t GetFlagBit21(int32_t s) const { return GetFlagBit(s, 21); }
    uint32_t GetFlagBit22(int32_t s) const { return GetFlagBit(s, 22); }
    uint32_t GetFlagBit28(int32_t s) const { return GetFlagBit(s, 28); }
    uint32_t GetFlagBit29(int32_t s) const { return GetFlagBit(s, 29); }
    uint32_t GetFlagBit30(int32_t s) const { return GetFlagBit(s, 30); }
    uint32_t GetFlagBit31(int32_t s) const { return GetFlagBit(s, 31); }
    uint32_t GetFlagBit32(int32_t s) const { return GetFlagBit(s, 32); }
    uint32_t GetFlagBit33(int32_t s) const { return GetFlagBit(s, 33); }
    uint32_t GetFlagBit34(int32_t s) const { return GetFlagBit(s, 34); }
    uint32_t GetFlagBit35(int32_t s) const { return GetFlagBit(s, 35); }
    uint32_t GetFlagBit36(int32_t s) const { return GetFlagBit(s, 36); }
    uint32_t GetFlagBit37(int32_t s) const { return GetFlagBit(s, 37); }
    uint32_t GetFlagBit38(int32_t s) const { return GetFlagBit(s, 38); }
    uint32_t GetFlagBit39(int32_t s) const { return GetFlagBit(s, 39); }
    uint32_t GetFlagBit40(int32_t s) const { return GetFlagBit(s, 40); }
    uint32_t GetFlagBit41(int32_t s) const { return GetFlagBit(s, 41); }
    uint32_t GetFlagBit42(int32_t s) const { return GetFlagBit(s, 42); }
    uint32_t GetFlagBit43(int32_t s) const { return GetFlagBit(s, 43); }
    uint32_t GetFlagBit44(int32_t s) const { return GetFlagBit(s, 44); }
    uint32_t GetFlagBit45(int32_t s) const { return GetFlagBit(s, 45); }
    uint32_t GetFlagBit46(int32_t s) const { return GetFlagBit(s, 46); }
    uint32_t GetFlagBit47(int32_t s) const { return GetFlagBit(s, 47); }
    uint32_t GetFlagBit48(int32_t s) const { return GetFlagBit(s, 48); }
    uint32_t GetFlagBit49(int32_t s) const { return GetFlagBit(s, 49); }
    uint32_t GetFlagBit50(int32_t s) const { return GetFlagBit(s, 50); }
    // The yes/no value of one of the nine columns (1..9) of the surface's audio line; 0 for any other column.
    uint32_t GetAudioColumn(int32_t surface, int32_t column) const
    {
        return column >= 1 && column <= kAudioColumns ? GetFlagBit(surface, 41 + column) : 0;
    }

    // The one table the game reads.
    static CSurfaceTable ms_table;

private:
    static bool Valid(int32_t surface) { return surface >= 0 && surface < kSurfaceCount; }
    uint32_t Field(int32_t surface, int32_t shift, int32_t width) const
    {
        return Valid(surface) ? static_cast<uint32_t>((records[surface].bits >> shift) & ((1ull << width) - 1)) : 0;
    }
};
