/*
 * Reads data files line by line into one shared buffer, and logs the lines that fail to read.
 * NextCleanLine also redraws the loading screen at intervals, so long files do not freeze it. A
 * CDataFileReport lives as long as one file is read: its reports pass through Shown, which counts
 * them, and its destructor sums up those held back.
 */
#include "Code/Core/DataFileLoader.h"

#include <cstdio>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/render/LoadingScreen.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "OS/OsThread.h"

char CDataFileLoader::cleanLineBuffer[kLineBufferSize];

namespace {
constexpr uint32_t kLoadingFrameIntervalMs = 34;
uint32_t g_lastLoadingFrameMs = 0;
bool g_loadingFrameDrawn = false;
} // namespace

const char* CDataFileLoader::NextCleanLine(OsFile* file)
{
    // The returned pointer leads into this buffer, so the next call overwrites the line.
    if (!CFileAccess::GetTextLine(file, cleanLineBuffer, kLineBufferSize))
        return nullptr;

    const uint32_t now = OsTimeMilliseconds();
    // The flag lets the first call draw whatever the clock says; the unsigned subtraction stays
    // right when the millisecond counter wraps.
    if (!g_loadingFrameDrawn || now - g_lastLoadingFrameMs >= kLoadingFrameIntervalMs) {
        g_loadingFrameDrawn = true;
        g_lastLoadingFrameMs = now;
        KeepLoadingScreenAlive();
    }

    // Control characters and commas become blanks.
    static constexpr char kBlanked[] = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"
                                       "\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f,";
    for (char* p = std::strpbrk(cleanLineBuffer, kBlanked); p; p = std::strpbrk(p + 1, kBlanked))
        *p = ' ';
    unsigned char* line = reinterpret_cast<unsigned char*>(cleanLineBuffer);
    // Unsigned, so bytes above 127 are not taken for blanks. A tab followed by "12,5" comes back
    // as "12 5".
    while (*line >= 1 && *line <= 32)
        ++line;
    return reinterpret_cast<const char*>(line);
}

CDataFileReport::CDataFileReport(const char* fileName)
{
    std::snprintf(m_file, sizeof(m_file), "%s", fileName ? fileName : "");
}

CDataFileReport::~CDataFileReport()
{
    // With 11 reports, 8 were printed and this line tells of 3 more.
    if (m_count > kShownLines)
        OsLogFormat("%s: %d more lines did not read", m_file, m_count - kShownLines);
}

// Counts even when it answers false; the destructor needs the total.
bool CDataFileReport::Shown() { return ++m_count <= kShownLines; }

void CDataFileReport::Line(int32_t lineNumber, const char* what, const char* text)
{
    if (!Shown())
        return;
    // The line as the file holds it, short and printable.
    constexpr size_t kShown = 48;
    // Room for 48 characters, the three dots and the terminator.
    char shown[kShown + 4] = {};
    size_t n = 0;
    for (const char* p = text ? text : ""; *p && n < kShown; ++p, ++n) {
        const unsigned char c = static_cast<unsigned char>(*p);
        shown[n] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    if (text && n == kShown && text[n])
        std::snprintf(shown + n, 4, "...");
    OsLogFormat("%s: line %d: %s: %s", m_file, lineNumber, what, shown);
}

void CDataFileReport::Unresolved(const char* what, const char* name, const char* consequence)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s \"%s\" %s", what, name, consequence);
    // m_lineText is a borrowed pointer, so the text given to SetCurrentLine must still be there.
    Line(m_lineNumber, text, m_lineText);
}

void CDataFileReport::Say(const char* what)
{
    if (Shown())
        OsLogFormat("%s: %s", m_file, what);
}
