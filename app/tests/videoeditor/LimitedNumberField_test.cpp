// A limited number field's value and the limit shown beside it agree: a value at the limit never
// reads above the limit it names (a watermark 172.6 high at the frame's bottom read 173 beside
// "at most 172"), the limit reads as the value would be rounded, the limit typed as it reads is
// taken as the limit itself, and the arrows stop there. Offscreen.

#include "app/videoeditor/View/LimitedNumberField.h"
#include "support/ShellTesting.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Row
{
    const char *name;
    double limit;
    double value;
    const char *valueText;
    const char *limitText;
};

class LimitedNumberFieldTest : public ::testing::Test
{
protected:
    void show(double limit, double value)
    {
        field.setLimit(limit);
        field.setShownValue(value);
    }
    void type(const QString &text)
    {
        field.setFocus();
        field.selectAll();
        QTest::keyClicks(&field, text);
        QTest::keyClick(&field, Qt::Key_Return);
    }

    QApplication &app = shell_testing::application();
    QWidget window;
    QLabel label{&window};
    LimitedNumberField field{&window, &label};
};

TEST_F(LimitedNumberFieldTest, TheValueNeverReadsAboveTheLimitBesideIt)
{
    const Row rows[] = {
        {"a height at the limit, rounded up", 172.6, 172.6, "173", "at most 173"},
        {"a height at the limit, rounded down", 172.4, 172.4, "172", "at most 172"},
        {"half a pixel", 172.5, 172.5, "173", "at most 173"},
        {"below a limit that rounds up", 172.6, 100.2, "100", "at most 173"},
        {"one below a limit that rounds down", 172.4, 171.6, "172", "at most 172"},
        {"a whole limit", 403.0, 403.0, "403", "at most 403"},
        {"a sum a little past the limit", 172.4999999, 172.5000001, "172", "at most 172"},
        {"a sum a little below the limit", 403.0000004, 402.9999996, "403", "at most 403"},
        {"under one pixel", 0.4, 0.4, "0", "at most 0"},
        {"a frame's full height", 576.0, 576.0, "576", "at most 576"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        show(row.limit, row.value);
        EXPECT_EQ(field.textField()->text(), QString::fromUtf8(row.valueText));
        EXPECT_EQ(label.text(), QString::fromUtf8(row.limitText));
        EXPECT_EQ(field.toolTip(), QString::fromUtf8(row.limitText));
        EXPECT_LE(field.value(), field.shownLimit());
    }
}

TEST_F(LimitedNumberFieldTest, TheLimitTypedAsItReadsIsTakenAsTheLimit)
{
    window.show();
    QSignalSpy committed(&field, &LimitedNumberField::committed);
    show(172.6, 100);
    type(QStringLiteral("173"));
    EXPECT_FALSE(field.isRefused());
    ASSERT_EQ(committed.size(), 1);
    EXPECT_DOUBLE_EQ(committed.takeFirst().at(0).toDouble(), 172.6);

    // One past the limit as it reads is refused, the limit in the refusal as it reads.
    show(172.6, 100);
    type(QStringLiteral("174"));
    EXPECT_TRUE(field.isRefused());
    EXPECT_TRUE(committed.isEmpty());
    EXPECT_EQ(field.toolTip(), QStringLiteral("The value must be from 0 to 173."));
    EXPECT_EQ(field.textField()->text(), QStringLiteral("174"));

    // A limit that rounds down takes its whole number and no more.
    type(QStringLiteral("100"));
    EXPECT_FALSE(field.isRefused());
    field.setLimit(172.4);
    committed.clear();
    type(QStringLiteral("173"));
    EXPECT_TRUE(field.isRefused());
    type(QStringLiteral("172"));
    EXPECT_FALSE(field.isRefused());
    ASSERT_EQ(committed.size(), 1);
    EXPECT_DOUBLE_EQ(committed.takeFirst().at(0).toDouble(), 172.0);
}

TEST_F(LimitedNumberFieldTest, TheArrowsStopAtTheLimitAsItReads)
{
    window.show();
    QSignalSpy committed(&field, &LimitedNumberField::committed);
    show(172.6, 171);
    field.stepBy(1);
    field.stepBy(1);
    field.stepBy(1);
    EXPECT_EQ(field.textField()->text(), QStringLiteral("173"));
    ASSERT_EQ(committed.size(), 3);
    EXPECT_DOUBLE_EQ(committed.at(0).at(0).toDouble(), 172.0);
    // Past the whole numbers below it, the picture goes to the limit itself, never beyond.
    EXPECT_DOUBLE_EQ(committed.at(1).at(0).toDouble(), 172.6);
    EXPECT_DOUBLE_EQ(committed.at(2).at(0).toDouble(), 172.6);
}

// A refused entry is marked in red in the field and its limit; once dropped (the editor opening
// for another clip), both take the window's colours again, and a field that clamps hands on its
// limit instead of refusing.
TEST_F(LimitedNumberFieldTest, ARefusalsMarksGoWithItAndAClampingFieldHandsOnItsLimit)
{
    QPalette dark = window.palette();
    dark.setColor(QPalette::Base, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::WindowText, QColor(200, 200, 200));
    window.setPalette(dark);
    window.show();
    show(100, 50);
    type("150");
    ASSERT_TRUE(field.isRefused());
    EXPECT_EQ(field.textField()->text(), "150");
    EXPECT_NE(field.palette().color(QPalette::Text), dark.color(QPalette::Text));
    EXPECT_NE(label.palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));

    field.clearEntry();
    EXPECT_FALSE(field.isRefused());
    EXPECT_EQ(field.palette().color(QPalette::Text), dark.color(QPalette::Text));
    EXPECT_EQ(field.palette().color(QPalette::Base), dark.color(QPalette::Base));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    field.clearFocus();
    field.setShownValue(50);
    EXPECT_EQ(field.textField()->text(), "50") << "the value, not the refused text";

    QSignalSpy committed(&field, &LimitedNumberField::committed);
    field.setClampsToLimit(true);
    type("150");
    EXPECT_FALSE(field.isRefused());
    ASSERT_EQ(committed.size(), 1);
    EXPECT_DOUBLE_EQ(committed.first().first().toDouble(), 100);
    // What the setter stored shows, the field still having the focus.
    field.setShownValue(100);
    EXPECT_EQ(field.textField()->text(), "100");
}

} // namespace
