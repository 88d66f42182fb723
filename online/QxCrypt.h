#pragma once
#include <cstdint>

#include "online/QxTitleSecret.h"

// The masked user-agent of the service's requests and the cipher of encrypted bodies: an RC4 stream keyed per message
// from a nonce and the title's body key, with SHA-1 digests keyed by the title's digest key. Both keys are built
// from the title key salt each time they are needed and wiped after use.

struct QxRc4 {
    uint8_t i;
    uint8_t j;
    uint8_t S[256];
};

// The key schedule for a key of any length (used cyclically); i and j start at 0.
void cryptRc4Init(QxRc4* state, const uint8_t* key, int32_t keyLength);
// Exclusive-ors `count` bytes with the continuing key stream (in and out may be the same).
void cryptRc4Apply(QxRc4* state, const uint8_t* in, uint8_t* out, int32_t count);

// The result of a cipher operation: encryption fills the cipher pair, decryption the plain pair.
struct CryptResult {
    uint8_t* PlainData;
    int32_t PlainLength;
    uint8_t* CipherData;
    int32_t CipherLength;
};
void cryptFreeResult(CryptResult* result);
const uint8_t* cryptGetPlainData(const CryptResult* result);
int32_t cryptGetPlainLength(const CryptResult* result);
const uint8_t* cryptGetCipherData(const CryptResult* result);
int32_t cryptGetCipherLength(const CryptResult* result);

const char* cryptGetContentType();
// Writes "vos " and the masked, base64-encoded "e=1,t=...,p=...,v=..." when it fits the capacity.
void cryptBuildUserAgent(char* out, int32_t capacity, const char* title, const char* platformName,
                         const char* version);
// The message to send (nonce, encrypted body, digest: length + 36 bytes); null for a null body.
CryptResult* cryptEncryptBody(const QxKeySaltRecord* salt, const uint8_t* body, int32_t length);
// The decrypted reply; null when it is too short or fails a check.
CryptResult* cryptDecryptBody(const QxKeySaltRecord* salt, const uint8_t* reply, int32_t length);
// The two title keys (16 bytes each); 0 when the salt does not decode to 65 bytes.
int32_t cryptGetBodyKey(const QxKeySaltRecord* salt, uint8_t* out);
int32_t cryptGetDigestKey(const QxKeySaltRecord* salt, uint8_t* out);
