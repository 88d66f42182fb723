/*
 * Reads key=value lines from the user folder's shell.cfg and turns two of them into the service's
 * host names and certificate file. The texts are kept in file-level strings because the connection
 * code is given plain character pointers to them.
 */
#include "OS/ServiceAddress.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <fstream>

#include "OS/OsHostPaths.h"
#include "online/QxHttp.h"
#include "online/QxUtil.h"

namespace {

// The texts the host table points at; they live until the next application of the settings.
std::string g_hostTexts[4];
// Owns the text behind the pointer given to httpSetCaFile.
std::string g_caFile;

} // namespace

std::string ShellSetting(const std::string& key)
{
    // The file is opened afresh on each call; if it is missing, no line is read and the answer is
    // empty.
    std::ifstream in(OsHostGetFolders().userFolder + "/shell.cfg");
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(in, line)) {
        // Lines ended by CR LF would otherwise leave the CR in the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The key must start the line and touch the '=': "Key =x" does not match.
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(prefix.size());
    }
    return {};
}

bool IsServiceDomainText(const std::string& text)
{
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.front() == '-' || name.back() == '.' ||
        name.back() == '-')
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            return false;
    if (colon == std::string::npos)
        return true;
    const std::string port = text.substr(colon + 1);
    // At most five digits, so the conversion below cannot overflow.
    if (port.empty() || port.size() > 5)
        return false;
    for (char c : port)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

void ApplyServiceAddressSettings()
{
    const std::string domain = ShellSetting("ServiceDomain");
    if (!domain.empty() && IsServiceDomainText(domain)) {
        // "example.org:8443" gives "-games.example.org:8443"; the port stays at the end.
        const char* kinds[4] = {"-games.", "-titles.", "-avatars.", "-www."};
        for (int i = 0; i < 4; ++i)
            g_hostTexts[i] = kinds[i] + domain;
        const QxHostTable table = {g_hostTexts[0].c_str(), g_hostTexts[1].c_str(), g_hostTexts[2].c_str(),
                                   g_hostTexts[3].c_str()};
        utilSetHostTable(&table);
    } else {
        if (!domain.empty())
            SDL_Log("shell.cfg: ServiceDomain is not a host name with an optional port");
        utilSetHostTable(nullptr);
    }
    g_caFile = ShellSetting("ServiceCaFile");
    httpSetCaFile(g_caFile.empty() ? nullptr : g_caFile.c_str());
}
