/*
 * Makes the drawn button a check box: toggle mode, parent colours, a text-height mark, uncentred,
 * unpadded.
 */
#include "widgets/check_box.h"

rg_VelmarXuanZhongKuang1::rg_VelmarXuanZhongKuang1() {
    f.ToggleMode = 1;
    f.BackColourNormal = f.BackColourHover = f.BackColourPressed = f.BackColourDisabled =
        kColourParent;
    f.BorderColourNormal = f.BorderColourHover = f.BorderColourPressed = f.BorderColourDisabled =
        kColourParent;
    f.MarkKind = 2;
    f.CentreContent = 0;
    f.Padding = 0;
}
