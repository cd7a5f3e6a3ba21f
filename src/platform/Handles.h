// Owners of Windows resources: each closes its handle on every path out of scope.
#pragma once

#include <windows.h>

#include <utility>

// Ties a Windows resource to one owning object: the template holds the value, and its traits type
// says which value means none and which call closes it. Moving or Release leaves the source at the
// invalid value, so its destructor closes nothing; after Release the caller must close the handle.
// Get only lends the value.
template <typename T, typename Traits>
class TUniqueHandle {
public:
  TUniqueHandle() = default;
  explicit TUniqueHandle(T Value) : FValue(Value) {}
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  TUniqueHandle(TUniqueHandle&& Other) noexcept : FValue(std::exchange(Other.FValue, Traits::Invalid())) {}
  TUniqueHandle& operator=(TUniqueHandle&& Other) noexcept {
    if (this != &Other) Reset(std::exchange(Other.FValue, Traits::Invalid()));
    return *this;
  }
  ~TUniqueHandle() { Reset(); }

  T Get() const { return FValue; }
  bool Valid() const { return FValue != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }
  T Release() { return std::exchange(FValue, Traits::Invalid()); }
  // Closes the value held before storing the new one, so the new one must be a different handle.
  // Without an argument it just empties the owner.
  void Reset(T Value = Traits::Invalid()) {
    if (Valid()) Traits::Close(FValue);
    FValue = Value;
  }

private:
  T FValue = Traits::Invalid();
};

struct TFileHandleTraits {
  // CreateFile reports failure with this value, not null: under traits whose invalid value is
  // null, a failed open would test as valid.
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE H) { CloseHandle(H); }
};
struct TKernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE H) { CloseHandle(H); }
};
struct TFindHandleTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  // Search handles go to FindClose, not CloseHandle.
  static void Close(HANDLE H) { FindClose(H); }
};
struct TModuleHandleTraits {
  static HMODULE Invalid() { return nullptr; }
  static void Close(HMODULE H) { FreeLibrary(H); }
};
struct TKeyHandleTraits {
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY H) { RegCloseKey(H); }
};
struct TGdiObjectTraits {
  static HGDIOBJ Invalid() { return nullptr; }
  static void Close(HGDIOBJ H) { DeleteObject(H); }
};

using TFileHandle = TUniqueHandle<HANDLE, TFileHandleTraits>;      // CreateFile results
using TKernelHandle = TUniqueHandle<HANDLE, TKernelHandleTraits>;  // processes, threads, events
using TFindHandle = TUniqueHandle<HANDLE, TFindHandleTraits>;
using TModuleHandle = TUniqueHandle<HMODULE, TModuleHandleTraits>;
using TKeyHandle = TUniqueHandle<HKEY, TKeyHandleTraits>;
using TGdiObject = TUniqueHandle<HGDIOBJ, TGdiObjectTraits>;
