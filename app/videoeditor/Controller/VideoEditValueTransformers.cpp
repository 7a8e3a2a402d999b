/*
 * Two-way conversions between the editor's stored values and what its fields show: microsecond
 * engine times to and from clock strings, doubles to two-place text, and a font scale to and from
 * a fraction around 100. The forward methods format through the shared time text helpers or
 * asprintf. The reverse methods parse the text back and fall to 0 where the shape does not match.
 */
#include "app/videoeditor/Controller/VideoEditValueTransformers.h"

#include "app/AppExtention/Function/TimeText.h"

#include <QStringList>
#include <limits>

namespace {

// A part's whole number as the platform's integer value reads it: leading white space, an
// optional sign, then the digits up to the first other character ("5.000" is 5, "x" is 0). Runs
// of digits too long for 64 bits stop at the limit instead of wrapping.
int64_t leadingInteger(const QString &part)
{
    qsizetype i = 0;
    while (i < part.size() && part[i].isSpace())
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-')) {
        negative = part[i] == u'-';
        ++i;
    }
    constexpr int64_t limit = std::numeric_limits<int64_t>::max();
    int64_t value = 0;
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
        const int digit = part[i].unicode() - u'0';
        // Checked before multiplying: (limit - digit) / 10 is the largest value that can take
        // another digit without passing the int64 maximum, so a run of twenty 9s stops at the
        // limit.
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    // A negative run negates the saturated value, giving minus the maximum rather than the int64
    // minimum.
    return negative ? -value : value;
}

} // namespace

QString FFMovieTime2PlayTimeStringTransformer::transformedValue(int64_t ticks)
{
    return Discwright::TimeText::timeStrFromSecond(double(ticks) / 1000000.0);
}

int64_t FFMovieTime2PlayTimeStringTransformer::reverseTransformedValue(const QString &text)
{
    const QStringList parts = text.split(':');
    int64_t seconds = 0;
    if (parts.size() == 3)
        seconds = (leadingInteger(parts[0]) * 60 + leadingInteger(parts[1])) * 60
                  + leadingInteger(parts[2]);
    // Example: "01:02:03" gives (1 * 60 + 2) * 60 + 3 = 3723 s, returned as 3,723,000,000 µs; a
    // two-part "02:03" gives 0.
    return seconds * 1000000;
}

QString FFMovieTime2PlayTimeMsStringTransformer::transformedValue(int64_t ticks)
{
    return Discwright::TimeText::timeStrFromMsSecond(double(ticks) / 1000000.0);
}

int64_t FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(const QString &text)
{
    const QStringList parts = text.split(':');
    double seconds = 0.0;
    if (parts.size() == 3)
        seconds = parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
    else if (parts.size() == 2)
        seconds = parts[0].toDouble() * 60 + parts[1].toDouble();
    else if (parts.size() == 1)
        seconds = parts[0].toDouble();
    return int64_t(seconds * 1000000.0);
}

QString Float2_2StringTransformer::transformedValue(double value)
{
    return QString::asprintf("%.2f", value);
}

float Float2_2StringTransformer::reverseTransformedValue(const QString &text)
{
    return float(text.toDouble());
}

float FontSizeScaleToPercentValueTransformer::transformedValue(float x)
{
    // Example: 150 becomes 0.5 and 100 becomes 0; the reverse below maps 0.5 back to 150.
    return (x - 100.0f) / 100.0f;
}

float FontSizeScaleToPercentValueTransformer::reverseTransformedValue(float y)
{
    return 100.0f + 100.0f * y;
}
