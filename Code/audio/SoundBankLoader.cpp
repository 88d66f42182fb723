#include "Code/audio/SoundBankLoader.h"

#include "Code/audio/AlSource.h"

CSoundBankLoader::~CSoundBankLoader()
{
    if (m_buffer)
        m_buffer->Release();
}

CAlBuffer* CSoundBankLoader::GetSound(int32_t sound, int32_t slot, uint32_t* rate) const
{
    if (!m_buffer || sound != m_sound || slot != m_slot)
        return nullptr;
    *rate = m_rate;
    return m_buffer;
}

int32_t CSoundBankLoader::GetLoopStart(int32_t sound, int32_t slot) const
{
    return m_buffer && sound == m_sound && slot == m_slot ? m_loopStart : -1;
}

void CSoundBankLoader::ComputeEntryTimes(const int16_t*, const int16_t*, int16_t* lengths, int16_t* loopPoints) const
{
    for (int i = 0; i < 300; ++i)
        lengths[i] = loopPoints[i] = -1;
}

void CSoundBankLoader::PlaceSound(int32_t slot, int32_t sound, CAlBuffer* buffer, uint32_t rate, int32_t loopStart)
{
    if (m_buffer)
        m_buffer->Release();
    m_slot = slot;
    m_sound = sound;
    m_buffer = buffer;
    m_rate = rate;
    m_loopStart = loopStart;
}
