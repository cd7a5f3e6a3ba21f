// Standard input and output as byte streams: no line-end translation.
#pragma once

void SetStandardStreamsBinary();
