#include <gtest/gtest.h>

#include "framework/gui/controls.h"
#include "framework/gui/form.h"
#include "support/wait_until.h"

using testsupport::WaitUntil;

namespace {
class OneBoxForm : public CFormWindow {
public:
    rg_edit_box box;

protected:
    void CreateChildren() override { box.CreateInContainer(*this, 10, 10, 200, 80, 101); }
};
} // namespace

// A box that has the focus when its form goes still gets events from its text area while
// Qt tears that area down, after the text edit part of the widget is already gone. The box
// must not treat those remains as a live text edit (the sanitizer build stops on it).
TEST(EditBoxTeardown, AFocusedBoxGoesWithItsForm) {
    for (bool multiLine : {false, true}) {
        OneBoxForm form;
        form.box.SetMultiLine(multiLine);
        ASSERT_TRUE(form.Create());
        form.ShowForm();
        form.box.SetText(QStringLiteral("line 1\r\nline 2"));
        form.box.SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return form.box.HasFocus(); })) << multiLine;
        form.DestroyWindow();
        EXPECT_EQ(form.box.Text(), QStringLiteral("line 1\r\nline 2")) << multiLine;
        EXPECT_FALSE(form.box.HasWindow()) << multiLine;
        EXPECT_FALSE(form.HasWindow()) << multiLine;
    }
}
