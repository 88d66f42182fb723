/*
 * Wraps libcrypto's SHA-1 with two flags that record whether the digest is finished and whether
 * input came too late. sha1Reset must run first, since it clears the flags the other calls test.
 */
#include "online/QxSha1.h"

#include <cstring>

// The one-context SHA-1 calls of libcrypto are marked deprecated; they remain the plain form of this interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

void sha1Reset(SHA1Context* context)
{
    std::memset(context, 0, sizeof *context);
    SHA1_Init(&context->State);
}

int32_t sha1Input(SHA1Context* context, const uint8_t* bytes, uint32_t count)
{
    if (!context)
        return 0;
    if (context->Computed) {
        context->Corrupted = true;
        return 0;
    }
    if (context->Corrupted)
        return 0;
    if (count == 0)
        return 1;
    if (!bytes)
        return 0;
    SHA1_Update(&context->State, bytes, count);
    return 1;
}

int32_t sha1Result(SHA1Context* context, uint8_t* out)
{
    if (!context || !out || context->Corrupted)
        return 0;
    // SHA1_Final ends the running state, so it is called once and the stored digest serves later
    // calls.
    if (!context->Computed) {
        SHA1_Final(context->Digest, &context->State);
        context->Computed = true;
    }
    std::memcpy(out, context->Digest, 20);
    return 1;
}

#pragma GCC diagnostic pop
