#include "app/AppTheme/FontSubstitutes.h"

#include <QFont>
#include <QFontDatabase>

namespace FontSubstitutes {

const std::vector<std::pair<QString, QStringList>> &table()
{
    // The title list's prompt face is a compact sans: the narrow sans keeps its two lines whole
    // in the list's width. The serif is metric-compatible; the list's rows' face is installed
    // by the packages and needs no stand-in.
    static const std::vector<std::pair<QString, QStringList>> entries = {
        {QStringLiteral("Kokonor"),
         {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")}},
        {QStringLiteral("Times New Roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("Lucida Grande"), {QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Lucide Grande"), {QStringLiteral("DejaVu Sans")}},
    };
    return entries;
}

void install()
{
    const QStringList installed = QFontDatabase::families();
    for (const auto &[family, standIns] : table()) {
        if (installed.contains(family, Qt::CaseInsensitive))
            continue;
        QStringList present;
        for (const QString &standIn : standIns)
            if (installed.contains(standIn, Qt::CaseInsensitive))
                present << standIn;
        if (!present.isEmpty())
            QFont::insertSubstitutions(family, present);
    }
}

} // namespace FontSubstitutes
