#pragma once
#include "framework/base/event.h"
#include "framework/gui/controls.h"
#include "widgets/button_painter.h"
#include "widgets/control_shell.h"

// owner-drawn push button (also a two-state toggle with a drawn box)
class rg_VelmarAnNiu1 : public DrawnControlShell {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarAnNiu1";

    rg_VelmarAnNiu1() = default;
    ~rg_VelmarAnNiu1() override;

    // The button's properties. Owners assign them and call Repaint(), or use Set().
    ButtonFields f;
    template <class T, class V> void Set(T ButtonFields::*field, V value) {
        f.*field = T(value);
        Repaint();
    }
    // Setting one render size also sets the other when that is 0, then re-renders icons.
    void SetIconRenderWidth(int width);
    void SetIconRenderHeight(int height);

    // The caption changes at once; its picture at the next pass of the event loop.
    void SetText(const QString& text) override;
    QString GetText() const { return f.Caption; }
    QString Text() const override { return f.Caption; }
    void SetFontText(const QString& fontText) override;
    void ApplyFontText(const QString& fontText, bool noRepaint, bool reloadIcons);
    void ReloadStateIcons(bool noRepaint);
    // Renders svg into one of the four state images of f (IconNormal ...).
    void SetStateIcon(const QByteArray& svg, QImage& stateBitmap, bool noRepaint);
    // The normal image from an image resource of the program (a Qt resource path).
    void SetIconFromResource(const QString& resource);
    void SetTooltip(const QString& text) override;
    QString GetTooltip() const { return f.TooltipText; }
    void SetAccentColours(int32_t accent, int32_t back);
    void ApplyColourPreset(int preset);
    void Repaint() override;

    // A left press (-1: a press replayed by a right release, which raises nothing).
    int FireClick(int argument);
    int OnMouseUp(int argument);

    // Hover poll timer's interval (0 while stopped).
    int HoverTimerInterval() const { return HoverTimer.Interval(); }
    // Timer child 102: polls the cursor while the mouse is over the button.
    rg_timer HoverTimer;

    const char* ClassName() const override { return kClassName; }
    bool IsKindOf(const char* className) const override;
    void CopyFieldsFrom(const rg_VelmarAnNiu1& other) { f = other.f; }

    // Events raised to the owner, in binding order.
    EventBinding<rg_VelmarAnNiu1&, int, int, int> MouseMoved; // x, y, modifiers
    EventBinding<rg_VelmarAnNiu1&> Clicked;
    EventBinding<rg_VelmarAnNiu1&> DoubleClicked;
    EventBinding<rg_VelmarAnNiu1&> RightClicked;
    EventBinding<rg_VelmarAnNiu1&> CheckedChanging;   // a result of exactly 1 vetoes
    EventBinding<rg_VelmarAnNiu1&, int, int> KeyDown; // key code, modifiers

    int OnCanvasLeftDown(int source, int x, int y, int modifiers) override;
    int OnCanvasLeftUp(int source, int x, int y, int modifiers) override;
    int OnCanvasDoubleClick(int source, int x, int y, int modifiers) override;
    int OnCanvasRightDown(int source, int x, int y, int modifiers) override;
    int OnCanvasRightUp(int source, int x, int y, int modifiers) override;
    int OnCanvasMouseMove(int source, int x, int y, int modifiers) override;
    int OnCanvasKeyDown(int source, int key, int modifiers) override;
    int OnCanvasGotFocus(int source) override;
    int OnCanvasLostFocus(int source) override;
    // One tick of the hover poll.
    void OnHoverPoll();

protected:
    QSize DefaultDesignerSize() const override { return QSize(500, 350); }
    void CreateExtraChildren() override;
    void OnCreated() override;
    void OnResized() override;
    void OnShown() override;

private:
    bool captionPaintPosted_ = false; // a caption change waits for its picture
};
