/*
 * Seals request bodies and opens replies with RC4 and SHA-1, and builds the masked user-agent. A
 * request is a 16-byte nonce, the encrypted body and one 20-byte digest. A reply is a nonce, an
 * encrypted 4-byte block size and then blocks, each followed by its own digest. Both directions
 * derive the message key by combining the title's body key with the nonce.
 */
#include "online/QxCrypt.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <initializer_list>
#include <utility>

#include "OS/OsLog.h"
#include "online/QxMem.h"
#include "online/QxSha1.h"
#include "online/QxUtil.h"

namespace {

constexpr int32_t kMaxBlockSize = 0x100000;

// Random bytes of 0 to 254 from the system's cryptographic source; false when it cannot give them.
bool RandomBytes(uint8_t* out, int32_t count)
{
    if (RAND_bytes(out, count) != 1) {
        OsLogString("*** ERROR:crypt:no random bytes");
        return false;
    }
    for (int32_t k = 0; k < count; ++k)
        out[k] = uint8_t(out[k] % 255);
    return true;
}

void Wipe(uint8_t* bytes, int32_t count)
{
    // Random bytes overwrite the secret; when none can be had, OPENSSL_cleanse clears it with
    // writes that are not optimised away.
    if (!RandomBytes(bytes, count))
        OPENSSL_cleanse(bytes, size_t(count));
}

// One of the title keys: salt bytes [from, from + 16) under the salt's own stream from its start.
int32_t TitleKey(const QxKeySaltRecord* salt, int32_t from, uint8_t* out)
{
    uint8_t decoded[66];
    int32_t n = 0;
    // The salt text decodes to one leading byte that is skipped, 32 key bytes (1 to 32), the body
    // key (33 to 48) and the digest key (49 to 64), hence at least 65 bytes.
    int32_t ok = salt && salt->salt && utilBase64Decode(salt->salt, sizeof decoded, decoded, &n) && n >= 65;
    if (ok) {
        QxRc4 rc4;
        cryptRc4Init(&rc4, decoded + 1, 32);
        cryptRc4Apply(&rc4, decoded + from, out, 16);
        OPENSSL_cleanse(&rc4, sizeof rc4);
    } else {
        std::memset(out, 0, 16);
    }
    OPENSSL_cleanse(decoded, sizeof decoded);
    return ok;
}

CryptResult* NewResult()
{
    auto* r = static_cast<CryptResult*>(qxmemAlloc(int32_t(sizeof(CryptResult))));
    if (r)
        *r = CryptResult{nullptr, 0, nullptr, 0};
    return r;
}

// SHA-1 of the parts in order.
void Digest(uint8_t* out, std::initializer_list<std::pair<const uint8_t*, int32_t>> parts)
{
    // The parts run together without separators, so their order is part of the digest and must
    // match the other side's.
    SHA1Context context;
    sha1Reset(&context);
    for (const auto& [bytes, count] : parts)
        sha1Input(&context, bytes, uint32_t(count));
    sha1Result(&context, out);
}

} // namespace

void cryptRc4Init(QxRc4* state, const uint8_t* key, int32_t keyLength)
{
    for (int32_t k = 0; k < 256; ++k)
        state->S[k] = uint8_t(k);
    uint8_t j = 0;
    for (int32_t k = 0; k < 256; ++k) {
        // The cast wraps j at 256. A 16-byte key is gone through 16 times in the 256 rounds;
        // keyLength must be above 0 for the remainder.
        j = uint8_t(j + state->S[k] + key[k % keyLength]);
        const uint8_t t = state->S[k];
        state->S[k] = state->S[j];
        state->S[j] = t;
    }
    state->i = 0;
    state->j = 0;
}

void cryptRc4Apply(QxRc4* state, const uint8_t* in, uint8_t* out, int32_t count)
{
    uint8_t i = state->i;
    uint8_t j = state->j;
    uint8_t* S = state->S;
    for (int32_t k = 0; k < count; ++k) {
        i = uint8_t(i + 1);
        // Both values are read before the swap, as their sum picks the stream byte.
        const uint8_t si = S[i];
        j = uint8_t(j + si);
        const uint8_t sj = S[j];
        S[i] = sj;
        S[j] = si;
        out[k] = uint8_t(in[k] ^ S[uint8_t(si + sj)]);
    }
    // Storing the positions lets the next call go on in the same stream; cryptDecryptBody relies
    // on it between the size field and the blocks.
    state->i = i;
    state->j = j;
}

void cryptFreeResult(CryptResult* result)
{
    if (!result)
        return;
    // Pointers handed out by the getters end here with their buffers.
    qxmemFree(result->PlainData);
    qxmemFree(result->CipherData);
    qxmemFree(result);
}

const uint8_t* cryptGetPlainData(const CryptResult* result) { return result ? result->PlainData : nullptr; }
int32_t cryptGetPlainLength(const CryptResult* result) { return result ? result->PlainLength : 0; }
const uint8_t* cryptGetCipherData(const CryptResult* result) { return result ? result->CipherData : nullptr; }
int32_t cryptGetCipherLength(const CryptResult* result) { return result ? result->CipherLength : 0; }

const char* cryptGetContentType() { return "application/x-www-form-urlencoded; charset=utf-8"; }

void cryptBuildUserAgent(char* out, int32_t capacity, const char* title, const char* platformName,
                         const char* version)
{
    // The four mask bytes go in front of the text they mask, so the receiver can undo it. A text
    // of 30 characters makes 34 bytes, which base64 turns into 48 characters.
    uint8_t masked[4 + 256] = {};
    char* text = reinterpret_cast<char*>(masked + 4);
    std::snprintf(text, 256, "e=1,t=%s,p=%s,v=%s", title ? title : "", platformName ? platformName : "",
                  version ? version : "");
    const int32_t n = int32_t(std::strlen(text));
    if (!RandomBytes(masked, 4))
        return;
    for (int32_t k = 0; k < n; ++k)
        masked[4 + k] = uint8_t(masked[4 + k] ^ masked[k % 4]);
    char encoded[512];
    int32_t encodedLength = 0;
    if (!utilBase64Encode(masked, n + 4, sizeof encoded, encoded, &encodedLength))
        return;
    // The 5 covers "vos " and the terminator.
    if (out && encodedLength + 5 <= capacity)
        std::snprintf(out, size_t(capacity), "vos %s", encoded);
}

int32_t cryptGetBodyKey(const QxKeySaltRecord* salt, uint8_t* out) { return TitleKey(salt, 33, out); }

int32_t cryptGetDigestKey(const QxKeySaltRecord* salt, uint8_t* out) { return TitleKey(salt, 49, out); }

CryptResult* cryptEncryptBody(const QxKeySaltRecord* salt, const uint8_t* body, int32_t length)
{
    // The upper bound keeps length + 36 within 32 bits.
    if (!body || length < 0 || length > INT32_MAX - 36)
        return nullptr;
    uint8_t nonce[16];
    if (!RandomBytes(nonce, 16))
        return nullptr;
    CryptResult* result = NewResult();
    auto* message = static_cast<uint8_t*>(qxmemAlloc(length + 36));
    if (!result || !message) {
        qxmemFree(message);
        cryptFreeResult(result);
        return nullptr;
    }
    uint8_t key[16];
    cryptGetBodyKey(salt, key);
    // A new nonce for each message gives a new RC4 key, so equal bodies do not encrypt to equal
    // bytes.
    for (int32_t k = 0; k < 16; ++k)
        key[k] = uint8_t(key[k] ^ nonce[k]);
    QxRc4 rc4;
    cryptRc4Init(&rc4, key, 16);
    Wipe(key, 16);
    // The nonce travels unencrypted, since the receiver needs it to rebuild the key.
    std::memcpy(message, nonce, 16);
    cryptRc4Apply(&rc4, body, message + 16, length);
    OPENSSL_cleanse(&rc4, sizeof rc4);
    uint8_t digestKey[16];
    cryptGetDigestKey(salt, digestKey);
    // Covers the encrypted bytes, not the plain ones. For a 100-byte body the nonce is at 0 to 15,
    // the body at 16 to 115 and the digest at 116 to 135.
    Digest(message + 16 + length, {{nonce, 16}, {message + 16, length}, {digestKey, 16}});
    Wipe(digestKey, 16);
    result->CipherData = message;
    result->CipherLength = length + 36;
    return result;
}

CryptResult* cryptDecryptBody(const QxKeySaltRecord* salt, const uint8_t* reply, int32_t length)
{
    if (!reply || length < 20)
        return nullptr;
    uint8_t key[16];
    cryptGetBodyKey(salt, key);
    for (int32_t k = 0; k < 16; ++k)
        key[k] = uint8_t(key[k] ^ reply[k]);
    QxRc4 rc4;
    cryptRc4Init(&rc4, key, 16);
    Wipe(key, 16);
    uint8_t e[4];
    // The size field uses up the first four bytes of the key stream, so it must be decrypted
    // before any block.
    cryptRc4Apply(&rc4, reply + 16, e, 4);
    const uint32_t blockSize = uint32_t(e[0]) << 24 | uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3];
    if (blockSize > uint32_t(kMaxBlockSize) || length == 20) {
        OPENSSL_cleanse(&rc4, sizeof rc4);
        return nullptr;
    }
    const int32_t blockLength = int32_t(blockSize);
    const int32_t rest = length - 20;
    // Each full block takes 20 bytes more than its data. With blocks of 1000 and 2560 bytes left,
    // two are whole and the tail of 520 holds 500, giving 2500 plain bytes. The added 20 also
    // keeps the divisor above 0 for a block size of 0.
    const int32_t whole = rest / (blockLength + 20);
    const int32_t tail = rest % (blockLength + 20);
    const int64_t plainLength = int64_t(whole) * blockLength + (tail > 20 ? tail - 20 : 0);
    CryptResult* result = NewResult();
    auto* plain = static_cast<uint8_t*>(qxmemAlloc(int32_t(plainLength + 1)));
    if (!result || !plain) {
        qxmemFree(plain);
        cryptFreeResult(result);
        OPENSSL_cleanse(&rc4, sizeof rc4);
        return nullptr;
    }
    // The result owns the buffer from here on, so a failed block below frees both with one call.
    result->PlainData = plain;
    int32_t written = 0;
    int32_t at = 20;
    while (length - at > 20) {
        // The last block may be shorter than the others.
        const int32_t count = blockLength < length - at - 20 ? blockLength : length - at - 20;
        uint8_t digestKey[16];
        uint8_t digest[20];
        cryptGetDigestKey(salt, digestKey);
        Digest(digest, {{reply + at, count}, {digestKey, 16}});
        Wipe(digestKey, 16);
        // A block is checked before it is decrypted, and one mismatch discards the whole reply,
        // earlier blocks included.
        if (std::memcmp(digest, reply + at + count, 20) != 0 || written + count > plainLength) {
            OPENSSL_cleanse(&rc4, sizeof rc4);
            cryptFreeResult(result);
            return nullptr;
        }
        cryptRc4Apply(&rc4, reply + at, plain + written, count);
        written += count;
        // Steps over the digest without advancing the key stream, which runs on from block to
        // block.
        at += count + 20;
    }
    OPENSSL_cleanse(&rc4, sizeof rc4);
    // The extra byte ends the data as text and is not counted in PlainLength.
    plain[written] = 0;
    result->PlainLength = written;
    return result;
}
