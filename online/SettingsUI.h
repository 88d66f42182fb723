#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/ui/UICustomSwitch.h"
#include "online/SettingsRows.h"

// A group of the settings panel: element 0 is the header (a caption, or the header image carrying it), the others
// are the backgrounds of the rows in order, each holding its row's controls.
using SettingsGroup = std::vector<std::shared_ptr<UiView>>;

// Builds a scrolling settings panel out of groups of rows drawn on decorative images, laid out one under the other
// and centred in the scroll view. One shared state, made by SetScrollView, serves every operation.
class Settings_UI {
public:
    // Stores the view (not owned) and makes the samples, the group images and the left margin. Must come first.
    static void SetScrollView(UiView* view);
    static void SetSamples();
    static void SetGroups();
    static void CalculateLeftMargin();

    // A tablet loads "<name>@2x" through the image cache, a phone the bundle image.
    static std::shared_ptr<UiImage> GetImage(const std::string& name);
    // "<name>_<platform>" (or "<name>") plus "@2x" on a tablet, through the image cache.
    static std::shared_ptr<UiImage> GetImageForPlatform(const std::string& name, const std::string* platform);
    // The panel font's point size: the size on a tablet, 0.6 of it on a phone.
    static float GetFontForSize(float size);

    // Appends the header; the header button when a title, an action and the button image are all there.
    static std::shared_ptr<UiButton> AddHeaderRow(SettingsGroup& group, const std::string& nameKey,
                                                  const std::string* iconName, const std::string& buttonImageName,
                                                  const std::string* titleKey, SettingsAction action);
    // Appends a row background (the top image for a group's first row, else the middle one); null, after a failed
    // assertion, without a middle image.
    static std::shared_ptr<UiImageView> MakeAndAddBackground(SettingsGroup& group);
    static void AddRow(SettingsGroup& group, UiView* bg, const std::shared_ptr<UiView>& left,
                       const std::shared_ptr<UiView>& right, float nudgeLeft, float nudgeRight);

    static std::shared_ptr<UICustomSwitch> AddSwitchRow(SettingsGroup& group, const std::string& nameKey,
                                                        const std::string* platform,
                                                        std::shared_ptr<ZVSwitchDelegate> delegate);
    static std::shared_ptr<UICustomSwitch> AddSwitchRow(SettingsGroup& group, const std::string& nameKey,
                                                        std::shared_ptr<ZVSwitchDelegate> delegate);
    static std::shared_ptr<UiButton> AddButtonRow(SettingsGroup& group, const std::string& nameKey,
                                                  const std::string& buttonLabelKey, SettingsAction action,
                                                  std::shared_ptr<UiLabel>* outLabel = nullptr);
    static std::shared_ptr<UiLabel> AddLabelRow(SettingsGroup& group, const std::string& nameKey,
                                                const std::string& value);
    static std::shared_ptr<CheckBoxRow> AddCheckBoxRow(SettingsGroup& group, const std::string& title,
                                                       const std::string& uncheckedImage,
                                                       const std::string& checkedImage,
                                                       std::shared_ptr<ZVCallBack> callBack);
    static std::shared_ptr<SettingsValueChanger> AddChangerRow(SettingsGroup& group, const std::string& name,
                                                               double startingValue,
                                                               SettingsValueChangeDelegate* delegate);
    // The emblem and the tag are not used here (PlayerCard::setEmblem sets them).
    static std::shared_ptr<PlayerCard> AddPlayerCardRow(SettingsGroup& group, const std::string& playerName,
                                                        const std::shared_ptr<UiImage>& avatar,
                                                        const std::shared_ptr<UiImage>& crewEmblem,
                                                        const std::string* crewTag);
    // One row for Xbox Live and one for the PlayStation Network, each when an account is linked or while editing;
    // the rows are also appended to the list. True only when both were added.
    static bool AddAllPlaformRows(SettingsGroup& group, std::vector<std::shared_ptr<PlatformRow>>& platformArray,
                                  bool editing, SettingsAction linkedAction, SettingsAction unlinkedAction);
    static std::shared_ptr<PlatformRow> AddPlatformRow(SettingsGroup& group, const std::string& title,
                                                       const std::string& platformIcon, const std::string& name,
                                                       const UiColor& nameColour, const std::string* uncheckedImage,
                                                       const std::string* checkedImage, SettingsAction tap,
                                                       int32_t tapId);
    static std::shared_ptr<SocialNetworkRow> AddSocialNetworkRow(SettingsGroup& group, const std::string& platformIcon,
                                                                 const std::string& accountNameKey,
                                                                 const std::string& buttonImage,
                                                                 SettingsAction action);

    // The bottom (or single-row) image on the last row; with rows, their controls nudged into the frame.
    static void FinalizeGroup(SettingsGroup& group);
    static float CalculateGroupHeight(const SettingsGroup& group);
    static float CalculateAllGroupsHeight(const std::vector<SettingsGroup>& groups, float spacing);
    // Replaces the view's subviews with the groups one under the other; the total height.
    static float AddAllGroupsToView(UiView* view, const std::vector<SettingsGroup>& groups, float spacing);

    // The shared state as the row widgets and callers read it.
    static UiLabel* SampleLabel();
    static UiButton* SampleButton();
    static float Scale();
    static float LeftMargin();
    static float ContentWidth();
    static float RowInsetLeft();
    static float RowInsetRight();
    static bool IsTablet();
};
