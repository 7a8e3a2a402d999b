#include "app/AppExtention/Function/AlertMessage.h"

#include "app/AppExtention/Function/AppLog.h"
#include "platform/StringTable.h"

QString AlertMessage::text() const
{
    return key.isEmpty() ? QString() : platform::localizedString(key, arguments);
}

QString AlertMessage::informativeText() const
{
    const QString line = informativeKey.isEmpty()
                             ? QString()
                             : platform::localizedString(informativeKey, informativeArguments);
    const QString list = namesText(names);
    if (list.isEmpty() || line.isEmpty())
        return list + line;
    return list + QStringLiteral("\n\n") + line;
}

QString AlertMessage::namesText(const QStringList &names)
{
    constexpr qsizetype kNamesShown = 10;
    QStringList lines = names.mid(0, kNamesShown);
    if (names.size() > kNamesShown) {
        lines << platform::localizedString("and %@ more",
                                           {QString::number(names.size() - kNamesShown)});
    }
    return lines.join(QLatin1Char('\n'));
}

void AlertMessage::log() const
{
    qCWarning(Discwright::lcShell).noquote()
        << "alert:" << platform::fillPlaceholders(key, arguments)
        << (names.isEmpty() ? QString() : names.join(QStringLiteral(", ")))
        << (reason.isEmpty() ? QString() : QStringLiteral("(%1)").arg(reason));
}
