#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// A title key salt of the tests' own: 65 random bytes as 88 characters of base64.
std::string MakeRandomTitleKeySalt();

// The servers' side of the service's body framing, written apart from the game's: it opens the messages the game
// encrypts and seals replies the way the servers send them, from the same title key salt.
class ServiceCipherServer {
public:
    explicit ServiceCipherServer(std::string salt);

    // The body of a request message (nonce, encrypted body, SHA-1 of nonce, body and digest key); nothing when the
    // digest does not hold or the message is shorter than 36 bytes.
    std::optional<std::vector<uint8_t>> OpenRequest(const std::vector<uint8_t>& message) const;
    // A reply: nonce, the encrypted big-endian block size, then each block of the encrypted body followed by the
    // SHA-1 of the block as sent and the digest key. A nonce of 16 bytes may be given; otherwise a random one.
    std::vector<uint8_t> SealReply(const std::vector<uint8_t>& body, uint32_t blockSize,
                                   const std::vector<uint8_t>& nonce = {}) const;
    // The text of a user-agent value ("vos " and the base64 of a 4-byte mask and the masked text); nothing when it
    // is not one.
    static std::optional<std::string> OpenUserAgent(const std::string& value);

    // A plain RC4 key stream, for the published vectors.
    static std::vector<uint8_t> Rc4Stream(const std::vector<uint8_t>& key, size_t count);

private:
    // Body key (salt bytes 33..48) or digest key (49..64) under the salt's stream keyed by bytes 1..32.
    std::vector<uint8_t> TitleKey(size_t from) const;

    std::string m_salt;
};

} // namespace testkit
