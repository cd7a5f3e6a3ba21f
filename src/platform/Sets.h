// A set of values of a plain enumeration, as a bit mask whose bit n is the n-th value of
// the enumeration (bit 0 first).
#pragma once

#include <cstdint>
#include <initializer_list>

template <typename E>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Values) {
    for (E V : Values) FBits |= Bit(V);
  }
  constexpr bool Contains(E V) const { return (FBits & Bit(V)) != 0; }
  constexpr TSet& Include(E V) {
    FBits |= Bit(V);
    return *this;
  }
  constexpr TSet& Exclude(E V) {
    FBits &= ~Bit(V);
    return *this;
  }
  constexpr uint32_t Bits() const { return FBits; }
  constexpr bool operator==(const TSet&) const = default;

private:
  static constexpr uint32_t Bit(E V) { return uint32_t{1} << static_cast<unsigned>(V); }
  uint32_t FBits = 0;
};
