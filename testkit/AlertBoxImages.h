#pragma once
#include <cstdint>
#include <string>

#include "appsengine/appsengine/ui/AlertBox.h"

namespace testkit {

// Small alert-box images written into a data folder, and a layout delegate naming them. The corner image is
// 12 x 10 and the edge 6 x 10 (top-left pixel red, top-right green, bottom-left blue, the rest grey) so that each
// turn and mirror can be told; fill 4 x 4 white, button 100 x 30, close 16 x 16.
struct AlertBoxImages {
    static constexpr int32_t kCornerW = 12, kCornerH = 10, kEdgeW = 6, kEdgeH = 10, kButtonW = 100, kButtonH = 30,
                             kExitSize = 16;
    static constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u, kGrey = 0xFF808080u;
    // Writes "AlertFill", "AlertCorner", "AlertEdge", "AlertButton" and "AlertExit" (.png) into the folder.
    static bool Write(const std::string& dataFolder);
    // The service root view's alert images ("PopUp_BG_Fill", "PopUp_BG_Corners_TL", "PopUp_BG_Edges_T",
    // "QX_Purple_Button", "Settings_Exit" and the tablet "@2x" ones): a dark panel with a light rim.
    static bool WriteRootViewImages(const std::string& dataFolder);
};

class TestAlertLayout : public AlertBoxLayoutDelegate {
public:
    std::string getCenterPath() override { return fill; }
    std::string getTopLeftPath() override { return corner; }
    std::string getTopPath() override { return edge; }
    std::string getButtonPath() override { return "AlertButton"; }
    std::string getExitPath() override { return "AlertExit"; }
    UiColor getOverlayColour() override { return {0.0f, 0.0f, 0.0f, 0.9f}; }
    std::string fill = "AlertFill", corner = "AlertCorner", edge = "AlertEdge";
};

} // namespace testkit
