#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OS/ui/UiView.h"

class AlertBox;

// An alert box's delegate. The box asks answers...() before each call; a delegate may answer none.
class AlertBoxDelegate {
public:
    virtual ~AlertBoxDelegate() = default;
    virtual bool answersAlertAccepted() const { return true; }
    virtual bool answersAlertCancelled() const { return true; }
    virtual bool answersAlertMulti() const { return true; }
    virtual bool answersGetTitleColour() const { return false; }
    virtual bool answersAlertPlayAudio() const { return false; }
    virtual void alertAccepted(AlertBox*) {}
    virtual void alertCancelled(AlertBox*) {}
    virtual void alertMulti(AlertBox*, int64_t) {}
    virtual UiColor getTitleColour() { return UiColor::Black(); }
    virtual void alertPlayAudio(AlertBox*) {}
};

// Names of the frame, button and close images and the colour of the full-screen veil.
class AlertBoxLayoutDelegate {
public:
    virtual ~AlertBoxLayoutDelegate() = default;
    virtual std::string getCenterPath() = 0;
    virtual std::string getTopLeftPath() = 0;
    virtual std::string getTopPath() = 0;
    virtual std::string getButtonPath() = 0;
    virtual std::string getExitPath() = 0;
    virtual UiColor getOverlayColour() = 0;
};

// A modal message box: a full-screen view holding a framed panel with a title, a message and a row of buttons
// (or a spinner). One box is on screen at a time; later ones wait in order and duplicates are dropped.
class AlertBox : public UiView {
public:
    // Message types.
    static constexpr int32_t kAcceptCancel = 0, kSingleButton = 1, kTapToDismiss = 2, kMultipleChoice = 3,
                             kProgress = 8;

    explicit AlertBox(const UiRect& frame = {});
    ~AlertBox() override;

    // Class state.
    static void setLayoutDelegate(AlertBoxLayoutDelegate* delegate);
    static AlertBoxLayoutDelegate* layoutDelegate();
    static void pushAlert(const std::shared_ptr<AlertBox>& box);
    static void popAlert();
    static void popAllAlerts();
    static void cleanUp();
    static void recentreCurrentAlertBox();
    static AlertBox* currentAlertBox();
    static std::vector<AlertBox*> pendingAlertBoxes();

    // Builders; each returns the box, also when it was dropped as a duplicate; null when a precondition fails.
    static std::shared_ptr<AlertBox> createAcceptCancelAlertBox(AlertBoxDelegate* delegate, UiView* parent,
                                                                const std::string& title, const std::string& message,
                                                                int32_t messageType);
    static std::shared_ptr<AlertBox> createAcceptCancelAlertBox(AlertBoxDelegate* delegate, UiView* parent,
                                                                const std::string& title, const std::string& message,
                                                                int32_t messageType, const UiColor& titleColour,
                                                                const UiColor& textColour);
    static std::shared_ptr<AlertBox> createAlertWithParts(std::shared_ptr<AlertBox> box, const UiRect& frame,
                                                          const std::string& title, const std::string& message,
                                                          const std::vector<std::string>* options,
                                                          AlertBoxDelegate* delegate, UiView* parent,
                                                          bool fullScreenOverlay, const UiColor& overlayColour,
                                                          const UiColor& titleColour, const UiColor& messageColour,
                                                          UiTextAlignment alignment, int32_t messageType);
    // Two-button box from the bundle's layout file: its last box, filled in and added straight to the parent (not
    // queued); type 1 keeps one button, at the cancel button's place. The box found (or null) without a parent.
    static std::shared_ptr<AlertBox> createAlert(const std::string& title, const std::string& message, UiView* parent,
                                                 AlertBoxDelegate* delegate, int32_t type, const std::string& nibName,
                                                 int32_t alertId);
    // Three-choice box from the layout file; the options are not used (the file's captions stay).
    static std::shared_ptr<AlertBox> createMultiAlert(const std::string& title, const std::string& message,
                                                      const std::vector<std::string>* options, UiView* parent,
                                                      AlertBoxDelegate* notifier, const std::string& nibName,
                                                      int32_t alertId);
    // A picture beside the message with Yes and No buttons (or, type 2, dismissed by a tap after half a second);
    // queued, not re-centred.
    static std::shared_ptr<AlertBox> createAcceptCancelAlertBoxWithImage(std::shared_ptr<UiImage> image,
                                                                         AlertBoxDelegate* delegate, UiView* parent,
                                                                         const std::string& title,
                                                                         const std::string& message,
                                                                         int32_t messageType);
    // The top-level views of the bundle's layout file "<name>.layout", boxes with their outlets and their buttons'
    // actions; empty when the file is missing or malformed.
    static std::vector<std::shared_ptr<UiView>> loadLayout(const std::string& name);

    // The nine frame pieces (fill, corners and edges) behind the panel's contents, for a content size (w, h).
    static void createbackground(AlertBox* box, UiSize size, const std::vector<std::shared_ptr<UiImage>>& images);

    bool isDuplicateOf(const AlertBox& other) const;
    // Takes the box off the screen; the current box advances the queue, a pending one leaves the list.
    void removeFromSuperview() override;

    void acceptHandler();
    void cancelHandler();
    void multiHandlerA();
    void multiHandlerB();
    void multiHandlerC();
    void alertMulti(int32_t senderTag);
    void delayTouchInput();

    UiLabel* mHeaderLabel() const { return m_headerLabel.get(); }
    UiLabel* mMessageTextView() const { return m_messageTextView.get(); }
    UiView* mMainView() const { return m_mainView.get(); }
    UiImageView* mBackground() const { return m_background.get(); }
    UiButton* mAcceptBtn() const { return m_acceptBtn.get(); }
    UiButton* mCancelBtn() const { return m_cancelBtn.get(); }
    UiButton* mMultiBtnA() const { return m_multiBtnA.get(); }
    UiButton* mMultiBtnB() const { return m_multiBtnB.get(); }
    UiButton* mMultiBtnC() const { return m_multiBtnC.get(); }
    UiView* overlay() const { return m_overlay.get(); }
    UiButton* closebutton() const { return m_closeButton.get(); }
    UiActivityIndicator* spinner() const { return m_spinner.get(); }
    AlertBoxDelegate* mDelegate() const { return m_delegate; }
    void setMDelegate(AlertBoxDelegate* d) { m_delegate = d; }
    int32_t mAlertId() const { return m_alertId; }
    void setMAlertId(int32_t id) { m_alertId = id; }
    // The caller's payload; the box only keeps it.
    const std::shared_ptr<void>& mObj() const { return m_obj; }
    void setMObj(std::shared_ptr<void> obj) { m_obj = std::move(obj); }
    UiView* mParent() const { return m_parent; }
    void setMParent(UiView* parent) { m_parent = parent; }
    const std::map<std::string, std::shared_ptr<UiButton>>& buttons() const { return m_buttons; }

private:
    void playClick(bool askDelegate);
    void show();

    std::shared_ptr<UiLabel> m_headerLabel;
    std::shared_ptr<UiLabel> m_messageTextView;
    std::shared_ptr<UiView> m_mainView;
    std::shared_ptr<UiImageView> m_background;
    std::shared_ptr<UiButton> m_acceptBtn, m_cancelBtn, m_multiBtnA, m_multiBtnB, m_multiBtnC;
    std::shared_ptr<UiView> m_overlay;
    std::shared_ptr<UiButton> m_closeButton;
    std::shared_ptr<UiActivityIndicator> m_spinner;
    AlertBoxDelegate* m_delegate = nullptr;
    int32_t m_alertId = 0;
    std::shared_ptr<void> m_obj;
    UiView* m_parent = nullptr;
    std::map<std::string, std::shared_ptr<UiButton>> m_buttons;
};
