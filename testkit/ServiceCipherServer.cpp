#include "testkit/ServiceCipherServer.h"

#include <algorithm>
#include <initializer_list>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <utility>

namespace testkit {

namespace {

class Rc4 {
public:
    explicit Rc4(const std::vector<uint8_t>& key)
    {
        for (int k = 0; k < 256; ++k)
            m_s[k] = uint8_t(k);
        uint8_t j = 0;
        for (int k = 0; k < 256; ++k) {
            j = uint8_t(j + m_s[k] + key[size_t(k) % key.size()]);
            std::swap(m_s[k], m_s[j]);
        }
    }
    uint8_t Next()
    {
        m_i = uint8_t(m_i + 1);
        m_j = uint8_t(m_j + m_s[m_i]);
        std::swap(m_s[m_i], m_s[m_j]);
        return m_s[uint8_t(m_s[m_i] + m_s[m_j])];
    }

private:
    uint8_t m_s[256];
    uint8_t m_i = 0, m_j = 0;
};

std::vector<uint8_t> Sha1(std::initializer_list<std::pair<const uint8_t*, size_t>> parts)
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    for (const auto& [p, n] : parts)
        EVP_DigestUpdate(ctx, p, n);
    std::vector<uint8_t> out(20);
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out.data(), &n);
    EVP_MD_CTX_free(ctx);
    return out;
}

std::vector<uint8_t> Decode64(const std::string& text)
{
    std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0)
        return {};
    size_t pad = 0;
    for (size_t k = text.size(); k > 0 && text[k - 1] == '='; --k)
        ++pad;
    out.resize(size_t(n) - pad);
    return out;
}

std::vector<uint8_t> Random(size_t n)
{
    std::vector<uint8_t> out(n);
    if (RAND_bytes(out.data(), int(n)) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

} // namespace

std::string MakeRandomTitleKeySalt()
{
    const std::vector<uint8_t> bytes = Random(65);
    std::string text(4 * 22 + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(), 65);
    text.resize(size_t(n));
    return text;
}

ServiceCipherServer::ServiceCipherServer(std::string salt) : m_salt(std::move(salt)) {}

std::vector<uint8_t> ServiceCipherServer::TitleKey(size_t from) const
{
    const std::vector<uint8_t> salt = Decode64(m_salt);
    if (salt.size() < 65)
        throw std::runtime_error("salt does not decode to 65 bytes");
    Rc4 stream(std::vector<uint8_t>(salt.begin() + 1, salt.begin() + 33));
    std::vector<uint8_t> key(16);
    for (size_t k = 0; k < 16; ++k)
        key[k] = uint8_t(salt[from + k] ^ stream.Next());
    return key;
}

std::optional<std::vector<uint8_t>> ServiceCipherServer::OpenRequest(const std::vector<uint8_t>& message) const
{
    if (message.size() < 36)
        return std::nullopt;
    const size_t length = message.size() - 36;
    const std::vector<uint8_t> digestKey = TitleKey(49);
    const std::vector<uint8_t> digest = Sha1({{message.data(), 16 + length}, {digestKey.data(), 16}});
    if (!std::equal(digest.begin(), digest.end(), message.begin() + std::ptrdiff_t(16 + length)))
        return std::nullopt;
    std::vector<uint8_t> key = TitleKey(33);
    for (size_t k = 0; k < 16; ++k)
        key[k] ^= message[k];
    Rc4 stream(key);
    std::vector<uint8_t> body(length);
    for (size_t k = 0; k < length; ++k)
        body[k] = uint8_t(message[16 + k] ^ stream.Next());
    return body;
}

std::vector<uint8_t> ServiceCipherServer::SealReply(const std::vector<uint8_t>& body, uint32_t blockSize,
                                                    const std::vector<uint8_t>& nonce) const
{
    const std::vector<uint8_t> n = nonce.size() == 16 ? nonce : Random(16);
    std::vector<uint8_t> key = TitleKey(33);
    for (size_t k = 0; k < 16; ++k)
        key[k] ^= n[k];
    Rc4 stream(key);
    std::vector<uint8_t> reply(n);
    const uint8_t e[4] = {uint8_t(blockSize >> 24), uint8_t(blockSize >> 16), uint8_t(blockSize >> 8),
                          uint8_t(blockSize)};
    for (uint8_t b : e)
        reply.push_back(uint8_t(b ^ stream.Next()));
    const std::vector<uint8_t> digestKey = TitleKey(49);
    for (size_t at = 0; at < body.size() && blockSize > 0; at += blockSize) {
        const size_t count = std::min<size_t>(blockSize, body.size() - at);
        const size_t start = reply.size();
        for (size_t k = 0; k < count; ++k)
            reply.push_back(uint8_t(body[at + k] ^ stream.Next()));
        const std::vector<uint8_t> digest = Sha1({{reply.data() + start, count}, {digestKey.data(), 16}});
        reply.insert(reply.end(), digest.begin(), digest.end());
    }
    return reply;
}

std::optional<std::string> ServiceCipherServer::OpenUserAgent(const std::string& value)
{
    if (value.rfind("vos ", 0) != 0)
        return std::nullopt;
    const std::vector<uint8_t> bytes = Decode64(value.substr(4));
    if (bytes.size() < 4)
        return std::nullopt;
    std::string text;
    for (size_t k = 4; k < bytes.size(); ++k)
        text.push_back(char(bytes[k] ^ bytes[(k - 4) % 4]));
    return text;
}

std::vector<uint8_t> ServiceCipherServer::Rc4Stream(const std::vector<uint8_t>& key, size_t count)
{
    Rc4 stream(key);
    std::vector<uint8_t> out(count);
    for (uint8_t& b : out)
        b = stream.Next();
    return out;
}

} // namespace testkit
