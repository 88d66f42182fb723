#pragma once

class CWorldEntity;
struct CDrawnEntityLink;

// INTERIM: CResourceStreamer::RegisterDrawnEntity, the streamer's list of entities holding drawables; nothing is
// tracked or evicted yet.
inline CDrawnEntityLink* StreamerRegisterDrawnEntityInterim(CWorldEntity*) { return nullptr; }
// INTERIM: CResourceStreamer::TouchDrawnEntity, the move to the most recently drawn end.
inline void StreamerTouchDrawnEntityInterim(CDrawnEntityLink*) {}
// INTERIM: CResourceStreamer::ReleaseDrawnEntity.
inline void StreamerReleaseDrawnEntityInterim(CDrawnEntityLink*) {}
