// The debugger-output channel (OutputDebugStringA on Windows). The sink can be replaced,
// so that tests can read what the program sends there.
#pragma once

#include <functional>
#include <string>

using TDebugOutputSink = std::function<void(const std::string&)>;

// Sends Text to the current sink.
void OutputDebugText(const std::string& Text);

// Installs Sink (an empty one restores the platform's own) and returns the previous sink.
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink);

// The platform's own sink: the debugger output on Windows, standard error elsewhere.
void PlatformDebugOutput(const std::string& Text);
