#include <gtest/gtest.h>

#include <string>

#include "Exceptions.h"
#include "Streams.h"

TEST(MemoryStream, WritesReadsSeeksAndGrows) {
  TMemoryStream S;
  S.WriteBuffer("hello", 5);
  EXPECT_EQ(S.Size(), 5);
  EXPECT_EQ(S.Position(), 5);
  S.Seek(-2, soEnd);
  S.WriteBuffer("LOWORLD", 7);
  EXPECT_EQ(S.Size(), 10);
  S.SetPosition(0);
  char Buffer[16] = {};
  EXPECT_EQ(S.Read(Buffer, 16), 10);
  EXPECT_EQ(std::string(Buffer, 10), "helLOWORLD");
  EXPECT_EQ(S.Read(Buffer, 4), 0);  // at the end
  S.SetSize(3);
  EXPECT_EQ(S.Position(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(S.Memory()), 3), "hel");
  S.Seek(2, soEnd);  // a gap past the end is filled with zeros when written behind
  S.WriteBuffer("!", 1);
  EXPECT_EQ(S.Size(), 6);
  EXPECT_EQ(S.Bytes()[4], 0);
}

TEST(MemoryStream, ShortReadAndBadSeekRaise) {
  TMemoryStream S;
  S.WriteBuffer("abc", 3);
  S.SetPosition(1);
  char Buffer[8];
  EXPECT_THROW(S.ReadBuffer(Buffer, 3), EReadError);
  EXPECT_THROW(S.Seek(-1, soBeginning), EStreamError);
}

TEST(MemoryStream, CopyFromWholeSourceOrFromItsPosition) {
  TMemoryStream Source;
  std::string Big(200000, 'x');
  for (size_t I = 0; I < Big.size(); ++I) Big[I] = static_cast<char>('a' + I % 26);
  Source.WriteBuffer(Big.data(), static_cast<int32_t>(Big.size()));

  TMemoryStream Whole;
  EXPECT_EQ(Whole.CopyFrom(Source, 0), 200000);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Whole.Memory()), 200000), Big);

  Source.SetPosition(26);
  TMemoryStream Part;
  EXPECT_EQ(Part.CopyFrom(Source, 3), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Part.Memory()), 3), "abc");
  EXPECT_THROW(Part.CopyFrom(Source, 300000), EReadError);
}
