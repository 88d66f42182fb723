#pragma once
#include <cstdint>

#include "Code/frontend/SelectScreen.h"

// The message boxes and the slot pages of the menu. A box or page opens as the pending screen after taking over
// from the top; going back is the menu's step back.

// A notice with one "OK" row; OK goes back, then calls func(funcData).
class OkScreen : public CharArtSelectScreen {
public:
    using Func = void (*)(void*);
    OkScreen(const char* titleKey, bool hasBack, const char* messageKey, Func func, void* funcData);
    void Draw(int32_t stackIndex) override;
    float GetListTop() const override { return 140.0f; }
    static void OkFunc(SelectScreen* screen, int32_t arg);

    const char* message;
    Func func;
    void* funcData;
};

// A question with "no" (selected first) and "yes"; each goes back, then calls its function.
class YesNoScreen : public CharArtSelectScreen {
public:
    using Func = void (*)(void*);
    YesNoScreen(const char* titleKey, const char* messageKey, Func yesFunc, void* yesData, Func noFunc, bool hasBack);
    void Draw(int32_t stackIndex) override;
    float GetListTop() const override { return 140.0f; }
    static void YesFunc(SelectScreen* screen, int32_t arg);
    static void NoFunc(SelectScreen* screen, int32_t arg);

    const char* message;
    Func yesFunc;
    void* yesData;
    Func noFunc;
};

// Opens a screen the way the game screens do: it takes over from the top and becomes the pending screen.
void OpenGameScreen(MenuScreen* screen);
// Closes the menu at once from a handler (every screen deleted) and hands play back; a running game skips
// presenting two frames.
void CloseMenuAtOnce();

// Waits for the cloud upload's answer (at most 20 s), then shows the result.
class CloudWaitScreen : public CharArtSelectScreen {
public:
    CloudWaitScreen(const char* titleKey, const char* messageKey);
    void Draw(int32_t stackIndex) override;
    float GetListTop() const override { return 140.0f; }
    static void SaveDone(void*);

    const char* message;
    double startTime;
};

// The download page of the data packages; back quits the game.
class DownloadScreen : public CharArtSelectScreen {
public:
    DownloadScreen();
    void Draw(int32_t stackIndex) override;
    void Back() override;
    static void RetryDownload(void* screen);
    static void CancelDownload(void*);

    int32_t progress = 0;
    uint8_t errorShown = 0;
};

// The common base of the slot pages: fresh slot titles on construction.
class SaveSelectScreen : public CharArtSelectScreen {
public:
    explicit SaveSelectScreen(const char* titleKey);
    bool IsSaveSelect() const override { return true; }

    class SaveSelection : public Selection {
    public:
        SaveSelection(int32_t slot, bool isAutosave, bool inGame);
        float GetTitleWidth() const override { return 0.6f; }
        CColourRgba GetColour() const override;
        const uint16_t* GetTitle() override;

        int32_t slot;
        uint8_t isAutosave;
        uint8_t inGame;
    };
};

// The automatic save (slot 8), then slots 0 to 7; in game a load asks first.
class LoadScreen : public SaveSelectScreen {
public:
    explicit LoadScreen(bool inGame);
    class LoadScreenSelection : public SaveSelection {
    public:
        using SaveSelection::SaveSelection;
        void HandleInput(SelectScreen* screen, float dt) override;
        static void ConfirmLoad(void* row);
        static void LoadFailed(void*);
    };
};

// Slots 0 to 5 (never the cloud slots).
class DeleteScreen : public SaveSelectScreen {
public:
    DeleteScreen();
    class DeleteScreenSelection : public SaveSelection {
    public:
        using SaveSelection::SaveSelection;
        void HandleInput(SelectScreen* screen, float dt) override;
        static void ConfirmDelete(void* row);
    };
};

// Slots 0 to 7.
class SaveScreen : public SaveSelectScreen {
public:
    SaveScreen();
    class SaveScreenSelection : public SaveSelection {
    public:
        SaveScreenSelection(SaveScreen* screen, int32_t slot);
        void HandleInput(SelectScreen* screen, float dt) override;
        static void ConfirmSave(void* row);
        static void SaveDone(void*);
        static void SaveFailed(void*);

        SaveScreen* screen;
    };
};
