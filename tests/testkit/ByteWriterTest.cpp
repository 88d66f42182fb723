/*
 * Checks ByteWriter's byte order, padding and patching, and SeededRng's repeatability and ranges.
 */
#include <gtest/gtest.h>

#include "testkit/ByteWriter.h"
#include "testkit/Rng.h"

namespace {

TEST(ByteWriter, WritesLittleEndianFieldsAndPatches)
{
    testkit::ByteWriter w;
    // The fields take 1 + 2 + 4 + 4 + 4 + 2 = 17 bytes, which Align pads to 20.
    w.U8(0x01).U16(0x0302).U32(0x07060504).F32(1.0f).FixedString("AB", 4).CString("C").Align(4);
    const std::vector<uint8_t> expected = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x00, 0x80,
                                           0x3f, 'A',  'B',  0,    0,    'C',  0,    0,    0,    0};
    EXPECT_EQ(w.Data(), expected);
    w.PatchU32(3, 0xAABBCCDD);
    EXPECT_EQ(w.Data()[3], 0xDD);
    EXPECT_EQ(w.Data()[6], 0xAA);
    // Four bytes from Size() - 2 would end two past the data.
    EXPECT_THROW(w.PatchU32(w.Size() - 2, 0), std::out_of_range);
}

TEST(ByteWriter, FixedStringCutsToWidth)
{
    testkit::ByteWriter w;
    w.FixedString("ABCDEFGH", 4);
    EXPECT_EQ(w.AsString(), "ABCD");
}

TEST(SeededRng, SameSeedSameSequenceAndRangesHold)
{
    testkit::SeededRng a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.Next(), b.Next());
        int32_t r = a.Range(-3, 3);
        EXPECT_GE(r, -3);
        EXPECT_LE(r, 3);
        float f = b.Float(2.0f, 4.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 4.0f);
        // Each generator makes the draw the other made above, so both are level when Next() is
        // compared again.
        a.Float(0, 1);
        b.Range(-3, 3);
    }
}

} // namespace
