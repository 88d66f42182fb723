#pragma once
#include <cstdint>

union SDL_Event;

// The GL view: one SDL window with its GL ES context. The window's framebuffer (name 0) is the view's default
// framebuffer. Touches (fingers, and the left mouse button as a finger) go to the input layer in pixels.
class EAGLView {
public:
    int32_t framebufferWidth = 0, framebufferHeight = 0;   // pixels, width >= height
    int32_t physicalWidth = 0, physicalHeight = 0;         // points
    uint32_t defaultFramebuffer = 0;
    float contentScale = 1.0f;

    EAGLView() = default;
    ~EAGLView();
    EAGLView(const EAGLView&) = delete;
    EAGLView& operator=(const EAGLView&) = delete;

    // Opens the window. False when the host has no video.
    bool initWithSize(int32_t width, int32_t height);
    // Creates the context: ES 3 when asked, else or on failure ES 2, then ES 1. Null when none can be made.
    void* createContext(bool wantES3);
    void setContext(void* context);
    void* context() const { return m_context; }
    void* window() const { return m_window; }

    void createFramebuffer();
    void deleteFramebuffer();
    void setFramebuffer();
    bool presentFramebuffer();
    void layoutSubviews();

    // Touches and the mouse; true when the event was one of them.
    bool handleTouchEvent(const SDL_Event& event);

private:
    void* m_window = nullptr;
    void* m_context = nullptr;
    bool m_haveFramebuffer = false;
    bool m_firstClearPresented = false;
    bool m_mouseDown = false;
};
