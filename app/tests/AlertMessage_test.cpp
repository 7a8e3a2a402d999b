// The names an alert is about, as a person reads them: a name of a damaged package, megabytes
// long, is shown by its start and end and never cut inside a character.

#include "app/AppExtention/Function/AlertMessage.h"

#include <gtest/gtest.h>

TEST(AlertMessageNames, LongNamesAreShownByTheirStartAndEnd)
{
    // U+1F600 lies outside the basic plane, so it takes two UTF-16 units, a high and a low
    // surrogate. A shown size of 119 rather than 120 is what is left when the pair is dropped
    // whole instead of being split.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Row
    {
        const char *name;
        QString text;
        qsizetype shownSize;
    };
    const Row rows[] = {
        {"a name of 120 characters stays whole", QString(120, QLatin1Char('a')), 120},
        {"one character more is shortened", QString(121, QLatin1Char('a')), 120},
        {"ten megabytes are shortened", QString(10 * 1024 * 1024, QLatin1Char('a')), 120},
        {"a pair of surrogates across the cut stays out whole",
         QString(59, QLatin1Char('a')) + emoji + QString(100, QLatin1Char('b')),
         119},
        {"a pair of surrogates across the end's cut stays out whole",
         QString(100, QLatin1Char('a')) + emoji + QString(58, QLatin1Char('b')),
         119},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString shown = AlertMessage::shownName(row.text);
        EXPECT_EQ(shown.size(), row.shownSize);
        // Every high surrogate in the shown text must be followed by a low one, and every low one
        // preceded by a high one, so no half pair outlives the shortening.
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (shown.at(i).isHighSurrogate()) {
                EXPECT_TRUE(i + 1 < shown.size() && shown.at(i + 1).isLowSurrogate());
            }
            if (shown.at(i).isLowSurrogate()) {
                EXPECT_TRUE(i > 0 && shown.at(i - 1).isHighSurrogate());
            }
        }
        // Texts of up to 120 units come back unchanged; longer ones must carry U+2026, the
        // ellipsis, where they were cut.
        if (row.text.size() <= 120) {
            EXPECT_EQ(shown, row.text);
        } else {
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
        }
    }
    AlertMessage alert;
    alert.key = QStringLiteral("These clips could not be opened:");
    // A name of 1 << 20 = 1048576 units still leaves the informative text under 200 units, and the
    // short name ends it on its own line.
    alert.names = {QString(1 << 20, QLatin1Char('n')), QStringLiteral("short.mp4")};
    EXPECT_LT(alert.informativeText().size(), 200);
    EXPECT_TRUE(alert.informativeText().endsWith(QStringLiteral("\nshort.mp4")));
}
