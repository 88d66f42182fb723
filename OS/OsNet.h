#pragma once
#include <cstdint>

// Thin layer over the reliable-UDP library (ENet) for the development file-server client.

struct _ENetHost;
struct _ENetPeer;

enum NetEventKind : int32_t {
    NET_EVENT_CONNECT = 0,
    NET_EVENT_DISCONNECT = 1,
    NET_EVENT_RECEIVE = 2,
};

struct NetEventRecord {
    _ENetPeer* peer;
    const uint8_t* data;   // received packets only
    uint32_t length;
    uint8_t channel;
    uint8_t reliable;
};

using NetEventHandler = void (*)(int32_t kind, const NetEventRecord* record);

// Initialises the library once for the process; true when it is ready.
bool NetInitialize();
bool NetIsInitialized();

// Takes every pending event of the host without waiting; returns how many there were. Received packets are
// handed to the handler (when given) and then destroyed. 0 when the library is not initialised.
int32_t NetServiceHost(_ENetHost* host, NetEventHandler handler);

// Queues a copy of the data to the peer on the channel (reliable, else unsequenced); with `flush` the host's
// service time is brought up to date and the host flushed. 1 on success, 0 on failure.
int32_t NetSendPacket(_ENetPeer* peer, const void* data, uint32_t length, uint8_t channel, bool reliable, bool flush);
