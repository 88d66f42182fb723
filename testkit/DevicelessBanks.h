#pragma once
#include <cstdint>

// A sound-bank loader without an audio device, for tests that read back the shared sound list: made while the
// device has no loader and freed with this object; banks are placed in its slots by hand.
class DevicelessBanks {
public:
    DevicelessBanks();
    ~DevicelessBanks();
    DevicelessBanks(const DevicelessBanks&) = delete;
    DevicelessBanks& operator=(const DevicelessBanks&) = delete;

    // Puts a bank with every sound in a slot of the loader in use.
    static void Place(int32_t slot, int16_t bank);
    // Ends every active entry of the shared sound list at once (no device plays them).
    static void EndAllSounds();

private:
    bool m_own = false;
};
