// Fonts the windows name that the platform lacks: each resolves to an installed face of like width,
// and the empty title list's prompt keeps its two lines whole in the list's width.

#include "app/AppTheme/FontSubstitutes.h"
#include "app/View/SourceView/SourceTableView.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "font_substitutes_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        auto *made = new QApplication(argc, argv);
        platform::StringTable::install(
            platform::StringTable::fromFile(QStringLiteral(DW_SOURCE_DIR "/resources/strings/")
                                            + platform::StringTable::fileName()));
        return made;
    }();
    return *app;
}

TEST(FontSubstitutes, EachMissingFamilyResolvesToAnInstalledStandIn)
{
    application();
    FontSubstitutes::install();
    const QStringList installed = QFontDatabase::families();
    for (const auto &[family, standIns] : FontSubstitutes::table()) {
        SCOPED_TRACE(family.toStdString());
        const QString resolved = QFontInfo(QFont(family)).family();
        if (installed.contains(family, Qt::CaseInsensitive))
            EXPECT_EQ(resolved.compare(family, Qt::CaseInsensitive), 0);
        else
            EXPECT_TRUE(standIns.contains(resolved, Qt::CaseInsensitive)) << resolved.toStdString();
    }
}

// The fallback face was so wide that the prompt read "Pleas... / Here" in the 300-pixel list.
TEST(FontSubstitutes, TheEmptyListsPromptFitsTheListWhole)
{
    application();
    FontSubstitutes::install();
    const QStringList lines
        = SourceTableView::promptLines(QFontMetrics(SourceTableView::promptFont()), 300);
    EXPECT_EQ(lines, QStringList({"Please Drag Videos", "Here"}));

    SourceTableView list;
    list.resize(300, 420);
    list.setAutoFillBackground(true);
    QPalette palette = list.palette();
    palette.setColor(QPalette::Window, QColor(60, 60, 64));
    list.setPalette(palette);
    QDir().mkpath(QStringLiteral("/tmp/shots/shell"));
    list.grab().save(QStringLiteral("/tmp/shots/shell/empty-title-list.png"));
}

} // namespace
