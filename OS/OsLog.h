#pragma once
#include <string>

// The system log. Everything above the platform layer writes its diagnostics through these, never to stderr.

// Writes the text as one line of the system log.
void OsLogString(const char* text);
// Formats like printf and writes the result through OsLogString.
[[gnu::format(printf, 1, 2)]] void OsLogFormat(const char* format, ...);

// While a sink is installed, every logged line goes to it instead of the system log (tests capture with it);
// null restores the system log. The sink may be called from any thread, one line at a time.
using OsLogSink = void (*)(const char* text, void* user);
void OsLogSetSink(OsLogSink sink, void* user);

// The calling thread's call stack, one symbol per line (empty where the host cannot tell).
std::string OsCallStackSymbols();
