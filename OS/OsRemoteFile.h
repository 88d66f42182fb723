#pragma once
#include <cstdint>

#include "OS/OsNet.h"

// Development file-server client: while connected to a file server, data files opened for reading are first
// fetched into cache files "fs_<path>" in the user folder. Nothing in a normal start enables it: a developer tool
// starts it with the server's address, and only that address is ever contacted.

constexpr int32_t kRemoteFilePathField = 128;
constexpr int32_t kRemoteFileRequestSize = 132;
constexpr int32_t kRemoteFileNameSize = 516;             // "fs_" + 511 characters + NUL
constexpr int32_t kRemoteFileListingNameSize = 128;
constexpr int32_t kRemoteFileMaxListing = 65536;
constexpr int32_t kRemoteFileMaxLength = 256 * 1024 * 1024;
constexpr uint32_t kRemoteFileDefaultReplyTimeoutMs = 10000;

// 1 when a local copy is to be used (its name, in the user folder, copied to `outName` when given; the buffer must
// hold kRemoteFileNameSize bytes), else 0.
int32_t OsRemoteFileFetch(char* outName, const char* path, uint32_t expectedHash);

// The reply to a request, without a connection: readies the client for the reply to a request for `path` (what a
// fetch does before it sends one); the reply's packets then go to OsRemoteFileOnEvent. The end takes the answer as
// the fetch gives it, dropping a reply still incomplete as a fetch that timed out does. For tests and fuzzing.
void OsRemoteFileExpectReply(const char* path);
int32_t OsRemoteFileEndReply(char* outName);

// Services the connection between fetches; received packets are discarded. The UI thread's refresh calls it.
void OsRemoteFileService();

// The handler the fetch passes to NetServiceHost.
void OsRemoteFileOnEvent(int32_t kind, const NetEventRecord* record);

// Enables the client and connects to the server at the numeric IPv4 address and port, waiting at most
// `connectTimeoutMs`. Returns 1 when connected; 0 leaves the client enabled but disconnected (cached copies
// serve), or disabled when the address is not usable.
int32_t OsRemoteFileStart(const char* serverAddress, uint16_t port, uint32_t connectTimeoutMs);
// Disconnects, disables the client and frees the listing.
void OsRemoteFileStop();
// How long a fetch waits for its reply before it gives up and drops the connection.
void OsRemoteFileSetReplyTimeout(uint32_t milliseconds);
int32_t OsRemoteFileIsConnected();

// Cache hash: h = h * 17 + byte over the file, from 0, modulo 2^32.
uint32_t OsRemoteFileHash(const uint8_t* bytes, uint32_t length, uint32_t start = 0);
// The cache name of an engine path ("fs_" + path, at most 511 characters of it, separators made "_").
void OsRemoteFileCacheName(char* out, int32_t outSize, const char* path);

// The last listing the server sent.
uint32_t OsRemoteFileListingCount();
const char* OsRemoteFileListingName(uint32_t index, int32_t* outValue);
