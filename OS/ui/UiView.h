#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiTypes.h"

class UiCanvas;
class UiFont;

// Every change to what the view tree would paint bumps this counter; the overlay repaints when it moves.
uint32_t UiPaintGeneration();
void UiMarkDirty();

// An RGBA image, straight alpha, rows top to bottom.
struct UiImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // A PNG file of the data folder: "<data>/<name>" (".png" added when the name has no extension). Null when
    // the file is missing or not a readable PNG.
    static std::shared_ptr<UiImage> Named(const std::string& name);
    static std::shared_ptr<UiImage> FromFile(const std::string& path);
    // The image upside down (a vertical mirror).
    std::shared_ptr<UiImage> flippedVertically() const;
};

// A rectangle in a tree of views. A view owns its subviews; the superview pointer is a back link.
class UiView : public std::enable_shared_from_this<UiView> {
public:
    UiView() = default;
    explicit UiView(const UiRect& frame) : m_frame(frame) {}
    virtual ~UiView();
    UiView(const UiView&) = delete;
    UiView& operator=(const UiView&) = delete;

    const UiRect& frame() const { return m_frame; }
    void setFrame(const UiRect& frame);
    UiRect bounds() const { return {0.0f, 0.0f, m_frame.width, m_frame.height}; }
    // The own point shown at the view's top-left corner (a scrolled view's content offset); subviews move by minus it.
    UiPoint boundsOrigin() const { return m_boundsOrigin; }
    void setBoundsOrigin(UiPoint origin);
    UiPoint center() const { return {m_frame.x + m_frame.width * 0.5f, m_frame.y + m_frame.height * 0.5f}; }
    void setCenter(UiPoint c);

    const UiColor& backgroundColor() const { return m_background; }
    void setBackgroundColor(const UiColor& c);
    float alpha() const { return m_alpha; }
    void setAlpha(float a);
    bool hidden() const { return m_hidden; }
    void setHidden(bool h);
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool c);
    bool userInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool e) { m_interaction = e; }
    int32_t tag() const { return m_tag; }
    void setTag(int32_t t) { m_tag = t; }
    // Applied about the view's centre.
    const UiTransform& transform() const { return m_transform; }
    void setTransform(const UiTransform& t);
    // A mask: only this rectangle (own coordinates) of the view is painted; none when the size is zero.
    void setMaskRect(const UiRect& r);
    const UiRect& maskRect() const { return m_mask; }

    // A tap (touch down and up inside the view) calls this; null for none.
    void setTapAction(std::function<void()> action) { m_tap = std::move(action); }
    bool hasTapAction() const { return m_tap != nullptr; }

    // Subviews, back to front.
    void addSubview(const std::shared_ptr<UiView>& v);
    void insertSubview(const std::shared_ptr<UiView>& v, size_t index);
    void bringSubviewToFront(UiView* v);
    // Views that keep their own books on removal (alert boxes) extend this.
    virtual void removeFromSuperview();
    void removeAllSubviews();
    UiView* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<UiView>>& subviews() const { return m_subviews; }
    UiView* viewWithTag(int32_t tag);

    // The game frame shows through this view: it and what lies under it are left clear in the overlay, and
    // touches on it go to the game.
    bool showsGameFrame() const { return m_showsGame; }
    void setShowsGameFrame(bool s);

    // Point conversion between this view's coordinates and its superview's (the superview's bounds origin included).
    UiTransform toSuperview() const;

    // The deepest visible, interactive view under a point of this view's coordinates; null when outside.
    UiView* hitTest(UiPoint p);
    // Runs the tap action of this view or the nearest ancestor that has one; false when none.
    bool performTap();

    // Paints the view's own content (subviews are painted by the canvas walk). `toPixels` maps own points to pixels.
    virtual void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity);
    virtual void endEditing() {}

private:
    UiRect m_frame;
    UiPoint m_boundsOrigin;
    UiColor m_background = UiColor::Clear();
    float m_alpha = 1.0f;
    bool m_hidden = false, m_clips = false, m_interaction = true, m_showsGame = false;
    int32_t m_tag = 0;
    UiTransform m_transform;
    UiRect m_mask;
    std::function<void()> m_tap;
    UiView* m_superview = nullptr;
    std::vector<std::shared_ptr<UiView>> m_subviews;
};

enum class UiTextAlignment { Left, Center };

class UiLabel : public UiView {
public:
    using UiView::UiView;
    const std::string& text() const { return m_text; }
    void setText(const std::string& t);
    float fontSize() const { return m_fontSize; }
    void setFontSize(float s);
    // The face and size of the text (DejaVu Sans at 17 points unless set).
    UiFontSpec font() const { return {m_face, m_fontSize}; }
    UiFontFace fontFace() const { return m_face; }
    void setFont(const UiFontSpec& font);
    void setTextColor(const UiColor& c);
    const UiColor& textColor() const { return m_textColor; }
    void setAlignment(UiTextAlignment a);
    // Line count 0 wraps without limit; 1 keeps one line.
    void setNumberOfLines(int32_t n);
    // The text is laid out inside the frame less these insets.
    const UiEdgeInsets& textInsets() const { return m_textInsets; }
    void setTextInsets(const UiEdgeInsets& insets);
    // A line wider than the text area is drawn in a smaller font that fits it.
    bool adjustsFontSizeToFitWidth() const { return m_shrinkToFit; }
    void setAdjustsFontSizeToFitWidth(bool shrink);
    // The size of the text on one line (unlimited lines: wrapped to the frame width) in the label's font.
    UiSize sizeThatFits() const;
    // Resizes the frame to sizeThatFits, keeping its origin.
    void sizeToFit();
    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

protected:
    void paintText(UiCanvas& canvas, const UiTransform& toPixels, float opacity);
    void paintText(UiCanvas& canvas, const UiTransform& toPixels, float opacity, const std::string& text,
                   const UiColor& color);

private:
    std::string m_text;
    float m_fontSize = 17.0f;
    UiFontFace m_face = UiFontFace::Sans;
    UiColor m_textColor = UiColor::Black();
    UiTextAlignment m_alignment = UiTextAlignment::Left;
    int32_t m_lines = 1;
    UiEdgeInsets m_textInsets;
    bool m_shrinkToFit = false;
};

class UiImageView : public UiView {
public:
    UiImageView() = default;
    // Sized to the image (zero when null).
    explicit UiImageView(std::shared_ptr<UiImage> image);
    const std::shared_ptr<UiImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UiImage> image);
    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

private:
    std::shared_ptr<UiImage> m_image;
};

// A tappable view with a centred title and an optional image.
class UiButton : public UiLabel {
public:
    explicit UiButton(const UiRect& frame, const std::string& title);
    void setImage(std::shared_ptr<UiImage> image) { m_image = std::move(image), UiMarkDirty(); }
    const std::shared_ptr<UiImage>& image() const { return m_image; }
    // Stretched over the whole button under the image and the title.
    void setBackgroundImage(std::shared_ptr<UiImage> image) { m_backgroundImage = std::move(image), UiMarkDirty(); }
    const std::shared_ptr<UiImage>& backgroundImage() const { return m_backgroundImage; }
    // A disabled button takes no touches.
    void setEnabled(bool e) { m_enabled = e, setUserInteractionEnabled(e); }
    bool isEnabled() const { return m_enabled; }
    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

private:
    bool m_enabled = true;
    std::shared_ptr<UiImage> m_image, m_backgroundImage;
};

// An activity indicator: a ring of white spokes fading behind the lead one; 20 points across, 37 when large.
class UiActivityIndicator : public UiView {
public:
    explicit UiActivityIndicator(bool large);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

private:
    bool m_animating = false;
};

class UiTextField;

// What a text field asks and tells while it is edited. All answers default to yes.
class UiTextFieldDelegate {
public:
    virtual ~UiTextFieldDelegate() = default;
    virtual void textFieldDidBeginEditing(UiTextField* field) { (void)field; }
    virtual void textFieldDidEndEditing(UiTextField* field) { (void)field; }
    // A change of `length` bytes at byte `location` into `replacement` (empty for a deletion); no refuses it.
    virtual bool textFieldShouldChangeCharacters(UiTextField* field, size_t location, size_t length,
                                                 const std::string& replacement)
    {
        (void)field, (void)location, (void)length, (void)replacement;
        return true;
    }
    // The Return key.
    virtual bool textFieldShouldReturn(UiTextField* field)
    {
        (void)field;
        return true;
    }
};

// One line of editable text; characters come from the keyboard while it is first responder. One field at a time is
// first responder: a field that becomes it ends the editing of the one before.
class UiTextField : public UiLabel {
public:
    explicit UiTextField(const UiRect& frame);
    ~UiTextField() override;
    void setDelegate(UiTextFieldDelegate* delegate) { m_delegate = delegate; }
    UiTextFieldDelegate* delegate() const { return m_delegate; }
    // Typed or pasted text: one change at the end of the text, which the delegate may refuse.
    void insertText(const std::string& utf8);
    void deleteBackward();
    // The Return key: asks the delegate.
    bool returnKey();
    bool isFirstResponder() const { return m_editing; }
    void becomeFirstResponder();
    void resignFirstResponder();
    void endEditing() override { resignFirstResponder(); }
    static UiTextField* firstResponder();
    // The first responder when it is on the key window's screen (no hidden view above it), else null: the field
    // the keyboard types into.
    static UiTextField* firstResponderOnScreen();
    // The text is drawn as bullets.
    void setSecureTextEntry(bool secure) { m_secure = secure; }
    bool isSecureTextEntry() const { return m_secure; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e) { m_enabled = e, setUserInteractionEnabled(e); }

    // Grey text shown while the field is empty.
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& p);
    // Margin views at the sides of the text; the text is laid out between them when their mode is 3 (always).
    void setLeftView(std::shared_ptr<UiView> v) { m_leftView = std::move(v), LayoutMargins(); }
    const std::shared_ptr<UiView>& leftView() const { return m_leftView; }
    void setLeftViewMode(int32_t mode) { m_leftMode = mode, LayoutMargins(); }
    int32_t leftViewMode() const { return m_leftMode; }
    void setRightView(std::shared_ptr<UiView> v) { m_rightView = std::move(v), LayoutMargins(); }
    const std::shared_ptr<UiView>& rightView() const { return m_rightView; }
    void setRightViewMode(int32_t mode) { m_rightMode = mode, LayoutMargins(); }
    int32_t rightViewMode() const { return m_rightMode; }
    // Shown in place of the keyboard while the field is edited (null: the keyboard).
    void setInputView(std::shared_ptr<UiView> v) { m_inputView = std::move(v); }
    const std::shared_ptr<UiView>& inputView() const { return m_inputView; }

    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

private:
    void LayoutMargins();

    UiTextFieldDelegate* m_delegate = nullptr;
    bool m_editing = false;
    bool m_enabled = true;
    bool m_secure = false;
    std::string m_placeholder;
    std::shared_ptr<UiView> m_leftView, m_rightView, m_inputView;
    int32_t m_leftMode = 0, m_rightMode = 0;
};

class UiPickerView;

// The rows of a one-column picker and what it tells when one is chosen.
class UiPickerViewDelegate {
public:
    virtual ~UiPickerViewDelegate() = default;
    virtual int32_t numberOfComponentsInPickerView(UiPickerView* picker) = 0;
    virtual int32_t pickerViewNumberOfRowsInComponent(UiPickerView* picker, int32_t component) = 0;
    virtual std::string pickerViewTitleForRow(UiPickerView* picker, int32_t row, int32_t component) = 0;
    virtual int32_t pickerViewWidthForComponent(UiPickerView* picker, int32_t component) = 0;
    virtual void pickerViewDidSelectRow(UiPickerView* picker, int32_t row, int32_t component) = 0;
};

// A spinning list of rows; the player's choice selects a row and tells the delegate (not owned).
class UiPickerView : public UiView {
public:
    using UiView::UiView;
    void setDelegate(UiPickerViewDelegate* d) { m_delegate = d; }
    UiPickerViewDelegate* delegate() const { return m_delegate; }
    void setShowsSelectionIndicator(bool s) { m_indicator = s; }
    bool showsSelectionIndicator() const { return m_indicator; }
    // Selects the row without telling the delegate.
    void selectRow(int32_t row, int32_t component, bool animated);
    int32_t selectedRowInComponent(int32_t component) const { return component == 0 ? m_selected : -1; }
    // The player's choice of a row: selects it and tells the delegate.
    void chooseRow(int32_t row);

private:
    UiPickerViewDelegate* m_delegate = nullptr;
    bool m_indicator = false;
    int32_t m_selected = 0;
};

// A view painted only where its mask image lets through (the image's alpha, stretched over the view's bounds); a
// veil over a picture that covers exactly the picture's opaque pixels.
class UiMaskedView : public UiView {
public:
    using UiView::UiView;
    void setMaskImage(std::shared_ptr<UiImage> mask);
    const std::shared_ptr<UiImage>& maskImage() const { return m_maskImage; }
    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

private:
    std::shared_ptr<UiImage> m_maskImage;
};

// A web page's place on screen; it keeps the page it was told to load (pages open in the desktop's browser).
class UiWebView : public UiView {
public:
    using UiView::UiView;
    void loadHTMLString(const std::string& html) { m_page = html; }
    const std::string& page() const { return m_page; }

private:
    std::string m_page;
};

class UiNavigationController;

// Interface orientation masks and codes of the shell.
enum : int32_t {
    kUiOrientationPortrait = 1,
    kUiOrientationPortraitUpsideDown = 2,
    kUiOrientationLandscapeLeft = 3,
    kUiOrientationLandscapeRight = 4,
    kUiOrientationMaskLandscape = 24,
    kUiOrientationMaskPortraitBoth = 6,
};

// Owns one view, made on first use by loadView and then viewDidLoad.
class UiViewController : public std::enable_shared_from_this<UiViewController> {
public:
    UiViewController() = default;
    virtual ~UiViewController() = default;
    UiViewController(const UiViewController&) = delete;
    UiViewController& operator=(const UiViewController&) = delete;

    const std::shared_ptr<UiView>& view();
    bool isViewLoaded() const { return m_view != nullptr; }
    UiNavigationController* navigationController() const { return m_navigation; }

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewDidAppear() {}
    virtual void viewDidDisappear() {}

    virtual bool shouldAutorotate() const { return true; }
    virtual int32_t supportedInterfaceOrientations() const { return kUiOrientationMaskLandscape; }
    virtual int32_t preferredInterfaceOrientationForPresentation() const { return kUiOrientationLandscapeRight; }
    virtual bool shouldAutorotateToInterfaceOrientation(int32_t o) const
    {
        return o == kUiOrientationLandscapeLeft || o == kUiOrientationLandscapeRight;
    }
    virtual bool prefersHomeIndicatorAutoHidden() const { return false; }
    virtual int32_t preferredScreenEdgesDeferringSystemGestures() const { return 0; }

    void resignFirstResponder();

protected:
    void setView(std::shared_ptr<UiView> v) { m_view = std::move(v); }

private:
    friend class UiNavigationController;
    std::shared_ptr<UiView> m_view;
    UiNavigationController* m_navigation = nullptr;
};

// A stack of controllers; its view shows the top controller's view.
class UiNavigationController : public UiViewController {
public:
    explicit UiNavigationController(std::shared_ptr<UiViewController> root);
    ~UiNavigationController() override;

    void pushViewController(const std::shared_ptr<UiViewController>& vc);
    std::shared_ptr<UiViewController> popViewController();
    void popToRootViewController();
    UiViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    const std::vector<std::shared_ptr<UiViewController>>& viewControllers() const { return m_stack; }
    bool contains(const UiViewController* vc) const;
    void setNavigationBarHidden(bool h) { m_barHidden = h; }
    bool navigationBarHidden() const { return m_barHidden; }

    void loadView() override;

private:
    void showTop();
    std::vector<std::shared_ptr<UiViewController>> m_stack;
    bool m_barHidden = false;
};

// The window: bounds in points, a root controller, the touch dispatch and the status bar flag.
class UiWindow {
public:
    explicit UiWindow(const UiRect& bounds);
    ~UiWindow();
    static UiWindow* KeyWindow();
    void makeKeyAndVisible();

    const UiRect& bounds() const { return m_root->frame(); }
    void setBounds(const UiRect& b);
    UiView* rootView() const { return m_root.get(); }
    void setBackgroundColor(const UiColor& c) { m_root->setBackgroundColor(c); }
    void setRootViewController(std::shared_ptr<UiViewController> vc);
    UiViewController* rootViewController() const { return m_rootController.get(); }

    // Touches in window points. True when the view layer took the touch; false when it goes to the game (outside
    // every view or on a view that shows the game frame).
    bool touchBegan(UiPoint p);
    bool touchEnded(UiPoint p);

    bool statusBarHidden = false;
    int32_t statusBarOrientation = kUiOrientationLandscapeRight;
    // The status bar in window points: a strip 20 points thick along the top edge; empty while hidden.
    UiRect statusBarFrame() const;

private:
    std::shared_ptr<UiView> m_root;
    std::shared_ptr<UiViewController> m_rootController;
    std::weak_ptr<UiView> m_touchView;
    bool m_touchTaken = false;
};

// The key window's bounds; (0, 0, 0, 0) with no window.
UiRect UiKeyWindowBounds();

// The main screen as layouts measure it: the key window's bounds in points, the host's scale (pixels per point,
// 1 until the host sets it) and the interface idiom (0 phone, 1 pad; a device that cannot tell is a phone).
UiRect UiMainScreenBounds();
double UiMainScreenScale();
void UiSetMainScreenScale(double scale);
int32_t UiUserInterfaceIdiom();
