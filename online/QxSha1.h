#pragma once
#include <cstdint>

#include <openssl/sha.h>

// SHA-1 with a reset / input / result interface. Input after a result corrupts the context; a corrupted context
// takes no input and gives no digest.
struct SHA1Context {
    SHA_CTX State;
    uint8_t Digest[20];
    bool Computed;
    bool Corrupted;
};

void sha1Reset(SHA1Context* context);
// 1, or 0 for null bytes with a non-zero count or a computed or corrupted context.
int32_t sha1Input(SHA1Context* context, const uint8_t* bytes, uint32_t count);
// Finishes once and gives the same digest on every call; 0 for a null out or a corrupted context.
int32_t sha1Result(SHA1Context* context, uint8_t* out);
