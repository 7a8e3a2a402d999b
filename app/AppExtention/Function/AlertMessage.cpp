/*
 * Turns an AlertMessage into display text and a log line. Keys are looked up and filled from the
 * string table. The list of names is clipped, both in how many are shown and in the length of
 * each, before it is shown or logged.
 */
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
    // If either part is empty, no blank line goes in: the result is the names alone, the line
    // alone, or nothing.
    if (list.isEmpty() || line.isEmpty())
        return list + line;
    return list + QStringLiteral("\n\n") + line;
}

QString AlertMessage::shownName(const QString &name)
{
    constexpr qsizetype kLongestShown = 120;
    if (name.size() <= kLongestShown)
        return name;
    // Cut between characters, never inside a pair of surrogates.
    qsizetype head = kLongestShown / 2;
    if (name.at(head - 1).isHighSurrogate())
        --head;
    // Example: a 200-character name keeps its first 60 and last 59 characters around the ellipsis,
    // 120 in all; a surrogate pair at either cut drops one more character.
    qsizetype tail = kLongestShown / 2 - 1;
    if (name.at(name.size() - tail).isLowSurrogate())
        --tail;
    return name.left(head) + QChar(0x2026) + name.right(tail);
}

QString AlertMessage::namesText(const QStringList &names)
{
    constexpr qsizetype kNamesShown = 10;
    QStringList lines;
    for (const QString &name : names.mid(0, kNamesShown))
        lines << shownName(name);
    // With 13 names, ten lines are kept and "and %@ more" is filled with 3.
    if (names.size() > kNamesShown) {
        lines << platform::localizedString("and %@ more",
                                           {QString::number(names.size() - kNamesShown)});
    }
    return lines.join(QLatin1Char('\n'));
}

void AlertMessage::log() const
{
    QStringList shownNames;
    for (const QString &name : names)
        shownNames << shownName(name);
    qCWarning(Discwright::lcShell).noquote()
        << "alert:" << platform::fillPlaceholders(key, arguments)
        << (names.isEmpty() ? QString() : shownNames.join(QStringLiteral(", ")))
        << (reason.isEmpty() ? QString() : QStringLiteral("(%1)").arg(reason));
}
