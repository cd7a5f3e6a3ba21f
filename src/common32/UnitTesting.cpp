// The self-test registry and the two registration functions.
#include "UnitTesting.h"

#include "DebugOutput.h"
#include "Exceptions.h"
#include "Format.h"

namespace {
std::unique_ptr<tp> Registry;
TUnitTestRegisterFunc HostUnitTestRegister = nullptr;
TUnitTestRegisterMethodFunc HostUnitTestRegisterMethod = nullptr;

tp& LocalRegistry() {
  if (!Registry) Registry = std::make_unique<tp>();
  return *Registry;
}
}  // namespace

// The bound is Count, not Capacity: with three tests, index 3 is refused although its slot exists,
// because that slot is still empty.
size_t tp::CheckedIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw Exception(Format("Unit test index %d out of range", Index));
  return static_cast<size_t>(Index);
}

void tp::Add(const std::string& Name, TUnitTestProc Procedure, TUnitTestMethod Method) {
  // This must precede the slot writes, since the arrays are fixed: the 201st entry takes index
  // 200, and the next one raises.
  if (Count() >= Capacity) {
    throw Exception(Format("Cannot register the unit test \"%s\": the registry holds at most %d tests", Name, Capacity));
  }
  // The name count before the append is the new index, which keeps a test's name, procedure and
  // method under one number.
  size_t I = Names.size();
  Names.push_back(Name);
  Procedures[I] = Procedure;
  Methods[I] = Method;
}

void tp::DoUnitTests() {
  // Count is read once, so tests registered during the run wait for the next one. An exception
  // from a test ends the loop.
  const int Total = Count();
  for (int I = 0; I < Total; ++I) RunTest(I);
}

void tp::RunTest(int Index) {
  size_t I = CheckedIndex(Index);
  OutputDebugText("*** Commencing test: " + Names[I]);
  // A procedure takes precedence over a method. Add accepts an entry with neither, which raises
  // only when it is run.
  if (Procedures[I]) {
    Procedures[I]();
  } else if (Methods[I].Code) {
    Methods[I].Code(Methods[I].Self);
  } else {
    throw Exception(Format("Unit test \"%s\" has no code to run", Names[I]));
  }
}

extern "C" void QV_CDECL UnitTestRegister(TUnitTestProc Proc, const char* Name, bool Flag) {
  if (HostUnitTestRegister) {
    HostUnitTestRegister(Proc, Name, Flag);
    return;
  }
  LocalRegistry().Add(Name ? Name : "", Proc, TUnitTestMethod{});
}

extern "C" void QV_CDECL UnitTestRegisterMethod(const char* Name, bool Flag, TUnitTestMethodCode Code, void* Self) {
  if (HostUnitTestRegisterMethod) {
    HostUnitTestRegisterMethod(Name, Flag, Code, Self);
    return;
  }
  LocalRegistry().Add(Name ? Name : "", nullptr, TUnitTestMethod{Code, Self});
}

// Call this before tests register: entries already kept locally are not passed on to the host.
void UnitTestingInitialize(const TUnitTestHost& Host) {
  HostUnitTestRegister = Host.Register;
  HostUnitTestRegisterMethod = Host.RegisterMethod;
}

void UnitTestingFinalize() {
  Registry.reset();
  HostUnitTestRegister = nullptr;
  HostUnitTestRegisterMethod = nullptr;
}

tp* TestRegistry() { return Registry.get(); }
