// What a progress meter offers to those who drive it: one percentage.
#pragma once

#include <cstdint>

class TCvCustomMeter {
public:
  virtual ~TCvCustomMeter() = default;
  virtual int32_t Progress() const = 0;
  // Setting the current value does nothing; 100 or more shows an empty meter. A change
  // repaints at once and lets pending window messages be handled.
  virtual void SetProgress(int32_t Value) = 0;
};
