// An appender that opens a console window for the program and prints each event there in
// a colour chosen by its level.
#pragma once

#include <cstdint>

#include "LogAppenders.h"

class TConsoleLogger : public TLogCustomAppender {
public:
  // Closes (writing the layout's footer) when nobody did, then frees the console.
  ~TConsoleLogger() override;
  // Allocates a console (a process that has one keeps it), titles it "Debugging Messages"
  // and gives standard output a buffer of 120 columns and 5000 rows.
  void Init() override;

protected:
  // Sets standard output's text attribute for the event's level, then formats and writes.
  // The attribute stays: later output keeps the event's colour.
  void Append(const TLogEvent& Event) override;
  // Writes Text to standard output at once; a failed write raises EInOutError.
  void Write(const std::string& Text) override;

private:
  void* FOutput = nullptr;  // standard output's handle, taken at the first write
};

// The console text attribute for an event of Level: bright red on a light background from
// "error" up, red from "warn", bright green from "debug", light grey below.
uint16_t ConsoleAttributeFor(const TLogLevel& Level);
