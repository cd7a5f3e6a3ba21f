// The CRC-32 of the ZIP format: the published check value, the table's known entries, split
// updates, and agreement with zlib's crc32 at every alignment and length.
#include <gtest/gtest.h>

#include "Crc32.h"
#include "DeflateTestSupport.h"

namespace {
// The complement is applied once, after the last update, so that UpdateCrc32 can carry an
// unfinished value from one call to the next. Empty data gives 0 because Crc32Start is the
// complement of 0.
uint32_t Crc(const void* Data, int32_t Count) {
  uint32_t Value = Crc32Start;
  UpdateCrc32(Value, Data, Count);
  return ~Value;
}
}  // namespace

TEST(Crc32, CheckValueEmptyDataAndTableEntries) {
  EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc("", 0), 0x00000000u);
  EXPECT_EQ(Crc32Table[0], 0x00000000u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
  static_assert(Crc32Table[1] == 0x77073096u, "the table is compile-time data");
}

TEST(Crc32, ZeroOrNegativeCountChangesNothing) {
  // A negative count must be treated as empty, not converted to a huge unsigned length.
  for (int32_t Count : {0, -1, -65536}) {
    uint32_t Value = 0x12345678u;
    UpdateCrc32(Value, "abc", Count);
    EXPECT_EQ(Value, 0x12345678u) << Count;
  }
}

TEST(Crc32, SplitUpdatesAgreeWithOneUpdate) {
  const TBytes Data = RandomBytes(300, 5);
  const uint32_t Whole = Crc(Data.data(), 300);
  // The bounds 0 and 300 are included so that an empty first or second piece is covered as well.
  for (int32_t Split = 0; Split <= 300; ++Split) {
    uint32_t Value = Crc32Start;
    UpdateCrc32(Value, Data.data(), Split);
    UpdateCrc32(Value, Data.data() + Split, 300 - Split);
    EXPECT_EQ(~Value, Whole) << "split at " << Split;
  }
}

TEST(Crc32, AgreesWithZlibAtEveryAlignmentAndLength) {
  const TBytes Data = RandomBytes(70000, 6);
  // Sixteen successive offsets cover each address remainder modulo 16, wherever the buffer starts.
  // The farthest read ends at 15 + 65537 = 65552, within the 70000 bytes.
  for (size_t Offset = 0; Offset < 16; ++Offset) {
    for (size_t Length : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(8), size_t(15), size_t(16), size_t(17),
                          size_t(63), size_t(1000), size_t(65537)}) {
      const TBytes Part(Data.begin() + static_cast<ptrdiff_t>(Offset),
                        Data.begin() + static_cast<ptrdiff_t>(Offset + Length));
      EXPECT_EQ(Crc(Data.data() + Offset, static_cast<int32_t>(Length)), ZlibCrc32(Part))
          << "offset " << Offset << " length " << Length;
    }
  }
}
