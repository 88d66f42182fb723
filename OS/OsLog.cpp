/*
 * Sends log text to one process-wide destination, either a registered sink or SDL's log, with a
 * mutex guarding both writes and sink changes. Formatted messages are built first, outside the
 * lock, then take the plain-string path.
 */
#include "OS/OsLog.h"

#include <SDL2/SDL.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
OsLogSink g_sink = nullptr;
void* g_sinkUser = nullptr;

} // namespace

void OsLogString(const char* text)
{
    if (!text)
        text = "";
    // Held while the sink runs, so a sink must not log or replace itself on this thread.
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_sink)
        g_sink(text, g_sinkUser);
    else
        SDL_Log("%s", text);
}

void OsLogFormat(const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args; the retry needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    // n excludes the terminator: 511 characters fit, 512 take a 513-byte heap buffer.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        OsLogString(small);
        return;
    }
    std::vector<char> large(static_cast<size_t>(n) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    OsLogString(large.data());
}

void OsLogSetSink(OsLogSink sink, void* user)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_sink = sink;
    g_sinkUser = user;
}

std::string OsCallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; symbols && i < count; i++) {
        if (i)
            text += '\n';
        text += symbols[i];
    }
    // The strings share one allocation with the array, so one free releases them all.
    std::free(symbols);
    return text;
}
