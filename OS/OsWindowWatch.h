#pragma once

union SDL_Event;

// The window system under the game's window. On X11 a window destroyed by another client, or a connection to the
// X server that is lost, would otherwise reach Xlib's default handlers, which end the process from whichever thread
// made the call while the game's threads still run. Here both become "the window is lost", which the application
// loop turns into the game's own quit; other X errors are logged and the game goes on. Other video drivers need
// nothing of this.

// Starts watching the display connection of the SDL window (on the UI thread, once the window exists).
void OsWindowWatchStart(void* sdlWindow);
// The window system's own messages (SDL_SYSWMEVENT): true when the event was one.
bool OsWindowWatchEvent(const SDL_Event& event);
// The window was destroyed from outside or its display connection was lost. Any thread may ask.
bool OsWindowLost();
// The display connection itself is gone: lost before, or hung up by the server now (its socket is looked at; no
// request is made). Nothing more may be asked of it: a present would never end, the window's destruction and the
// video system's shut-down would wait for answers that never come. Any thread may ask.
bool OsWindowDisplayLost();
// Held while the connection is read or written for the game: by the UI thread while it takes events, by the thread
// that presents while it presents. A connection that dies is then found by the presenting thread's own look, never
// by the other thread between that look and the present.
class OsWindowIoScope {
public:
    OsWindowIoScope();
    ~OsWindowIoScope();
    OsWindowIoScope(const OsWindowIoScope&) = delete;
    OsWindowIoScope& operator=(const OsWindowIoScope&) = delete;
};
// Takes the errors of the requests made so far (a destroyed window's last ones), before SDL closes the display.
void OsWindowWatchFlush();
// Stops watching and restores the previous handlers: after SDL has closed the display.
void OsWindowWatchStop();
