/*
 * Turns the fields of ProgressBlocks into a run of blocks that starts at 13. No block carries its
 * number, so its place in the returned vector is what identifies it, and the order of the
 * push_back calls must not change. Counts and sizes that are members are written as given, apart
 * from the data beside them; the other counts come from the vectors.
 */
#include "testkit/SaveProgressBlocks.h"

#include <cstring>

namespace testkit::savefile {

namespace {

// Low byte first: 0x1234 gives 0x34, 0x12.
Value U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

Value Bytes(size_t size, uint8_t fill = 0) { return Value(size, fill); }

} // namespace

std::vector<Block> ProgressBlocks::Build(bool withPostEffects) const
{
    std::vector<Block> out(2);   // blocks 13 and 14 hold nothing

    Value player = Bytes(40);
    std::memcpy(player.data(), &money, 4);
    out.push_back({I32(playerInfoSize), player});

    out.push_back({statFloats, statInts, Bytes(128), Bytes(8), Bytes(56), Bytes(400), Bytes(128)});
    out.push_back({I32(setPieceCount), Bytes(6720)});
    out.push_back({holdFlags});

    Block pedTypes;
    for (int32_t i = 0; i < 32 * 5; ++i)
        pedTypes.push_back(I32(0));
    out.push_back(pedTypes);

    Block tagBlock = {I32(static_cast<int32_t>(tags.size()))};
    for (uint8_t alpha : tags)
        tagBlock.push_back({alpha});
    out.push_back(tagBlock);

    Block placement = {I32(placementSlots)};
    for (uint8_t kept : placementFiles)
        placement.push_back({kept});
    out.push_back(placement);

    Block shops = {I32(static_cast<int32_t>(prices.size()))};
    // The prices are joined into one value: three prices of 8 bytes give the count 3 and a single
    // 24-byte value. An empty list leaves just its count, with no zero-length value after it.
    Value priceBytes;
    for (const std::vector<uint8_t>& p : prices)
        priceBytes.insert(priceBytes.end(), p.begin(), p.end());
    if (!priceBytes.empty())
        shops.push_back(priceBytes);
    shops.push_back(I32(static_cast<int32_t>(bought.size())));
    if (!bought.empty())
        shops.push_back(bought);
    out.push_back(shops);

    Value gangWar = Bytes(96);
    const int32_t none = -1;
    std::memcpy(gangWar.data() + 12, &gangWarZoneInfo, 4);
    std::memcpy(gangWar.data() + 16, &gangWarZone, 4);
    std::memcpy(gangWar.data() + 92, &none, 4);
    out.push_back({I32(gangWarSize), gangWar});

    Block jumps = {I32(static_cast<int32_t>(stuntJumps.size()))};
    for (const std::vector<uint8_t>& j : stuntJumps)
        jumps.push_back(j);
    out.push_back(jumps);

    Block markers = {I32(static_cast<int32_t>(markerStack.size()))};
    for (uint16_t v : markerStack)
        markers.push_back(U16(v));
    // The count above covers the stack alone; the triples have none, and 0xFFFF closes them.
    for (uint16_t v : markerTriples)
        markers.push_back(U16(v));
    markers.push_back(U16(0xFFFF));
    out.push_back(markers);

    Block radio;
    // Each pass adds four values, so 56 stand before the last three.
    for (int32_t s = 0; s < 14; ++s) {
        radio.push_back(Bytes(20, 0xFF));
        radio.push_back(Bytes(8 * 4, 0xFF));
        radio.push_back(Bytes(40 * 4, 0xFF));
        radio.push_back(Bytes(15 * 4, 0xFF));
    }
    Value news = Bytes(26);
    news[0] = 3;
    news[1] = 255;
    news[25] = 0xFF;
    radio.push_back(news);
    radio.push_back({0xFF});
    radio.push_back({0});
    out.push_back(radio);

    out.push_back(Block(userMarkers.begin(), userMarkers.end()));
    // Without this block the result has 15 entries instead of 16.
    if (withPostEffects)
        out.push_back({I32(postEffectSize), postEffects});
    return out;
}

} // namespace testkit::savefile
