#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

#include "framework/base/event.h"
#include "framework/base/stream.h"
#include "widgets/control_shell.h"

// Fields of the heading label in declaration order (the two canvases are its children,
// not fields here).
struct LabelFields {
    int32_t Style = 0; // 0 rule below, 1 rule above, 2 both
    QString ReservedText;
    int32_t AccentColour = 0x663399;
    int32_t TextColour = -2;
    QString Caption = QStringLiteral("Velmar标签");
    int32_t BarWidth = 0; // 1 or more: pixels; -1: no bar; else 0.2 x TextHeight
    QString FontText;
    int32_t Shown = 0;
    int32_t LineColour = 0xC0C0C0; // the vertical guide line
    int32_t TextHeight = 0;
    int32_t GuideLine = -1; // -1 none, 0 dotted under the bar, 1 or more solid at the right
    int32_t TopLineToCaption = 0;

    bool operator==(const LabelFields&) const = default;
    void Reset() { *this = LabelFields(); }
    void SaveToStream(CObjectStream& s) const;
    void LoadFromStream(CObjectStream& s);
};

// Paints the heading over the whole canvas image.
void PaintLabel(const LabelFields& f, QImage& canvas);

// heading label: accent bar, caption, rule lines and an optional guide line
class rg_VelmarBiaoQian3 : public DrawnControlShell {
public:
    static constexpr const char* kClassName =
        "rg_VelmarMingLingJi_ChuangKouZuJian::rg_VelmarBiaoQian3";

    LabelFields f;
    template <class T, class V> void Set(T LabelFields::*field, V value) {
        f.*field = T(value);
        Redraw();
    }
    void SetText(const QString& text) override;
    QString Text() const override { return f.Caption; }
    void SetFontText(const QString& fontText) override;
    void Redraw();
    void Repaint() override { Redraw(); }
    const char* ClassName() const override { return kClassName; }

    EventBinding<rg_VelmarBiaoQian3&, int, int> LabelPressed;         // x, y
    EventBinding<rg_VelmarBiaoQian3&, int, int, int> LabelMouseMoved; // x, y, modifiers

    int OnCanvasLeftDown(int source, int x, int y, int modifiers) override;
    int OnCanvasMouseMove(int source, int x, int y, int modifiers) override;

protected:
    QSize DefaultDesignerSize() const override { return QSize(468, 306); }
    int ViewCanvasId() const override { return 102; }
    void OnCreated() override;
    void OnResized() override { Redraw(); }
    void OnShown() override;
};
