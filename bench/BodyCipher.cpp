#include <benchmark/benchmark.h>

#include <openssl/sha.h>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "online/QxCrypt.h"
#include "testkit/Rng.h"
#include "testkit/ServiceCipherServer.h"

// Encrypted service bodies take one RC4 pass and one SHA-1 pass over the body: the baseline is the library's SHA-1
// over the same bytes, so the ratio shows what the cipher and its framing add to a digest.
namespace {

constexpr int64_t kBodyBytes = 1 << 20;

std::vector<uint8_t> Body()
{
    testkit::SeededRng rng(42);
    std::vector<uint8_t> body(kBodyBytes);
    for (uint8_t& b : body)
        b = uint8_t(rng.NextU32());
    return body;
}

void LibrarySha1(const std::vector<uint8_t>& bytes)
{
    uint8_t digest[20];
    SHA1(bytes.data(), bytes.size(), digest);
    benchmark::DoNotOptimize(digest);
}

} // namespace

static void BM_EncryptBody(benchmark::State& state)
{
    const std::string salt = testkit::MakeRandomTitleKeySalt();
    const QxKeySaltRecord record{salt.c_str()};
    const std::vector<uint8_t> body = Body();
    bench::AgainstBaseline(
        state, kBodyBytes,
        [&] {
            CryptResult* r = cryptEncryptBody(&record, body.data(), int32_t(body.size()));
            benchmark::DoNotOptimize(r);
            cryptFreeResult(r);
        },
        [&] { LibrarySha1(body); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodyBytes);
}
BENCHMARK(BM_EncryptBody)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_DecryptBody(benchmark::State& state)
{
    const std::string salt = testkit::MakeRandomTitleKeySalt();
    const QxKeySaltRecord record{salt.c_str()};
    const std::vector<uint8_t> body = Body();
    // One block of the whole body, the largest the servers may declare.
    const std::vector<uint8_t> reply = testkit::ServiceCipherServer(salt).SealReply(body, 0x100000);
    bench::AgainstBaseline(
        state, kBodyBytes,
        [&] {
            CryptResult* r = cryptDecryptBody(&record, reply.data(), int32_t(reply.size()));
            if (!r)
                state.SkipWithError("reply refused");
            cryptFreeResult(r);
        },
        [&] { LibrarySha1(reply); });
    state.SetBytesProcessed(int64_t(state.iterations()) * kBodyBytes);
}
BENCHMARK(BM_DecryptBody)->UseManualTime()->Unit(benchmark::kMillisecond);
