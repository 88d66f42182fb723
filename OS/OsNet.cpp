/*
 * Wraps ENet behind a single process-wide initialised flag, which NetInitialize sets and the
 * service and send calls check before touching the library. Incoming events are drained by polling
 * and passed to a handler, while outgoing data is queued and, if asked, flushed at once.
 */
#include "OS/OsNet.h"

#include <enet/enet.h>

#include <atomic>
#include <mutex>

namespace {

std::atomic<bool> g_initialized{false};

} // namespace

bool NetInitialize()
{
    static std::once_flag once;
    // Runs once even with concurrent callers, who wait for the result. A failed start is
    // remembered and not retried.
    std::call_once(once, [] { g_initialized.store(enet_initialize() == 0); });
    return g_initialized.load();
}

bool NetIsInitialized()
{
    return g_initialized.load();
}

int32_t NetServiceHost(ENetHost* host, NetEventHandler handler)
{
    if (!g_initialized.load() || !host)
        return 0;
    int32_t count = 0;
    ENetEvent event;
    // The zero timeout makes this a poll; an error (negative result) ends the loop just like an
    // empty queue.
    while (enet_host_service(host, &event, 0) > 0) {
        ++count;
        NetEventRecord record{event.peer, nullptr, 0, event.channelID, 0};
        switch (event.type) {
        case ENET_EVENT_TYPE_RECEIVE:
            record.data = event.packet->data;
            record.length = static_cast<uint32_t>(event.packet->dataLength);
            record.reliable = (event.packet->flags & ENET_PACKET_FLAG_RELIABLE) ? 1 : 0;
            if (handler)
                handler(NET_EVENT_RECEIVE, &record);
            // The record's data points into this packet, so a handler must copy whatever it wants
            // to keep.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            if (handler)
                handler(NET_EVENT_DISCONNECT, &record);
            break;
        case ENET_EVENT_TYPE_CONNECT:
            if (handler)
                handler(NET_EVENT_CONNECT, &record);
            break;
        default:
            break;
        }
    }
    return count;
}

int32_t NetSendPacket(ENetPeer* peer, const void* data, uint32_t length, uint8_t channel, bool reliable, bool flush)
{
    if (!g_initialized.load() || !peer)
        return 0;
    ENetPacket* packet =
        enet_packet_create(data, length, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (!packet)
        return 0;
    // ENet owns the packet once the send succeeds; on failure it is still ours to destroy. Success
    // means queued, not delivered.
    if (enet_peer_send(peer, channel, packet) < 0) {
        enet_packet_destroy(packet);
        return 0;
    }
    if (flush) {
        peer->host->serviceTime = enet_time_get();
        enet_host_flush(peer->host);
    }
    return 1;
}
