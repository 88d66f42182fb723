#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/ZVCallBack.h"

class Kinhall;

// INTERIM: the service's screens are plain placeholder views until they are built; screen 0 offers the offline
// choice.
class KinhallScreen : public UiView {
public:
    explicit KinhallScreen(int32_t index) : m_index(index) {}
    int32_t index() const { return m_index; }
    // Re-reads the screen's texts for the current language.
    void updateViewSettings() { ++settingsUpdates; }
    // Sign-in screen: no stored account exists yet, so it waits for the player.
    void attemptAutoSignIn() {}
    // Policies screen: whom to tell when the player agrees.
    void setCallback(std::unique_ptr<ZVCallBack> callback) { m_callback = std::move(callback); }
    ZVCallBack* callback() const { return m_callback.get(); }
    // Link-accounts screen: starts linking the account of a console platform; the callback hears 0 on success.
    void linkPlatform(const char* platform, std::function<void(int32_t)> callback, Kinhall* root);

    int32_t settingsUpdates = 0;
    std::shared_ptr<UiButton> offline;

private:
    int32_t m_index;
    std::unique_ptr<ZVCallBack> m_callback;
};
