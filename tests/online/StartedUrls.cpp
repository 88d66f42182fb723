/*
 * Keeps a process-wide list of the URLs passed to the two HTTP start functions, for tests to
 * query. The wrapped entry points at the bottom record each URL, then forward the call with its
 * arguments and result unchanged. One mutex guards the list.
 */
#include "tests/online/StartedUrls.h"

#include <cstdint>
#include <mutex>

namespace onlinetest {
namespace {

std::mutex g_urlLock;
std::vector<std::string> g_urls;

void Record(const char* url)
{
    std::lock_guard<std::mutex> lock(g_urlLock);
    // A null URL still adds an entry; building a std::string from null is undefined.
    g_urls.emplace_back(url ? url : "");
}

} // namespace

std::vector<std::string> StartedUrls()
{
    std::lock_guard<std::mutex> lock(g_urlLock);
    return g_urls;
}

void ClearStartedUrls()
{
    std::lock_guard<std::mutex> lock(g_urlLock);
    g_urls.clear();
}

std::vector<std::string> StartedUrlsWith(const std::string& piece)
{
    std::vector<std::string> out;
    // StartedUrls returns a copy, so the lock is not held during the search.
    for (const std::string& url : StartedUrls())
        if (url.find(piece) != std::string::npos)
            out.push_back(url);
    return out;
}

::testing::AssertionResult StartedOverHttps(const std::string& piece)
{
    const std::vector<std::string> urls = StartedUrlsWith(piece);
    // Without this check, a piece that matched no request would pass.
    if (urls.empty())
        return ::testing::AssertionFailure() << "no request for " << piece;
    for (const std::string& url : urls)
        if (url.rfind("https://", 0) != 0)
            return ::testing::AssertionFailure() << url;
    return ::testing::AssertionSuccess() << urls.size() << " requests for " << piece;
}

} // namespace onlinetest

// The linker sends the modules' calls here and the real operations' names to __real_.
extern "C" {
int32_t __real__Z12httpStartGetPKcS0_i(const char* url, const char* extraHeaders, int32_t slot);
int32_t __real__Z13httpStartPostPKcS0_S0_iib(const char* url, const char* body, const char* extraHeaders,
                                             int32_t length, int32_t slot, bool encrypt);

// The suffix is httpStartGet's mangled name, which encodes its parameter types; changing those
// changes the symbol to wrap.
int32_t __wrap__Z12httpStartGetPKcS0_i(const char* url, const char* extraHeaders, int32_t slot)
{
    onlinetest::Record(url);
    return __real__Z12httpStartGetPKcS0_i(url, extraHeaders, slot);
}
int32_t __wrap__Z13httpStartPostPKcS0_S0_iib(const char* url, const char* body, const char* extraHeaders,
                                             int32_t length, int32_t slot, bool encrypt)
{
    onlinetest::Record(url);
    return __real__Z13httpStartPostPKcS0_S0_iib(url, body, extraHeaders, length, slot, encrypt);
}
}
