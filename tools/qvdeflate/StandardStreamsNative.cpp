// On Linux standard streams carry bytes as they are.
#include "StandardStreams.h"

void SetStandardStreamsBinary() {}
