/*
 * Builds save files as byte vectors in memory, without touching the disk. ScriptsBlock::Build and
 * PoolsBlock::Build turn plain structs into a Block, an ordered list of separate Values, and
 * File::Data joins the record, blocks and briefs into one stream. Where one Value ends and the
 * next begins matters as much as the bytes, because Data can put a counter before each Value.
 * File::Bytes then pads that stream and adds the sum, so it is the last step.
 */
#include "testkit/SaveFileWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace testkit::savefile {

namespace {

constexpr int32_t kSumSize = 4;
constexpr uint16_t kFirstCounter = 16384;

// Works bit by bit on the reflected polynomial: 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the mask replaces a branch.
uint32_t Crc32NoFinal(const std::string& text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
        crc ^= c;
        for (int32_t k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Append(std::vector<uint8_t>& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

} // namespace

uint32_t VersionWord(int32_t version) { return Crc32NoFinal("VRXQZ" + std::to_string(version)); }

std::vector<uint8_t> Record(uint32_t versionWord, const std::string& saveName)
{
    std::vector<uint8_t> record(kRecordSize, 0);
    std::memcpy(record.data(), &versionWord, 4);
    // Only the low byte of each 16-bit unit is set; the zero fill supplies the high byte. The 23rd
    // character lands at offset 48, so the unit at 50 stays zero and ends the name.
    for (size_t i = 0; i < saveName.size() && i < 23; ++i)
        record[4 + 2 * i] = static_cast<uint8_t>(saveName[i]);
    return record;
}

// Copies the host's bytes as they lie in memory, so the result is little-endian on a little-endian
// host.
Value I32(int32_t v)
{
    Value out(4);
    std::memcpy(out.data(), &v, 4);
    return out;
}

std::vector<Value> EmptyBriefs() { return std::vector<Value>(20, I32(0)); }

// The sum is kept modulo 2^32.
uint32_t ByteSum(const uint8_t* bytes, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += bytes[i];
    return sum;
}

namespace {

// The argument's type sets the width written, which is why callers cast or write int16_t{0} to get
// two bytes.
template <class T>
Value Raw(const T& v)
{
    Value out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

constexpr size_t kSpacePart = 65000;
constexpr int32_t kBrainRecords = 70;
constexpr size_t kBrainRecordSize = 20;
constexpr int32_t kModelSwaps = 25;
constexpr int32_t kHiddenEntities = 20;
constexpr int32_t kEngineWords = 20;
constexpr int32_t kPairWords = 20;
constexpr int32_t kAnimOverrides = 8;
constexpr size_t kAnimNameSize = 16;
constexpr size_t kMissionSpaceSize = 34500;
constexpr size_t kMissionLocalsSize = 4096;
constexpr size_t kThreadRecordSize = 256;
constexpr size_t kThreadNameAt = 8;
constexpr size_t kRunStateAt = 56;
constexpr size_t kLocalsSize = 42 * 4;
constexpr size_t kReturnDepth = 8;
constexpr uint16_t kMissionBit = 0x8000;
constexpr uint8_t kNoBrain = 255;

} // namespace

Block ScriptsBlock::Build() const
{
    Block b;
    b.push_back(I32(static_cast<int32_t>(space.size())));
    // A space of 70000 bytes gives Values of 65000 and 5000 bytes; an empty one gives none,
    // leaving just the size word.
    for (size_t at = 0; at < space.size(); at += kSpacePart)
        b.emplace_back(space.begin() + static_cast<std::ptrdiff_t>(at),
                       space.begin() + static_cast<std::ptrdiff_t>(std::min(space.size(), at + kSpacePart)));
    for (int32_t i = 0; i < kBrainRecords; ++i)
        b.push_back(Value(kBrainRecordSize, 0));
    b.push_back(I32(0));   // the on-mission variable
    b.push_back(I32(0));
    // A hundred separate four-byte Values, not one of 400 bytes: with sync counters on, each
    // carries its own counter, so merging them would change the file.
    for (int32_t i = 0; i < 4 * kModelSwaps; ++i)
        b.push_back(I32(0));
    for (int32_t i = 0; i < 2 * kHiddenEntities; ++i)
        b.push_back(I32(0));
    for (int32_t i = 0; i < kEngineWords; ++i)
        b.push_back(I32(0));
    for (int32_t i = 0; i < kPairWords; ++i)
        b.push_back(I32(-1));
    for (int32_t i = 0; i < kAnimOverrides; ++i) {
        b.push_back(I32(-1));
        b.push_back(Value(kAnimNameSize, 0));
    }
    b.push_back(Value(1, 0));
    b.push_back(Value(1, 0));
    b.push_back(I32(0));
    b.push_back(I32(0));
    b.push_back(Raw(int16_t{0}));
    b.push_back(Raw(int16_t{0}));
    b.push_back(I32(0));

    b.push_back(I32(static_cast<int32_t>(threads.size())));
    b.push_back(I32(reason));
    bool missionSaved = false;
    for (const ScriptsThread& t : threads) {
        // The slot shares its word with the mission bit: slot 3 of a mission thread is written as
        // 0x8003. Slots must therefore stay below 0x8000.
        b.push_back(Raw(static_cast<uint16_t>(t.slot | (t.mission ? kMissionBit : 0))));
        b.push_back(I32(t.streamed));
        if (t.mission) {
            missionSaved = true;
            // Text beyond 34500 bytes is cut, and shorter text leaves zeros behind it, so the
            // Value's size is fixed.
            Value first(kMissionSpaceSize, 0);
            std::memcpy(first.data(), missionSpace.data(), std::min(missionSpace.size(), kMissionSpaceSize));
            b.push_back(first);
            b.push_back(Value(kMissionSpaceSize, 0));
            b.push_back(Value(kMissionLocalsSize, 0));
        }
        Value record(kThreadRecordSize, 0);
        // At most seven characters are copied, so the eighth byte stays zero and ends the name.
        std::memcpy(record.data() + kThreadNameAt, t.name.data(), std::min<size_t>(t.name.size(), 7));
        uint8_t* run = record.data() + kRunStateAt;
        // Capped to match the eight return words written after the record; further entries in
        // returns are dropped.
        const auto depth = static_cast<uint16_t>(std::min(t.returns.size(), kReturnDepth));
        std::memcpy(run + kLocalsSize, &depth, 2);
        // The run state starts at 56 and its locals take 168 bytes, so the depth lies at 224, the
        // flags at 226 and the wake time at 236 of the 256-byte record.
        uint8_t* flags = run + kLocalsSize + 2;
        flags[0] = 1;                       // active
        flags[2] = t.mission ? 1 : 0;
        flags[3] = t.streamed >= 0 ? 1 : 0;
        flags[5] = kNoBrain;
        flags[9] = t.mission ? 1 : 0;       // mission locals
        std::memcpy(flags + 10, &t.wakeTime, 4);
        b.push_back(record);
        b.push_back(I32(t.ip));
        // Eight words are written whatever the depth, with zeros for the unused ones, so each
        // thread's tail has the same length.
        for (size_t i = 0; i < kReturnDepth; ++i)
            b.push_back(I32(i < t.returns.size() ? t.returns[i] : 0));
    }

    b.push_back(Raw(static_cast<uint16_t>(resources.size())));
    for (const ScriptsResource& r : resources) {
        b.push_back(Raw(r.entry));
        b.push_back(Raw(r.owner));
        b.push_back(I32(r.id));
        b.push_back(Raw(r.kind));
        if (r.kind == 2 && r.id >= 290 && r.id <= 299) {
            // The length counts the closing zero: a three-letter name is written as 4, then four
            // bytes.
            b.push_back(I32(static_cast<int32_t>(r.specialName.size() + 1)));
            Value name(r.specialName.begin(), r.specialName.end());
            name.push_back(0);
            b.push_back(name);
        }
    }

    b.push_back(I32(missionStateWord));
    // The text and the word after it exist only if some thread above was a mission thread.
    if (missionSaved) {
        Value name(8, 0);
        std::memcpy(name.data(), missionText.data(), std::min<size_t>(missionText.size(), 7));
        b.push_back(name);
        b.push_back(I32(0));
    }
    return b;
}

std::vector<uint8_t> File::Data() const
{
    static constexpr char kMarker[5] = {'B', 'L', 'O', 'C', 'K'};
    std::vector<uint8_t> out;
    // Reserved first: GCC 12 takes an insert into an empty vector for a write past its end.
    out.reserve(4096);
    uint16_t counter = kFirstCounter;
    // The counter runs on across blocks and into the briefs without restarting. Markers and the
    // record bypass this lambda and so use up no number.
    const auto value = [&](const Value& v) {
        if (syncCounters) {
            Append(out, &counter, 2);
            ++counter;
        }
        Append(out, v.data(), v.size());
    };
    Append(out, kMarker, 5);
    Append(out, record.data(), record.size());
    for (const Block& block : blocks) {
        Append(out, kMarker, 5);
        for (const Value& v : block)
            value(v);
    }
    for (const Value& v : briefs)
        value(v);
    return out;
}

std::vector<uint8_t> File::Bytes() const
{
    std::vector<uint8_t> out = Data();
    // The last piece holds the data and the sum when they fit, else it is padded whole (a piece the data filled
    // exactly needs nothing) and the sum stands alone.
    size_t rest = out.size() % kPieceSize;
    // A full last piece has remainder 0, which would otherwise be taken for an empty piece and
    // gain 64996 bytes of padding.
    if (rest == 0 && !out.empty())
        rest = kPieceSize;
    const size_t last = kPieceSize - kSumSize;
    // With 1000 bytes in the last piece, 63996 zeros bring it to 64996 and the sum completes
    // 65000. With 64998, two zeros fill the piece and the sum follows as four bytes of its own.
    out.resize(out.size() + (rest <= last ? last - rest : kPieceSize - rest), 0);
    // Taken after the padding and before the sum is appended, so the sum does not count itself.
    const uint32_t sum = ByteSum(out.data(), out.size());
    Append(out, &sum, 4);
    return out;
}

namespace {

// Overwrites bytes in place and never grows the record, so offset plus the size of T must stay
// within it.
template <class T>
void PutAt(Value& record, size_t offset, T v)
{
    std::memcpy(record.data() + offset, &v, sizeof v);
}

template <class T>
Value Of(T v)
{
    Value out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}

} // namespace

Block PoolsBlock::Build() const
{
    Block b;
    b.push_back(I32(static_cast<int32_t>(peds.size())));
    for (const PoolsPed& p : peds) {
        b.push_back(I32(p.handle));
        b.push_back(I32(p.model));
        b.push_back(I32(p.type));
        if (p.model >= 290 && p.model <= 299) {
            Value name(9, 0);
            std::memcpy(name.data(), p.specialName.data(), std::min<size_t>(p.specialName.size(), 8));
            b.push_back(name);
        }
        Value record(420, 0);
        for (int32_t i = 0; i < 3; ++i)
            PutAt(record, 4 * static_cast<size_t>(i), p.position[i]);
        PutAt(record, 12, p.heading);
        PutAt(record, 16, p.health);
        if (p.weaponType != 0) {
            // Weapon entries are 28 bytes from offset 24, so slot 2 has its type at 80 and its
            // ammo at 92. Slots 0 to 12 end exactly at 388, where the next fields begin.
            const size_t slot = 24 + 28 * static_cast<size_t>(p.weaponSlot);
            PutAt(record, slot, p.weaponType);
            PutAt(record, slot + 12, p.weaponAmmo);
        }
        record[388] = 2;
        record[389] = static_cast<uint8_t>(p.weaponSlot);
        PutAt(record, 392, p.marker);
        b.push_back(I32(420));
        b.push_back(record);
        if (p.type == 0) {
            Value player(136, 0);
            PutAt(player, 132, 1.0f);
            b.push_back(I32(136));
            b.push_back(player);
        }
    }
    b.push_back(I32(static_cast<int32_t>(vehicles.size())));
    for (const PoolsVehicle& v : vehicles) {
        b.push_back(I32(v.handle));
        // The vehicle's model is an int16_t and takes two bytes, unlike the four-byte models of
        // peds and objects.
        b.push_back(Of(v.model));
        Value record(128, 0);
        // Three identity rows, then the position, so the vehicle stands unrotated. Rows are 16
        // bytes apart but hold three floats, which puts the position at 48, 52 and 56 and leaves
        // each fourth word zero.
        const float rows[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, v.position[0], v.position[1], v.position[2]};
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 3; ++c)
                PutAt(record, 16 * static_cast<size_t>(r) + 4 * static_cast<size_t>(c), rows[3 * r + c]);
        record[72] = v.source;
        PutAt(record, 104, v.health);
        b.push_back(I32(128));
        b.push_back(record);
        if (v.car)
            b.push_back(Value(24, 0));
        b.push_back(I32(v.driver));
        for (int32_t p : v.passengers)
            b.push_back(I32(p));
    }
    b.push_back(I32(remoteVehicle));
    b.push_back(I32(cameraKind));
    // The handle is left out entirely for other kinds, so the towed vehicle's word then follows
    // the kind directly.
    if (cameraKind == 2 || cameraKind == 3)
        b.push_back(I32(cameraHandle));
    b.push_back(I32(towedVehicle));
    b.push_back(I32(static_cast<int32_t>(objects.size())));
    for (const PoolsObject& o : objects) {
        b.push_back(I32(o.handle));
        b.push_back(I32(o.model));
        Value record(52, 0);
        for (int32_t i = 0; i < 3; ++i)
            PutAt(record, 4 * static_cast<size_t>(i), o.position[i]);
        record[12] = 127;   // right along x
        record[16] = 127;   // forward along y
        record[46] = 2;
        b.push_back(I32(52));
        b.push_back(record);
    }
    return b;
}

} // namespace testkit::savefile
