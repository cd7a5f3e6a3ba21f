// The progress window's portable part: the samples widening of the catalogue.
#include "StatusForm.h"

#include "Utility.h"

std::string AddSamplesFolderMasks(const std::string& Masks) {
  std::string Result = Masks;
  TStringArray Parts;
  SplitText(Masks, ';', Parts);
  for (const std::string& Mask : Parts) Result = JoinText(Result, "samples\\" + Mask, ";");
  return Result;
}
