// The registry of self-tests. Modules register a named test procedure or method while the
// program starts; DoUnitTests runs them in registration order.
//
// The executable exports UnitTestRegister and UnitTestRegisterMethod under these plain
// names. A copy of this module inside a DLL forwards every registration to those exports,
// so that all tests of a process end up in the executable's one registry. The exports use
// the C calling convention (__cdecl, undecorated names on 32- and 64-bit Windows), names as
// NUL-terminated ANSI strings, Flag as a one-byte bool, and a method as its code address
// (called with the object as its only argument) plus the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#define QV_CDECL __cdecl
#define QV_EXPORT __declspec(dllexport)
#else
#define QV_CDECL
#define QV_EXPORT
#endif

using TUnitTestProc = void (*)();
using TUnitTestMethodCode = void (*)(void* Self);

// A method reference: code address and the object it is called on.
struct TUnitTestMethod {
  TUnitTestMethodCode Code = nullptr;
  void* Self = nullptr;
};

using TUnitTestRegisterFunc = void(QV_CDECL*)(TUnitTestProc Proc, const char* Name, bool Flag);
using TUnitTestRegisterMethodFunc = void(QV_CDECL*)(const char* Name, bool Flag, TUnitTestMethodCode Code,
                                                    void* Self);

// The registry: 201 fixed slots for procedures and for methods, and the names in order.
class tp {
public:
  static constexpr int Capacity = 201;

  // Appends an entry; raises Exception when all slots are taken.
  void Add(const std::string& Name, TUnitTestProc Procedure, TUnitTestMethod Method);
  void DoUnitTests();
  void RunTest(int Index);

  int Count() const { return static_cast<int>(Names.size()); }
  const std::string& Name(int Index) const { return Names.at(static_cast<size_t>(Index)); }
  TUnitTestProc Procedure(int Index) const { return Procedures[CheckedIndex(Index)]; }
  TUnitTestMethod Method(int Index) const { return Methods[CheckedIndex(Index)]; }

private:
  size_t CheckedIndex(int Index) const;

  TUnitTestProc Procedures[Capacity] = {};
  TUnitTestMethod Methods[Capacity] = {};
  std::vector<std::string> Names;
};

extern "C" {
QV_EXPORT void QV_CDECL UnitTestRegister(TUnitTestProc Proc, const char* Name, bool Flag);
QV_EXPORT void QV_CDECL UnitTestRegisterMethod(const char* Name, bool Flag, TUnitTestMethodCode Code, void* Self);
}

// The registration functions a DLL's copy forwards to; both empty in the executable.
struct TUnitTestHost {
  TUnitTestRegisterFunc Register = nullptr;
  TUnitTestRegisterMethodFunc RegisterMethod = nullptr;
};

// Module start-up: binds to Host (pass FindUnitTestHost() on Windows).
void UnitTestingInitialize(const TUnitTestHost& Host);
// Module shut-down: frees the registry and forgets the host.
void UnitTestingFinalize();
// The module's registry; null until the first registration kept here.
tp* TestRegistry();

#if defined(_WIN32)
// The executable's exported registration functions when this copy of the module lives in
// a DLL; empty inside the executable itself.
TUnitTestHost FindUnitTestHost();
#endif
