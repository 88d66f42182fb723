// The body cipher against the servers' side of the framing, RC4 and SHA-1 against published and library values,
// and the masked user-agent.
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <set>
#include <string>
#include <vector>

#include "online/QxCrypt.h"
#include "online/QxSha1.h"
#include "testkit/Rng.h"
#include "testkit/ServiceCipherServer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint64_t seed)
{
    testkit::SeededRng rng(seed);
    Bytes out(n);
    for (uint8_t& b : out)
        b = uint8_t(rng.NextU32());
    return out;
}

class QxCryptTest : public ::testing::Test {
protected:
    QxCryptTest() : m_saltText(testkit::MakeRandomTitleKeySalt()), m_server(m_saltText) { m_salt.salt = m_saltText.c_str(); }

    Bytes Encrypt(const Bytes& body)
    {
        // An empty body still has an address: only a null body gives no message.
        static const uint8_t kNone = 0;
        CryptResult* r = cryptEncryptBody(&m_salt, body.empty() ? &kNone : body.data(), int32_t(body.size()));
        EXPECT_NE(r, nullptr);
        if (!r)
            return {};
        EXPECT_EQ(cryptGetPlainData(r), nullptr);
        Bytes out(cryptGetCipherData(r), cryptGetCipherData(r) + cryptGetCipherLength(r));
        cryptFreeResult(r);
        return out;
    }
    // The decrypted body, or nothing when the reply is refused.
    std::optional<Bytes> Decrypt(const Bytes& reply)
    {
        CryptResult* r = cryptDecryptBody(&m_salt, reply.data(), int32_t(reply.size()));
        if (!r)
            return std::nullopt;
        Bytes out(cryptGetPlainData(r), cryptGetPlainData(r) + cryptGetPlainLength(r));
        EXPECT_EQ(cryptGetPlainData(r)[cryptGetPlainLength(r)], 0);
        cryptFreeResult(r);
        return out;
    }

    std::string m_saltText;
    QxKeySaltRecord m_salt;
    testkit::ServiceCipherServer m_server;
};

TEST(QxRc4Test, KeyStreamsMatchThePublishedVectors)
{
    const struct {
        Bytes key;
        size_t offset;
        Bytes stream;
    } rows[] = {
        {{1, 2, 3, 4, 5}, 0, {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27, 0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18, 0xa8}},
        {{1, 2, 3, 4, 5}, 16, {0x69, 0x82, 0x94, 0x4f, 0x18, 0xfc, 0x82, 0xd5, 0x89, 0xc4, 0x03, 0xa4, 0x7a, 0x0d, 0x09, 0x19}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0,
         {0x9a, 0xc7, 0xcc, 0x9a, 0x60, 0x9d, 0x1e, 0xf7, 0xb2, 0x93, 0x28, 0x99, 0xcd, 0xe4, 0x1b, 0x97}},
    };
    for (const auto& r : rows) {
        QxRc4 rc4;
        cryptRc4Init(&rc4, r.key.data(), int32_t(r.key.size()));
        Bytes zeros(r.offset + 16, 0);
        Bytes out(zeros.size());
        // In two calls: the stream runs on across them.
        cryptRc4Apply(&rc4, zeros.data(), out.data(), 7);
        cryptRc4Apply(&rc4, zeros.data() + 7, out.data() + 7, int32_t(zeros.size()) - 7);
        EXPECT_EQ(Bytes(out.begin() + std::ptrdiff_t(r.offset), out.end()), r.stream) << r.key.size() << "@" << r.offset;
        EXPECT_EQ(testkit::ServiceCipherServer::Rc4Stream(r.key, zeros.size()), out);
    }
}

TEST(QxSha1Test, DigestsMatchTheLibraryAndResultsAreFinal)
{
    for (size_t length : {size_t(0), size_t(1), size_t(55), size_t(56), size_t(64), size_t(1000), size_t(65537)}) {
        const Bytes data = Pattern(length, length + 1);
        SHA1Context context;
        sha1Reset(&context);
        // Fed in uneven pieces.
        size_t at = 0;
        for (size_t piece = 1; at < length; piece = piece * 3 + 1) {
            const size_t n = std::min(piece, length - at);
            ASSERT_EQ(sha1Input(&context, data.data() + at, uint32_t(n)), 1);
            at += n;
        }
        uint8_t digest[20];
        uint8_t again[20];
        ASSERT_EQ(sha1Result(&context, digest), 1);
        ASSERT_EQ(sha1Result(&context, again), 1);
        uint8_t expected[20];
        SHA1(data.data(), data.size(), expected);
        EXPECT_EQ(Bytes(digest, digest + 20), Bytes(expected, expected + 20)) << length;
        EXPECT_EQ(Bytes(again, again + 20), Bytes(expected, expected + 20)) << length;
    }

    SHA1Context context;
    sha1Reset(&context);
    uint8_t digest[20];
    EXPECT_EQ(sha1Input(&context, nullptr, 1), 0);
    EXPECT_EQ(sha1Input(&context, nullptr, 0), 1);
    EXPECT_EQ(sha1Result(&context, nullptr), 0);
    ASSERT_EQ(sha1Result(&context, digest), 1);
    const uint8_t more = 1;
    EXPECT_EQ(sha1Input(&context, &more, 1), 0);
    EXPECT_EQ(sha1Result(&context, digest), 0);
    EXPECT_EQ(sha1Input(&context, &more, 1), 0);
    EXPECT_EQ(sha1Result(&context, digest), 0);
    sha1Reset(&context);
    EXPECT_EQ(sha1Input(&context, &more, 1), 1);
    EXPECT_EQ(sha1Result(&context, digest), 1);
}

TEST_F(QxCryptTest, RequestsOpenAtTheServer)
{
    for (size_t length : {size_t(0), size_t(1), size_t(100), size_t(5000)}) {
        const Bytes body = Pattern(length, length + 7);
        const Bytes first = Encrypt(body);
        const Bytes second = Encrypt(body);
        ASSERT_EQ(first.size(), length + 36);
        EXPECT_NE(first, second) << length;
        for (const Bytes* message : {&first, &second}) {
            const auto opened = m_server.OpenRequest(*message);
            ASSERT_TRUE(opened.has_value()) << length;
            EXPECT_EQ(*opened, body);
        }
        // The digest covers the nonce, the body and the key.
        for (size_t at : {size_t(0), size_t(15), length + 16, first.size() - 1}) {
            if (at >= first.size())
                continue;
            Bytes changed = first;
            changed[at] ^= 0x40;
            EXPECT_FALSE(m_server.OpenRequest(changed).has_value()) << length << "@" << at;
        }
    }
    EXPECT_EQ(cryptEncryptBody(&m_salt, nullptr, 4), nullptr);
    // Another title's server cannot open them.
    testkit::ServiceCipherServer other(testkit::MakeRandomTitleKeySalt());
    EXPECT_FALSE(other.OpenRequest(Encrypt(Pattern(10, 1))).has_value());
}

TEST_F(QxCryptTest, NoncesTakeBytesBelow255)
{
    std::set<std::string> nonces;
    for (int32_t k = 0; k < 256; ++k) {
        const Bytes message = Encrypt({});
        const Bytes nonce(message.begin(), message.begin() + 16);
        for (uint8_t b : nonce)
            ASSERT_LT(b, 255);
        nonces.insert(std::string(nonce.begin(), nonce.end()));
    }
    EXPECT_EQ(nonces.size(), 256u);
}

TEST_F(QxCryptTest, ServerRepliesDecryptBlockByBlock)
{
    const struct {
        size_t length;
        uint32_t blockSize;
    } rows[] = {{1, 16}, {16, 16}, {17, 16}, {1000, 64}, {1000, 999}, {5000, 0x100000}, {300, 1}};
    for (const auto& r : rows) {
        const Bytes body = Pattern(r.length, r.length * 31 + r.blockSize);
        const Bytes reply = m_server.SealReply(body, r.blockSize);
        const auto plain = Decrypt(reply);
        ASSERT_TRUE(plain.has_value()) << r.length << "/" << r.blockSize;
        EXPECT_EQ(*plain, body) << r.length << "/" << r.blockSize;
    }
}

TEST_F(QxCryptTest, ShortRepliesAndBlockSizeLimits)
{
    const Bytes head = m_server.SealReply({}, 16);
    ASSERT_EQ(head.size(), 20u);
    EXPECT_FALSE(Decrypt(head).has_value());
    EXPECT_FALSE(Decrypt(Bytes(head.begin(), head.begin() + 19)).has_value());
    for (size_t extra = 1; extra <= 20; ++extra) {
        Bytes reply = head;
        reply.resize(20 + extra, 0xAB);
        const auto plain = Decrypt(reply);
        ASSERT_TRUE(plain.has_value()) << 20 + extra;
        EXPECT_TRUE(plain->empty()) << 20 + extra;
    }
    const Bytes one = m_server.SealReply({'z'}, 1);
    ASSERT_EQ(one.size(), 41u);
    EXPECT_EQ(Decrypt(one), Bytes{'z'});

    const Bytes body = Pattern(100, 3);
    EXPECT_EQ(Decrypt(m_server.SealReply(body, 0x100000)), body);
    EXPECT_FALSE(Decrypt(m_server.SealReply(body, 0x100001)).has_value());
    EXPECT_FALSE(Decrypt(m_server.SealReply(body, 0xFFFFFFFFu)).has_value());
    EXPECT_EQ(cryptDecryptBody(&m_salt, nullptr, 40), nullptr);
}

TEST_F(QxCryptTest, OneChangedByteRefusesTheWholeReply)
{
    const Bytes body = Pattern(100, 9);
    const Bytes reply = m_server.SealReply(body, 32);   // blocks of 32, 32, 32 and 4
    ASSERT_EQ(reply.size(), 20u + 100 + 4 * 20);
    ASSERT_EQ(Decrypt(reply), body);
    const struct {
        size_t at;
        const char* what;
    } rows[] = {{20, "first block"}, {20 + 52 + 31, "second block's end"}, {20 + 3 * 52 + 3, "last block"},
                {20 + 32, "first digest"}, {reply.size() - 1, "last digest"}};
    for (const auto& r : rows) {
        Bytes changed = reply;
        changed[r.at] ^= 1;
        EXPECT_FALSE(Decrypt(changed).has_value()) << r.what;
    }
    // A reply sealed for another title fails its digests.
    testkit::ServiceCipherServer other(testkit::MakeRandomTitleKeySalt());
    EXPECT_FALSE(Decrypt(other.SealReply(body, 0x100000)).has_value());
}

TEST_F(QxCryptTest, UserAgentIsMaskedAndRecoverable)
{
    const std::string text = "e=1,t=vrxqz,p=ios,v=11";
    char first[512] = "";
    char second[512] = "";
    cryptBuildUserAgent(first, sizeof first, "vrxqz", "ios", "11");
    cryptBuildUserAgent(second, sizeof second, "vrxqz", "ios", "11");
    ASSERT_EQ(std::string(first).rfind("vos ", 0), 0u);
    EXPECT_STRNE(first, second);
    // 4 + 22 bytes: 36 characters of base64.
    EXPECT_EQ(std::string(first).size(), 4u + 36);
    EXPECT_EQ(testkit::ServiceCipherServer::OpenUserAgent(first), text);
    EXPECT_EQ(testkit::ServiceCipherServer::OpenUserAgent(second), text);

    char small[64] = "untouched";
    cryptBuildUserAgent(small, 40, "vrxqz", "ios", "11");
    EXPECT_STREQ(small, "untouched");
    cryptBuildUserAgent(small, 41, "vrxqz", "ios", "11");
    EXPECT_EQ(testkit::ServiceCipherServer::OpenUserAgent(small), text);
    EXPECT_STREQ(cryptGetContentType(), "application/x-www-form-urlencoded; charset=utf-8");
}

} // namespace
