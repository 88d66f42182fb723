/*
 * Looks up places by position in two tables of axis-aligned boxes: navigation boxes, which lead to
 * a shared information record, and map boxes, which give a region byte. Slot 0 of either table is
 * a world-sized box that serves as the fallback when no other box matches, so Init has to run
 * before AddZone appends boxes behind it. UpdateVisited samples the player's position to refresh
 * the current region and mark cells of a 10 by 10 grid. Save and Load move the tables, counts and
 * grid through one packed block and must agree on its field order.
 */
#include "Code/Core/ZoneMap.h"

#include <cmath>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/GangWars.h"
#include "Code/hud/TextTable.h"
#include "OS/OsByteReader.h"

CZone CZoneMap::navZones[kNavCapacity];
uint16_t CZoneMap::navZoneCount = 0;
CZoneInfo CZoneMap::zoneInfos[kInfoCapacity];
uint16_t CZoneMap::zoneInfoCount = 0;
CZone CZoneMap::mapZones[kMapCapacity];
uint16_t CZoneMap::mapZoneCount = 0;
int32_t CZoneMap::currentRegion = 0;
uint8_t CZoneMap::visited[kVisitedCells];
int32_t CZoneMap::visitedCount = 0;
uint8_t CZoneMap::trackingSuspended = 0;
uint32_t CZoneMap::lastVisitedRun = 0;
uint8_t CZoneMap::visitedRunYet = 0;

namespace {

// Lets two names be compared as one integer. This works because names are zero-filled behind their
// text, so equal texts have equal bytes in all 8 places.
uint64_t Value8(const char (&bytes)[8])
{
    uint64_t v;
    std::memcpy(&v, bytes, 8);
    return v;
}

// Upper-cases 'a' to 'z' and keeps 7 characters and a zero.
void CopyName(char (&out)[8], const char* text)
{
    // The bytes behind the text must be zero, since Value8 compares them too. A null text gives an
    // all-zero name.
    std::memset(out, 0, sizeof(out));
    for (int32_t i = 0; i < 7 && text && text[i]; ++i) {
        char c = text[i];
        out[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

// Truncation toward zero into 16 bits; values beyond the range are held at its ends.
int16_t ToShort(float v)
{
    // NaN is the one value that differs from itself. It has to be caught here because it passes
    // both range tests, and converting it to an integer is undefined.
    if (!(v == v))
        return 0;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(v);
}

// The box is 6000 by 6000, so its Size() is 12000. It refers to information record 0, which is why
// Init starts zoneInfoCount at 1.
void SetWorldZone(CZone& z, const char* name, uint8_t kind)
{
    CopyName(z.name, name);
    CopyName(z.textKey, name);
    z.minX = -3000;
    z.minY = -3000;
    z.minZ = -2000;
    z.maxX = 3000;
    z.maxY = 3000;
    z.maxZ = 2000;
    z.infoIndex = 0;
    z.kind = kind;
    z.region = 0;
}

// The region byte is carried across the memset. Slot 0 loses it again in SetWorldZone, and AddZone
// overwrites a whole slot, region included.
void ClearKeepingRegion(CZone& z, uint8_t kind)
{
    uint8_t region = z.region;
    std::memset(&z, 0, sizeof(z));
    z.region = region;
    z.kind = kind;
}

// One zone of the save block (the writer below puts it in this order).
bool ReadZone(OsByteReader& r, CZone& z)
{
    return r.Bytes(z.name, 8) && r.Bytes(z.textKey, 8) && r.S16(z.minX) && r.S16(z.minY) && r.S16(z.minZ) &&
           r.S16(z.maxX) && r.S16(z.maxY) && r.S16(z.maxZ) && r.U16(z.infoIndex) && r.Bytes(&z.kind, 1) &&
           r.Bytes(&z.region, 1);
}

// Little-endian writer of the save block.
struct BlockWriter {
    // Next byte to write. There is no bounds check here, so Save compares the capacity with
    // SaveSize() before the first Put.
    uint8_t* p;
    void Put(const void* data, size_t n)
    {
        std::memcpy(p, data, n);
        p += n;
    }
    void U16(uint16_t v)
    {
        // Shifts fix the byte order whatever the host uses. A coordinate of -3000 arrives as
        // 0xF448 and is stored as 48 F4.
        uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Put(b, 2);
    }
    void S32(int32_t v)
    {
        uint32_t u = static_cast<uint32_t>(v);
        uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
        Put(b, 4);
    }
    void Zone(const CZone& z)
    {
        Put(z.name, 8);
        Put(z.textKey, 8);
        for (int16_t v : {z.minX, z.minY, z.minZ, z.maxX, z.maxY, z.maxZ})
            U16(static_cast<uint16_t>(v));
        U16(z.infoIndex);
        Put(&z.kind, 1);
        Put(&z.region, 1);
    }
};

} // namespace

// Letter case is kept, unlike in CopyName. Text has to be upper case already to match a name
// stored by AddZone.
uint64_t CZoneMap::NameValue(const char* text)
{
    char bytes[8] = {};
    for (int32_t i = 0; i < 7 && text && text[i]; ++i)
        bytes[i] = text[i];
    return Value8(bytes);
}

void CZoneMap::Init()
{
    for (CZone& z : navZones)
        ClearKeepingRegion(z, 0);
    for (CZone& z : mapZones)
        ClearKeepingRegion(z, 3);
    ResetZoneInfos();
    navZoneCount = 1;
    zoneInfoCount = 1;
    mapZoneCount = 1;
    ResetVisited();
    currentRegion = 0;
    SetWorldZone(navZones[0], "TOR_VEL", 0);
    SetWorldZone(mapZones[0], "THEMAP", 3);
}

// The two corners may come in any order, as each axis is sorted before storing. A navigation box
// reuses the information record of an earlier box with the same name: after Init, new names A and
// B get records 1 and 2, and a second box A gets 1 again while zoneInfoCount stays 3.
void CZoneMap::AddZone(const char* name, int32_t kind, int32_t region, const char* textKey, float x1, float y1,
                       float z1, float x2, float y2, float z2)
{
    CZone z;
    CopyName(z.name, name);
    CopyName(z.textKey, textKey);
    z.minX = ToShort(std::fmin(x1, x2));
    z.maxX = ToShort(std::fmax(x1, x2));
    z.minY = ToShort(std::fmin(y1, y2));
    z.maxY = ToShort(std::fmax(y1, y2));
    z.minZ = ToShort(std::fmin(z1, z2));
    z.maxZ = ToShort(std::fmax(z1, z2));
    z.infoIndex = 0;
    z.kind = static_cast<uint8_t>(kind);
    z.region = static_cast<uint8_t>(region);

    // Map boxes take no information record; their infoIndex stays 0.
    if (kind == 3) {
        if (mapZoneCount >= kMapCapacity)
            return;
        mapZones[mapZoneCount++] = z;
        return;
    }
    if (kind != 0 && kind != 1)
        return;
    if (navZoneCount >= kNavCapacity)
        return;
    const uint64_t nameValue = Value8(z.name);
    bool shared = false;
    for (int32_t i = 0; i < navZoneCount; ++i) {
        if (Value8(navZones[i].name) == nameValue) {
            z.infoIndex = navZones[i].infoIndex;
            shared = true;
            break;
        }
    }
    if (!shared) {
        if (zoneInfoCount >= kInfoCapacity)
            return;
        z.infoIndex = zoneInfoCount++;
    }
    navZones[navZoneCount++] = z;
}

// Picks the containing box with the smallest width plus depth; height does not count. A 200 by 100
// box has size 300 and beats the world box at 12000. On equal sizes the earlier box stays. Slot 0
// is the starting candidate without a Contains test, so the result is not null even for a point
// outside it.
CZone* CZoneMap::FindZone(const CVec3& point, bool kind0Only)
{
    if (navZoneCount < 2)
        return &navZones[0];
    CZone* best = &navZones[0];
    int32_t bestSize = best->Size();
    for (int32_t i = 1; i < navZoneCount; ++i) {
        CZone& z = navZones[i];
        if (kind0Only && z.kind != 0)
            continue;
        if (!z.Contains(point))
            continue;
        int32_t size = z.Size();
        if (size < bestSize) {
            best = &z;
            bestSize = size;
        }
    }
    return best;
}

CZoneInfo* CZoneMap::GetZoneInfoAt(const CVec3& point, CZone** outZone)
{
    CZone* zone = FindZone(point, false);
    if (outZone)
        *outZone = zone;
    return &zoneInfos[zone->infoIndex < kInfoCapacity ? zone->infoIndex : 0];
}

// Takes the first containing box, not the smallest as FindZone does, so overlapping map boxes
// depend on the order they were added. Slot 0 is left for last.
uint8_t CZoneMap::GetRegionAt(const CVec3& point)
{
    for (int32_t i = 1; i < mapZoneCount; ++i)
        if (mapZones[i].Contains(point))
            return mapZones[i].region;
    return mapZones[0].region;
}

// Mode 2 compares the name and mode 0 the text key. The scan goes on after a box that matches by
// name but misses the point, because several boxes may share a name.
bool CZoneMap::IsPointInZone(const CVec3& point, uint64_t nameValue, int32_t mode)
{
    if (mode != 0 && mode != 2)
        return false;
    for (int32_t i = 0; i < navZoneCount; ++i) {
        const CZone& z = navZones[i];
        uint64_t v = mode == 2 ? Value8(z.name) : Value8(z.textKey);
        if (v == nameValue && z.Contains(point))
            return true;
    }
    return false;
}

int32_t CZoneMap::FindZoneIndexByName(const char* name, int32_t mode)
{
    // NameValue cuts text at 7 characters, so a longer name could otherwise match a zone that
    // merely shares its first 7.
    if (mode != 2 || !name || std::strlen(name) > 7)
        return -1;
    const uint64_t v = NameValue(name);
    for (int32_t i = 0; i < navZoneCount; ++i)
        if (Value8(navZones[i].name) == v)
            return i;
    return -1;
}

const uint16_t* CZoneMap::GetZoneText(const CZone* zone)
{
    // The ninth byte ends the string even if all 8 key bytes are in use.
    char key[9] = {};
    std::memcpy(key, zone->textKey, 8);
    return CTextTable::Lookup(key);
}

void CZoneMap::ResetZoneInfos()
{
    for (CZoneInfo& info : zoneInfos) {
        std::memset(info.values, 0, sizeof(info.values));
        // The top four flag bits survive and the rest become 0x0F05, for example 0xA060 turns into
        // 0xAF05.
        info.SetFlags(static_cast<uint16_t>((info.GetFlags() & 0xF000) | 0x0F05));
    }
}

// Blends the three gang colours weighted by density: 30, 10 and 0 give three parts of the first to
// one of the second. Suppressing clears the 0x20 flag but still computes the colour.
void CZoneMap::UpdateTerritoryColours(bool suppress)
{
    for (int32_t i = 0; i < zoneInfoCount; ++i) {
        CZoneInfo& info = zoneInfos[i];
        const int32_t d0 = info.values[0], d1 = info.values[1], d2 = info.values[2];
        const int32_t s = d0 + d1 + d2;
        uint16_t flags = static_cast<uint16_t>(info.GetFlags() & ~0x60);
        if (s > 0 && !suppress && GangWars::IsZoneShown(&info))
            flags |= 0x20;
        info.SetFlags(flags);
        // Opacity is three times the density sum, capped at 120, with a floor for small sums: 10
        // gives 30, raised to 55; 19 gives 57 and stays; 40 reaches 120. A sum of 0 stays at 0.
        int32_t alpha = 3 * s < 120 ? 3 * s : 120;
        if (s > 0 && alpha < 57)
            alpha = 55;
        info.colourA = static_cast<uint8_t>(alpha);
        // Avoids dividing by zero when no gang has any density; the colour is then black.
        const int32_t div = s ? s : 1;
        info.colourR = static_cast<uint8_t>(
            (GangWars::gangColourR[0] * d0 + GangWars::gangColourR[1] * d1 + GangWars::gangColourR[2] * d2) / div);
        info.colourG = static_cast<uint8_t>(
            (GangWars::gangColourG[0] * d0 + GangWars::gangColourG[1] * d1 + GangWars::gangColourG[2] * d2) / div);
        info.colourB = static_cast<uint8_t>(
            (GangWars::gangColourB[0] * d0 + GangWars::gangColourB[1] * d1 + GangWars::gangColourB[2] * d2) / div);
    }
}

// Cells are 600 units wide, stored column by column with the row flipped so that high y comes
// first. Point (0, 0) is column 5, row 5, hence 5 * 10 + 4 = 54.
int32_t CZoneMap::VisitedIndex(float x, float y)
{
    if (!(x == x))
        x = 0.0f;
    if (!(y == y))
        y = 0.0f;
    // Stopping at 2999 keeps column and row within 0 to 9; 3000 would give 10 and leave the grid.
    x = x < -2999.0f ? -2999.0f : (x > 2999.0f ? 2999.0f : x);
    y = y < -2999.0f ? -2999.0f : (y > 2999.0f ? 2999.0f : y);
    const int32_t column = static_cast<int32_t>((x + 3000.0f) / 600.0f);
    const int32_t row = static_cast<int32_t>((y + 3000.0f) / 600.0f);
    return column * 10 + (9 - row);
}

void CZoneMap::UpdateVisited()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    if (!visitedRunYet) {
        visitedRunYet = 1;
        // Unsigned subtraction wraps, so this also holds while the clock is below 5000. A
        // difference of exactly 5000 still waits, so the work starts once the clock has moved on.
        lastVisitedRun = now - 5000;
    }
    if (now - lastVisitedRun <= 5000)
        return;
    // Stored before the area test, so a pass skipped there also uses up the interval.
    lastVisitedRun = now;
    if (currentArea != 0)
        return;
    const CVec3 p = CPlayerRecord::GetPosition(-1);
    // The region is refreshed even while tracking is suspended; only the grid marking stops.
    currentRegion = GetRegionAt(p);
    if (trackingSuspended)
        return;
    const int32_t i = VisitedIndex(p.x, p.y);
    if (visited[i] == 0) {
        visited[i] = 1;
        ++visitedCount;
    }
}

uint8_t CZoneMap::IsCellVisited(float x, float y) { return visited[VisitedIndex(x, y)]; }

void CZoneMap::ResetVisited()
{
    std::memset(visited, 0, sizeof(visited));
    visitedCount = 0;
}

// Horizontal distance between the nearest edges; height is ignored. An axis on which the boxes
// overlap or touch adds 0, and gaps of 300 and 400 give 500.
float CZoneMap::ZoneGap(const CZone& a, const CZone& b)
{
    float dx = 0.0f, dy = 0.0f;
    if (b.maxX < a.minX)
        dx = static_cast<float>(a.minX - b.maxX);
    else if (a.maxX < b.minX)
        dx = static_cast<float>(b.minX - a.maxX);
    if (b.maxY < a.minY)
        dy = static_cast<float>(a.minY - b.maxY);
    else if (a.maxY < b.minY)
        dy = static_cast<float>(b.minY - a.maxY);
    return std::sqrt(dx * dx + dy * dy);
}

// Right after Init this is 10 + 32 + 17 + 32 + 100 + 4 = 195 bytes.
size_t CZoneMap::SaveSize()
{
    return 4 + 2 + 2 + 2 + static_cast<size_t>(navZoneCount) * 32 + static_cast<size_t>(zoneInfoCount) * 17 +
           static_cast<size_t>(mapZoneCount) * 32 + kVisitedCells + 4;
}

// Returns the bytes written, or 0 with the buffer untouched if it is null or too small.
size_t CZoneMap::Save(uint8_t* out, size_t capacity)
{
    const size_t size = SaveSize();
    if (!out || capacity < size)
        return 0;
    BlockWriter w{out};
    w.S32(currentRegion);
    w.U16(navZoneCount);
    w.U16(zoneInfoCount);
    w.U16(mapZoneCount);
    for (int32_t i = 0; i < navZoneCount; ++i)
        w.Zone(navZones[i]);
    for (int32_t i = 0; i < zoneInfoCount; ++i)
        w.Put(&zoneInfos[i], 17);
    for (int32_t i = 0; i < mapZoneCount; ++i)
        w.Zone(mapZones[i]);
    w.Put(visited, kVisitedCells);
    w.S32(visitedCount);
    return size;
}

bool CZoneMap::Load(const uint8_t* data, size_t length)
{
    // Clears the tables first, so slots beyond the loaded counts hold no old zones. The counts
    // stay in locals until every read has succeeded.
    Init();
    OsByteReader r(data, data ? length : 0);
    int32_t region = 0;
    uint16_t navCount = 0, infoCount = 0, mapCount = 0;
    bool ok = r.S32(region) && r.U16(navCount) && r.U16(infoCount) && r.U16(mapCount);
    // Each count is at least 1 because slot 0 must exist, and the upper limits keep the loops
    // below inside their tables.
    ok = ok && navCount >= 1 && navCount <= kNavCapacity && infoCount >= 1 && infoCount <= kInfoCapacity &&
         mapCount >= 1 && mapCount <= kMapCapacity;
    for (int32_t i = 0; ok && i < navCount; ++i)
        ok = ReadZone(r, navZones[i]) && navZones[i].infoIndex < infoCount;
    for (int32_t i = 0; ok && i < infoCount; ++i)
        ok = r.Bytes(&zoneInfos[i], 17);
    for (int32_t i = 0; ok && i < mapCount; ++i)
        ok = ReadZone(r, mapZones[i]);
    int32_t count = 0;
    ok = ok && r.Bytes(visited, kVisitedCells) && r.S32(count);
    if (!ok) {
        // Drops whatever was partly read and puts the world boxes back.
        Init();
        return false;
    }
    currentRegion = region;
    navZoneCount = navCount;
    zoneInfoCount = infoCount;
    mapZoneCount = mapCount;
    visitedCount = count;
    return true;
}
