// The program's application start makes Qt's own texts Chinese.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

// Needs the application start to have set up the translations; each check reads Qt's own standard
// button text.
TEST(Chinese, StandardButtonsSpeakChinese) {
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // The Yes text may carry an ampersand mnemonic and more after its first character, so only the
    // first character is compared.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')).left(1),
              QStringLiteral("是"));
    QMessageBox message;
    message.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(message.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    // The default QLocale must be zh_CN as well, not only the button texts.
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN")); // the browser engine's locale too
}
