/*
 * Divides the opening of an app between a tile, which owns its views, load flags and delay timer,
 * and a delegate, which decides what follows a tap. The delegate hears onTapped first, is asked
 * appDescWillLoad once startLoad has run its course, and then gets either load or
 * appDescWillClose.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"

class AppDescription;

// What a home-screen tile asks of the home screen (the main view controller).
class AppDescriptionDelegate {
public:
    virtual ~AppDescriptionDelegate() = default;
    virtual void onTapped(AppDescription* tile) = 0;
    // Returning false stops the load and is followed at once by appDescWillClose for the same
    // tile.
    virtual bool appDescWillLoad(AppDescription* tile) = 0;
    virtual void appDescWillClose(AppDescription* tile) = 0;
    virtual void load() = 0;
};

// A home-screen tile: a splash picture in a view that opens an app when tapped.
class AppDescription {
public:
    AppDescription(const std::string& name, const std::string& iconImage, const std::string& splashImage);
    ~AppDescription();

    void enableReflection(bool on);
    void iconPressed();
    void onTapped();
    // Pass true to load within the call, false to load half a second later unless a tap, a reset
    // or destruction cancels it.
    void startLoad(bool now);
    void appWillLoad();
    void setDefaultFrame(const UiRect& r);
    void setFrame(const UiRect& r);
    void reset();
    void cleanUp() { reset(); }
    void setParent(UiView* parent);
    void setPosition(UiPoint p) { m_position = p; }
    UiPoint getPosition() const { return m_position; }
    // Moves the tile off screen away from the tapped tile's grid position.
    void pushOffScreen(UiPoint tapped, UiSize screen, float padding);

    const std::string& name() const { return m_name; }
    const std::shared_ptr<UiView>& view() const { return m_view; }
    const std::shared_ptr<UiImageView>& splashScreen() const { return m_splash; }
    const UiRect& defaultFrame() const { return m_frame; }
    // Not owned. While it is null a tap still raises animating, and appWillLoad returns without
    // loading.
    AppDescriptionDelegate* _delegate = nullptr;
    int32_t _id = 0;
    std::shared_ptr<UiButton> icon;
    std::shared_ptr<UiLabel> label;
    std::string introAudioPath;
    bool cleanUpWhenClosing = false, showIntro = true;
    void (*callback)() = nullptr;
    bool loading() const { return m_loading; }
    bool animating() const { return m_animating; }
    bool hasReflection() const { return m_reflection != nullptr; }
    bool loadPending() const { return m_cancelTimer && m_cancelTimer->isValid(); }

private:
    void makeViews();
    void cancelLoad();

    std::string m_name, m_splashName;
    std::shared_ptr<UiImageView> m_reflection, m_splash;
    std::shared_ptr<UiView> m_view, m_activity;
    // Set by setDefaultFrame alone; reset returns the tile to it, undoing any pushOffScreen.
    UiRect m_frame;
    UiPoint m_position;
    std::shared_ptr<UiTimer> m_cancelTimer;
    bool m_loading = false, m_animating = false;
};
