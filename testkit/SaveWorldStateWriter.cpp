/*
 * Lays out blocks 3 to 12 as lists of raw values for save files with known or deliberately false
 * contents. The Build methods turn fields to bytes through Raw and append ready-made records
 * through Add, while CountOr settles the counts that can be overridden. WorldStateBlocks strings
 * the default blocks together in file order. Record lengths are not checked here, so the caller's
 * values must already have the right size.
 */
#include "testkit/SaveWorldStateWriter.h"

#include <cstring>

namespace testkit::savefile {

namespace {

// Copies the object's bytes in memory order, so T must be trivially copyable. An array keeps its
// type through the reference: float[3] gives one 12-byte value.
template <class T>
Value Raw(const T& v)
{
    Value out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

// With three records, -1 gives 3 and 7 stays 7.
int32_t CountOr(int32_t count, size_t size) { return count == -1 ? static_cast<int32_t>(size) : count; }

void Add(Block& block, const std::vector<Value>& values) { block.insert(block.end(), values.begin(), values.end()); }

} // namespace

Value U8(uint8_t v) { return Raw(v); }
Value U16(uint16_t v) { return Raw(v); }
Value F32(float v) { return Raw(v); }
Value Vec3(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    return Raw(v);
}

Block GaragesBlock::Build() const
{
    Block b{I32(CountOr(count, garages.size()))};
    for (uint8_t f : flags)
        b.push_back(U8(f));
    for (int32_t v : values)
        b.push_back(I32(v));
    Add(b, stored);
    Add(b, garages);
    return b;
}

Block GameLogicBlock::Build() const
{
    Block b{I32(CountOr(count, entries.size()))};
    for (uint8_t f : flags)
        b.push_back(U8(f));
    b.push_back(I32(value));
    for (const Entry& e : entries) {
        b.push_back(Vec3(e.x, e.y, e.z));
        b.push_back(I32(e.value));
    }
    return b;
}

Value SwitchBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax, uint8_t value, uint8_t kind)
{
    const float bounds[6] = {xmin, xmax, ymin, ymax, zmin, zmax};
    Value out(28, 0);
    // Six floats take bytes 0 to 23, so the two single bytes follow at 24 and 25.
    std::memcpy(out.data(), bounds, sizeof bounds);
    out[24] = value;
    out[25] = kind;
    return out;
}

Block PathsBlock::Build() const
{
    Block b{I32(CountOr(count, boxes.size()))};
    Add(b, boxes);
    return b;
}

Block PickupsBlock::Build() const
{
    // The records go first without a count, so their number must be the one the reader expects.
    Block b = records;
    b.push_back(U16(ringIndex));
    b.push_back(U8(helpCount));
    for (int32_t r : ring)
        b.push_back(I32(r));
    return b;
}

Block RestartBlock::Build() const
{
    Block b;
    // Pointers keep the two lists from being copied. Each list gets its own 16-bit count, and a
    // point adds three values of 12, 4 and 4 bytes.
    for (const std::vector<Point>* list : {&hospitals, &police}) {
        b.push_back(U16(static_cast<uint16_t>(list->size())));
        for (const Point& p : *list) {
            b.push_back(Vec3(p.x, p.y, p.z));
            b.push_back(F32(p.heading));
            b.push_back(I32(p.progress));
        }
    }
    b.push_back(U8(forced));
    b.push_back(Vec3(forcedPosition[0], forcedPosition[1], forcedPosition[2]));
    b.push_back(U8(fadeAfterDeath));
    b.push_back(U8(fadeAfterArrest));
    for (const Zone* z : {&hospitalZone, &policeZone}) {
        b.push_back(Vec3(z->x, z->y, z->z));
        b.push_back(F32(z->radius));
        b.push_back(F32(z->heading));
    }
    return b;
}

Value Blip::Record() const
{
    // Fields are placed one by one because flags sits at the odd offset 37, right after the sprite
    // byte. Bytes 22, 23, 30, 31 and 39 belong to no field and stay zero.
    Value r(40, 0);
    std::memcpy(r.data() + 0, &colour, 4);
    std::memcpy(r.data() + 4, &handle, 4);
    const float position[3] = {x, y, z};
    std::memcpy(r.data() + 8, position, 12);
    std::memcpy(r.data() + 20, &generation, 2);
    std::memcpy(r.data() + 24, &scale, 4);
    std::memcpy(r.data() + 28, &display, 2);
    std::memcpy(r.data() + 32, &marker, 4);
    r[36] = sprite;
    std::memcpy(r.data() + 37, &flags, 2);
    return r;
}

Block RadarBlock(const std::vector<Blip>& blips)
{
    Block b;
    for (const Blip& blip : blips)
        b.push_back(blip.Record());
    return b;
}

Block ZonesBlock::Build() const
{
    // The three zone counts are cut to 16 bits after CountOr, so 65537 is written as 1.
    Block b{I32(region), U16(static_cast<uint16_t>(CountOr(navCount, navZones.size()))),
            U16(static_cast<uint16_t>(CountOr(infoCount, infos.size()))),
            U16(static_cast<uint16_t>(CountOr(mapCount, mapZones.size())))};
    Add(b, navZones);
    Add(b, infos);
    Add(b, mapZones);
    b.push_back(visited);
    b.push_back(I32(visitedCount));
    return b;
}

Block GangsBlock(const std::vector<Value>& gangs) { return gangs; }

Block CarGeneratorsBlock::Build() const
{
    Block b{I32(CountOr(count, spawners.size())), U8(scanPhase), U8(spawnAllFrames)};
    // The count stands for pairs, not values: two spawners give the count 2 and add four values.
    for (const auto& [index, record] : spawners) {
        b.push_back(U16(index));
        b.push_back(record);
    }
    // Written as it stands; it does not follow the size of plates.
    b.push_back(I32(plateCount));
    Add(b, plates);
    return b;
}

std::vector<Block> WorldStateBlocks(bool olderThanVersion4)
{
    Value gang(16, 0);
    gang[0] = 255;
    // The empty fifth entry holds the place of block 7; without it the restart block and those
    // after it would move up by one.
    return {GaragesBlock{}.Build(),
            GameLogicBlock{}.Build(),
            PathsBlock{}.Build(),
            PickupsBlock{}.Build(),
            Block{},
            RestartBlock{}.Build(),
            RadarBlock(std::vector<Blip>(olderThanVersion4 ? 175 : 250)),
            ZonesBlock{}.Build(),
            GangsBlock(std::vector<Value>(10, gang)),
            CarGeneratorsBlock{}.Build()};
}

} // namespace testkit::savefile
