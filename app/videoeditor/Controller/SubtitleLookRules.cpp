/*
 * Supplies the shadow pop-ups' fixed title lists and finds the title that shows a stored float:
 * among the offset titles, 2.0 matches "2" at index 7, and an unmatched 7.0 gives 0.
 */
#include "app/videoeditor/Controller/SubtitleLookRules.h"

#include <cmath>

namespace SubtitleLookRules {

QStringList shadowPopTitles(bool width)
{
    if (width)
        return {"0", "1", "2", "3", "4", "5", "6", "8", "10"};
    return {"-3", "-2", "-1", "-0.5", "0", "0.5", "1", "2", "3"};
}

int shadowPopIndex(const QStringList &titles, float value)
{
    for (int i = 0; i < titles.size(); ++i) {
        bool ok = false;
        const float number = titles[i].toFloat(&ok);
        if (ok && std::fabs(number - value) <= 0.0001f)
            return i;
    }
    return 0;
}

} // namespace SubtitleLookRules
