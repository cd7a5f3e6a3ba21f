// The Windows C run-time translates line ends on standard streams unless told otherwise.
#include "StandardStreams.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

void SetStandardStreamsBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
