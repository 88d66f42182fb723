#include "appsengine/AppsEngine.h"

#include "OS/AppEngineHooks.h"
#include "OS/OsLog.h"

namespace {

UiView* g_layoutView = nullptr;
bool g_introHidden = false, g_splashHidden = false;
std::string g_language = "en";
std::string g_lastSequence;
int32_t g_stopAll = 0;

} // namespace

// INTERIM: the library's accept-cancel alert box; a centred panel with the title, the message and two buttons
// that close it.
std::shared_ptr<UiView> AlertBox::createAcceptCancelAlertBox(AlertBoxDelegate* delegate, UiView* parent,
                                                             const std::string& title, const std::string& message,
                                                             int32_t)
{
    if (!parent)
        parent = g_layoutView;
    if (!parent)
        return nullptr;
    const UiRect pb = parent->bounds();
    auto box = std::make_shared<UiView>(UiRect{pb.width * 0.5f - 200.0f, pb.height * 0.5f - 90.0f, 400.0f, 180.0f});
    box->setBackgroundColor({0.15f, 0.15f, 0.15f, 0.95f});
    auto titleLabel = std::make_shared<UiLabel>(UiRect{10.0f, 10.0f, 380.0f, 30.0f});
    titleLabel->setText(title);
    titleLabel->setFontSize(20.0f);
    titleLabel->setAlignment(UiTextAlignment::Center);
    titleLabel->setTextColor(delegate && delegate->answersGetTitleColour() ? delegate->getTitleColour()
                                                                            : UiColor::Black());
    titleLabel->setBackgroundColor({0.9f, 0.9f, 0.9f, 1.0f});
    auto body = std::make_shared<UiLabel>(UiRect{10.0f, 45.0f, 380.0f, 80.0f});
    body->setText(message);
    body->setFontSize(16.0f);
    body->setNumberOfLines(0);
    body->setTextColor(UiColor::White());
    box->addSubview(titleLabel);
    box->addSubview(body);
    const char* names[2] = {"Accept", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto button = std::make_shared<UiButton>(UiRect{20.0f + float(i) * 190.0f, 135.0f, 170.0f, 36.0f}, names[i]);
        button->setTextColor(UiColor::White());
        button->setBackgroundColor({0.3f, 0.3f, 0.3f, 1.0f});
        std::weak_ptr<UiView> weak = box;
        button->setTapAction([weak] {
            if (auto b = weak.lock())
                b->removeFromSuperview();
        });
        box->addSubview(button);
    }
    parent->addSubview(box);
    return box;
}

// INTERIM: the library's alert layout reference.
void AlertBox::setLayoutDelegate(UiView* view) { g_layoutView = view; }

UiView* AlertBox::layoutDelegate() { return g_layoutView; }

// INTERIM: the library's intro and splash flags.
void appsengine::isIntroHidden(bool hidden) { g_introHidden = hidden; }
bool appsengine::introHidden() { return g_introHidden; }
void appsengine::setSplashHidden(bool hidden) { g_splashHidden = hidden; }
bool appsengine::statusBarHidden() { return g_introHidden || !g_splashHidden; }

// INTERIM: no string tables yet; every key yields itself.
std::string Localization::getStringWithKey(const std::string& key) { return key; }

// INTERIM: the language choice of the string tables; the service's screens are refreshed afterwards.
void Localization::setCurrentLanguage(const std::string& code, bool)
{
    g_language = code;
    AppUpdateServiceViews();
}

const std::string& Localization::currentLanguage() { return g_language; }

// INTERIM: the library's sound sequences; requests are logged, nothing plays.
void ZVAudio::playAudioSequence(const std::string& sequence)
{
    g_lastSequence = sequence;
    OsLogFormat("apps audio: %s", sequence.c_str());
}

void ZVAudio::stopAllAudio() { ++g_stopAll; }

void ZVAudio::stopAudioSequenceWithCategory(const std::string&) {}

const std::string& ZVAudio::lastSequence() { return g_lastSequence; }

int32_t ZVAudio::stopAllCount() { return g_stopAll; }

// INTERIM: one sound of a sequence on the library's pool; logged, nothing plays.
void ZVSoundPlayer::playSoundInSeqence(const std::string& sequence, const std::string& sound)
{
    g_lastSequence = sequence + "/" + sound;
}

AudioManager& AudioManager::instance()
{
    static AudioManager manager;
    return manager;
}
