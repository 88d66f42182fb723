#include "online/Kinhall.h"

#include <cstring>
#include <chrono>

#include "OS/AppEngineHooks.h"
#include "OS/OsDevice.h"
#include "appsengine/AppsEngine.h"
#include "online/QxAccountLink.h"
#include "online/QxCore.h"
#include "online/QxProfileStats.h"
#include "online/QxTelemetry.h"

namespace {

QxTitleSecretProvider* g_secretProvider = nullptr;
// Hands the link's status to the link-accounts screen's callback.
class ScreenLinkDelegate : public QxLinkAccountDelegate {
public:
    void linkAccountSucceededWithStatus(int32_t status) override
    {
        auto done = std::move(callback);
        callback = nullptr;
        if (done)
            done(status);
    }
    std::function<void(int32_t)> callback;
};

ScreenLinkDelegate g_linkDelegate;

} // namespace

void KinhallServices::SetTitleSecretProvider(QxTitleSecretProvider* provider) { g_secretProvider = provider; }

QxTitleSecretProvider* KinhallServices::GetTitleSecretProvider() { return g_secretProvider; }

// INTERIM: the link-accounts screen links through the facade; its callback hears the link's status.
void KinhallScreen::linkPlatform(const char* platform, std::function<void(int32_t)> callback, Kinhall* root)
{
    // Screens are direct subviews of the root view.
    if (!root)
        root = static_cast<Kinhall*>(superview());
    if (!platform || !root)
        return;
    const int32_t type = std::strcmp(platform, "np") == 0 ? 1 : std::strcmp(platform, "xbl") == 0 ? 2 : 0;
    if (!type)
        return;
    g_linkDelegate.callback = std::move(callback);
    root->mServices()->qxLinkAccount(type, nullptr, nullptr, &g_linkDelegate);
}

std::string Kinhall::getButtonPath() { return OsDeviceIsPhone() ? "QX_Purple_Button" : "QX_Purple_Button@2x"; }

std::string Kinhall::getExitPath() { return OsDeviceIsPhone() ? "Settings_Exit" : "Settings_Exit@2x"; }

// INTERIM: the root view's tick steps the facade.
void Kinhall::serviceTick() { m_services.MainUpdate(); }

// INTERIM: the service's root view with its eleven screens; the sign-in screen offers only the offline choice.
Kinhall::Kinhall()
{
    const UiRect b = UiKeyWindowBounds();
    setFrame(b);
    setBackgroundColor({0.08f, 0.1f, 0.16f, 1.0f});
    for (int32_t i = 0; i < 11; ++i) {
        m_screens[i] = std::make_shared<KinhallScreen>(i);
        m_screens[i]->setFrame(bounds());
        m_screens[i]->setHidden(i != 0);
        addSubview(m_screens[i]);
    }
    auto title = std::make_shared<UiLabel>(UiRect{0.0f, b.height * 0.25f, b.width, 40.0f});
    title->setText("Sign in");
    title->setFontSize(28.0f);
    title->setTextColor(UiColor::White());
    title->setAlignment(UiTextAlignment::Center);
    m_screens[0]->addSubview(title);
    m_offline = std::make_shared<UiButton>(UiRect{b.width * 0.5f - 120.0f, b.height * 0.55f, 240.0f, 48.0f},
                                           "Play offline");
    m_offline->setFontSize(20.0f);
    m_offline->setTextColor(UiColor::White());
    m_offline->setBackgroundColor({0.2f, 0.4f, 0.8f, 1.0f});
    m_offline->setTapAction([this] { playOffline(); });
    m_screens[0]->addSubview(m_offline);
}

void Kinhall::hideSplashScreen()
{
    m_splashHidden = true;
    appsengine::isSplashScreenHidden(true);
}

void Kinhall::updateBackground()
{
    if (m_background)
        m_services.BackgroundUpdate();
}

int64_t Kinhall::getServerTime()
{
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since1970).count() +
           m_services.getServerTimeSecondsAhead();
}

KinhallScreen* Kinhall::getView(int32_t index) { return index < 0 || index > 10 ? nullptr : m_screens[index].get(); }

// INTERIM: no stored account exists without the service, so the sign-in screen stays.
void Kinhall::attemptAutoSignIn() {}

void Kinhall::lightSignOut() { AppGetAccountId()[0] = '\0'; }

// INTERIM: the full sign-out forgets the account and collapses to the first screen.
void Kinhall::signOut()
{
    AppGetAccountId()[0] = '\0';
    for (int32_t i = 0; i < 11; ++i)
        m_screens[i]->setHidden(i != 0);
}

void Kinhall::playOffline()
{
    if (m_delegate)
        m_delegate->offlineMode(this);
}

// INTERIM: the service view controller's loading starts the service with the default app name and title (no
// information list is read) and makes the root view.
void KinhallViewController::loadView()
{
    qxInit("vrxqz", "vrxqz", "ios", "prod");
    setView(std::make_shared<Kinhall>());
}

Kinhall* KinhallViewController::getView() { return static_cast<Kinhall*>(view().get()); }

void KinhallViewController::autoSignIn()
{
    ++autoSignIns;
    getView()->attemptAutoSignIn();
}

// INTERIM: the service's sign-out from its view controller.
void KinhallViewController::signOut(bool light)
{
    ++signOuts;
    Kinhall* root = getView();
    if (light)
        root->lightSignOut();
    else
        root->signOut();
    qxSignOut();
    cfgSetPlatform("");
}
