// Real drags of title rows, with the pointer driven by xdotool on a private Xvfb display: what the
// offscreen platform cannot run (QDrag::exec and its drop targets). The program runs on the xcb
// platform here; without Xvfb or xdotool the tests skip themselves.

#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "support/ClipFixtures.h"
#include "support/ShellTesting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace shell_testing;
using app_testing::ClipFixtures;

// A private X server for this process: the first free display number from 91.
class XServer
{
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            return false;
        for (int display = 91; display < 140; ++display) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
            if (QFile::exists(socket)
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
                continue;
            m_server.start(xvfb,
                           {QStringLiteral(":%1").arg(display),
                            QStringLiteral("-screen"),
                            QStringLiteral("0"),
                            QStringLiteral("1024x768x24"),
                            QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
            if (!m_server.waitForStarted(5000))
                return false;
            QElapsedTimer clock;
            clock.start();
            while (!QFile::exists(socket) && m_server.state() == QProcess::Running
                   && clock.elapsed() < 10000)
                QThread::msleep(20);
            if (QFile::exists(socket) && m_server.state() == QProcess::Running) {
                qputenv("DISPLAY", QStringLiteral(":%1").arg(display).toUtf8());
                return true;
            }
            stop();
        }
        return false;
    }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    ~XServer() { stop(); }

private:
    QProcess m_server;
};

XServer *server = nullptr;
bool haveDisplay = false;

class XEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        server = new XServer;
        haveDisplay = server->start();
        qputenv("QT_QPA_PLATFORM", haveDisplay ? "xcb" : "offscreen");
        // The private display has no session bus of its own: the platform need not look for one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        application();
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    }
    void TearDown() override
    {
        // The application's windows are gone with the tests; the server goes last.
        delete server;
        server = nullptr;
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new XEnvironment);

DVDTitleDataRef title(const QString &name)
{
    auto made = std::make_shared<DVDTitleData>();
    made->setName(name);
    auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("blue", 6));
    clip->setSuperData(made);
    made->setMediaArray({clip});
    return made;
}

// Presses at from, moves in steps to to and lets go there, as a hand on a mouse would.
QStringList dragScript(QPoint from, QPoint to)
{
    QStringList args{"mousemove",
                     QString::number(from.x()),
                     QString::number(from.y()),
                     "sleep",
                     "0.2",
                     "mousedown",
                     "1"};
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = from + (to - from) * step / 8 + QPoint(0, step == 1 ? 12 : 0);
        args << "sleep"
             << "0.08"
             << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    args << "sleep"
         << "0.3"
         << "mousemove" << QString::number(to.x()) << QString::number(to.y()) << "sleep"
         << "0.3"
         << "mouseup"
         << "1";
    return args;
}

TEST(TitleDragUnderX11, ATitleOntoThePageStaysBelowTheLastItMovesAndOnTheWindowItGoes)
{
    if (!haveDisplay)
        GTEST_SKIP() << "no Xvfb or xdotool";
    QWidget host;
    host.setWindowTitle(QStringLiteral("Title drag"));
    host.setGeometry(0, 0, 700, 520);
    EditingProject project;
    auto *list = new SourceViewController(project, &host);
    list->view()->setGeometry(0, 0, 302, 400);
    // The menu page beside the list.
    auto *page = new QWidget(&host);
    page->setGeometry(320, 0, 360, 400);
    page->setAutoFillBackground(true);
    page->setPalette(QPalette(QColor(90, 90, 110)));
    list->setMenuDropTarget(page);
    project.insertTitles(0, {title("T1"), title("T2"), title("T3")});
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    project.setEdited(false);
    ASSERT_TRUE(runUntil([&] { return list->tableView()->titleRows()[2]->geometry().y() == 152; }));
    const auto names = [&] {
        QStringList out;
        for (const auto &t : project.titles())
            out << t->name();
        return out;
    };
    const auto drag = [&](int row, QPoint to) {
        const QPoint from = list->tableView()->titleRows()[row]->mapToGlobal(QPoint(150, 35));
        QProcess pointer;
        pointer.start(QStringLiteral("xdotool"), dragScript(from, to));
        // The drag runs its own loop inside this one until the button goes up.
        EXPECT_TRUE(runUntil([&] { return pointer.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(pointer.exitCode(), 0) << pointer.readAllStandardError().constData();
        QTest::qWait(300);
    };

    drag(0, page->mapToGlobal(QPoint(180, 200)));
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3"})) << "a title over the page stays";
    EXPECT_FALSE(project.isEdited());

    // The gap under the last row.
    drag(0, list->tableView()->mapToGlobal(QPoint(100, 300)));
    EXPECT_EQ(names(), QStringList({"T2", "T3", "T1"}));
    EXPECT_TRUE(project.isEdited());
    saveGrab(host, QStringLiteral("list-real-drag"));

    // Let go over the window below the list: the title leaves.
    drag(0, host.mapToGlobal(QPoint(400, 470)));
    EXPECT_EQ(names(), QStringList({"T3", "T1"}));
}

} // namespace
