// The subtitle file's encodings: the stored numbers, each decoder, and the chain of fall-backs.

#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "support/ShellTesting.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// The texts come from the string table the shell reads.
const bool kStrings = (shell_testing::application(), true);

using namespace SubtitleEncodings;

const QString kText = QString::fromUtf8("1\n00:00:01,000 --> 00:00:03,000\n日本語の字幕\n");
const QString kChinese = QString::fromUtf8("1\n00:00:01,000 --> 00:00:03,000\n中文字幕\n");

QByteArray encoded(const QString &text, const char *name)
{
    QStringEncoder encoder(name);
    EXPECT_TRUE(encoder.isValid()) << name;
    return encoder.encode(text);
}

TEST(SubtitleEncodings, StoredNumbersInTableOrder)
{
    const QList<quint64> expected{0, 4, 5, 0x80000A01, 3, 0x80000003, 0x80000632, 0x80000A03};
    QList<quint64> numbers;
    for (const Entry &entry : subtitleeEncodings())
        numbers.append(entry.encoding);
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(subtitleeEncodings().first().name, "Automatic");
    EXPECT_EQ(subtitleeEncodings()[5].name, "Korean (Mac OS)");
}

TEST(SubtitleEncodings, EachChoiceReadsItsOwnText)
{
    const QString korean = QString::fromUtf8("1\n00:00:01,000 --> 00:00:03,000\n한국어 자막\n");
    const QString big5 = QString::fromUtf8("1\n00:00:01,000 --> 00:00:03,000\n繁體字幕\n");
    struct Row
    {
        const char *name;
        QString text;
        const char *encoder;
        quint64 chosen;
    };
    const Row rows[] = {
        {"UTF-8", kText, "UTF-8", kUTF8},
        {"Shift JIS", kText, "Shift_JIS", kShiftJIS},
        {"EUC-JP", kText, "EUC-JP", kEUCJP},
        {"Mac OS Korean reads CP949", korean, "CP949", kMacKorean},
        {"GB 18030", kChinese, "GB18030", kGB18030},
        {"Big 5", big5, "Big5", kBig5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readSubtitleText(encoded(row.text, row.encoder), row.chosen), row.text);
    }
}

TEST(SubtitleEncodings, AutomaticFallBacks)
{
    const QByteArray utf8 = kText.toUtf8();
    EXPECT_EQ(readSubtitleText(utf8, kAutomatic), kText) << "valid UTF-8";
    EXPECT_EQ(readSubtitleText(QByteArray("\xEF\xBB\xBF") + utf8, kAutomatic), kText)
        << "UTF-8 with a byte order mark";
    QByteArray utf16 = encoded(kText, "UTF-16LE");
    utf16.prepend("\xFF\xFE");
    EXPECT_EQ(readSubtitleText(utf16, kAutomatic), kText) << "UTF-16 with a byte order mark";

    // Shift JIS is not valid UTF-8, and ISO Latin 1 comes before it in the list and takes any
    // byte.
    const QByteArray sjis = encoded(kText, "Shift_JIS");
    EXPECT_EQ(readSubtitleText(sjis, kAutomatic), QString::fromLatin1(sjis));
    // A wrong choice falls back the same way; the choice itself is not the reader's to change.
    EXPECT_EQ(readSubtitleText(sjis, kUTF8), QString::fromLatin1(sjis));
}

TEST(SubtitleEncodings, ReadsThatGiveNothing)
{
    EXPECT_FALSE(readSubtitleText({}, kAutomatic)) << "an empty file";
    EXPECT_FALSE(readText(QByteArray("\xFF\xFE\xFD", 3), kUTF8)) << "a decoder error";
    EXPECT_FALSE(readText("text", 12345)) << "an unknown number";
    EXPECT_FALSE(readText("text", kAutomatic));
}

// What no encoding makes text of is refused whatever the choice: random bytes decode in ISO Latin 1
// but hold NULs and controls, and UTF-16 without a byte order mark reads as UTF-8 full of NULs.
TEST(SubtitleEncodings, BytesThatAreNotTextAreRefused)
{
    QByteArray random(1 << 20, '\0');
    QRandomGenerator generator(5);
    for (char &byte : random)
        byte = char(generator.bounded(256));
    // Random bytes without a single NUL still carry far more than 1% controls.
    QByteArray randomWithoutNul = random;
    randomWithoutNul.replace('\0', 'x');
    const QString line = QStringLiteral("abcdefghij");
    const auto withControls = [&](int letters, int controls) {
        return (QString(letters, u'a') + QString(controls, QChar(0x01))).toUtf8();
    };
    struct Row
    {
        const char *name;
        QByteArray bytes;
        bool read;
    };
    const Row rows[] = {
        {"random bytes", random, false},
        {"random bytes without NUL", randomWithoutNul, false},
        {"UTF-16 without a byte order mark", encoded(kText, "UTF-16LE"), false},
        {"text with one NUL", kText.toUtf8() + QByteArray(1, '\0') + kText.toUtf8(), false},
        {"one control in a hundred characters", withControls(99, 1), true},
        {"two controls in a hundred characters", withControls(98, 2), false},
        {"DEL counts as a control", (QString(90, u'a') + QString(10, QChar(0x7F))).toUtf8(), false},
        {"tabs and line ends are text", QByteArray("a\tb\r\n").repeated(100), true},
        {"exactly the largest file",
         line.toUtf8().repeated(kMaxSubtitleFileBytes / 10)
             + QByteArray(kMaxSubtitleFileBytes % 10, 'z'),
         true},
        {"one byte over the largest file",
         line.toUtf8().repeated(kMaxSubtitleFileBytes / 10)
             + QByteArray(kMaxSubtitleFileBytes % 10 + 1, 'z'),
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const quint64 chosen : {kAutomatic, kUTF8, kISOLatin1, kShiftJIS}) {
            SCOPED_TRACE(chosen);
            EXPECT_EQ(readSubtitleText(row.bytes, chosen).has_value(), row.read);
        }
    }
}

} // namespace
