#pragma once

namespace testkit {

// A headless window with an OpenGL ES 2.0 context (SDL offscreen driver, Mesa EGL), registered with the platform
// layer as the game's context. Current on the creating thread until released; destroyed with the object.
class HeadlessGL {
public:
    HeadlessGL(int width = 64, int height = 64);
    ~HeadlessGL();
    HeadlessGL(const HeadlessGL&) = delete;
    HeadlessGL& operator=(const HeadlessGL&) = delete;

    bool Ok() const { return m_context != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void* m_window = nullptr;
    void* m_context = nullptr;
    int m_width, m_height;
};

} // namespace testkit
