// The process entry of Discwright: the application object, the library operations the
// application replaces, the delegate's start-up, then the event loop.

#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "app/AppTheme/FontSubstitutes.h"
#include "app/Controller/AppDelegate.h"
#include "app/Controller/MainWindowDocumentHost.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "platform/OpenFileLimit.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Every open clip holds its file (two for a clip with picture and sound): a project of a few
    // hundred clips needs more than the usual soft limit, and the hard limit is there to be used.
    platform::raiseOpenFileLimit();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Discwright"));
    QApplication::setApplicationVersion(QStringLiteral(DW_VERSION));
    QApplication::setOrganizationDomain(QStringLiteral("discwright.org"));
    QApplication::setOrganizationName(QStringLiteral("Discwright"));
    DVDLibraryExtention::install();
    FontSubstitutes::install();

    AppDelegate delegate;
    if (!delegate.applicationWillFinishLaunching()) {
        const QString message = AppDelegate::alreadyRunningMessage();
        std::fprintf(stderr, "%s\n", qPrintable(message));
        // Nobody reads a box on a screen that is not shown. It waits: the program ends right after,
        // before any event loop or worker has started.
        if (QApplication::platformName() != QLatin1String("offscreen"))
            MessageBoxAlerts::presenter().runModal(
                Alert::ok(Alert::Style::Information, QApplication::applicationName(), message),
                nullptr);
        return 1;
    }
    // The one document: the File menu, the window's close and a package named on the command line.
    MainWindowDocumentHost documents(*delegate.mainWndController());
    documents.install();
    delegate.setDocumentHooks([&documents] { return documents.hasDocument(); },
                              [&documents] { documents.openFirstDocument(); });
    delegate.setQuitWithoutAskingHook([&documents] { documents.quitWithoutAsking(); });
    if (QApplication::arguments().size() > 1)
        documents.setStartupPackage(QApplication::arguments().at(1));
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int status = application.exec();
    // Background work still running (a save being abandoned, a file being read) gets the time a
    // quit has to end before the windows and the models it reads go.
    Discwright::JobRunner::shared().finish();
    return status;
}
