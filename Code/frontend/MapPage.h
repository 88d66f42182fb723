#pragma once

// The world map the pause menu can show over its top screen; its view lives in `MenuManager`.
class MapPage {
public:
    // Called when the pause menu opens: fits the view to the screen and centres it on the player.
    static void Open();
    // Once per frame while the map is shown (dt in seconds).
    static void Update(float dt);
    // Once per frame while the map is shown.
    static void Draw();
};
