// Show in File Manager on a private session bus (ctest runs this program under dbus-run-session):
// a stand-in file manager owns "org.freedesktop.FileManager1" on its own connection and thread and
// records the items it was asked to show. Without it the folder is opened instead (a handler for
// file addresses stands in for the desktop's opener), and with neither the workspace answers that
// nothing showed the file.

#include "app/Controller/Panels/FileManagerItems.h"
#include "app/Controller/Panels/Workspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDesktopServices>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "FileManagerItems_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// The stand-in file manager. Its slots run on its own thread, so the program's blocking call on
// the main thread gets its answer.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Answers every call with an error, as a file manager of another interface version would.
    explicit FakeFileManager(bool answersError)
        : m_answersError(answersError)
    {}
    QList<QStringList> shown() const
    {
        QMutexLocker locker(&m_lock);
        return m_shown;
    }

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        if (m_answersError) {
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no such version"));
            return;
        }
        QMutexLocker locker(&m_lock);
        m_shown << uris;
    }

private:
    const bool m_answersError;
    mutable QMutex m_lock;
    QList<QStringList> m_shown;
};

// Runs the stand-in on a thread of its own with its own bus connection, for the object's life.
class FileManagerOnBus
{
public:
    explicit FileManagerOnBus(bool answersError = false)
        : m_manager(answersError)
    {
        m_thread.start();
        m_manager.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_manager,
            [this] {
                QDBusConnection bus
                    = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
                m_registered
                    = bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                         &m_manager,
                                         QDBusConnection::ExportAllSlots)
                      && bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~FileManagerOnBus()
    {
        QMetaObject::invokeMethod(
            &m_manager,
            [this, home = QThread::currentThread()] {
                QDBusConnection bus(kConnection);
                bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
                bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
                QDBusConnection::disconnectFromBus(kConnection);
                m_manager.moveToThread(home);
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool registered() const { return m_registered; }
    QList<QStringList> shown() const { return m_manager.shown(); }

private:
    static inline const QString kConnection = QStringLiteral("fake-file-manager");
    QThread m_thread;
    FakeFileManager m_manager;
    bool m_registered = false;
};

// Takes the desktop's place for file addresses while it lives.
class FolderOpener : public QObject
{
    Q_OBJECT

public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class ShowInFileManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        Workspace::install(nullptr);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "run under dbus-run-session: "
            << QDBusConnection::sessionBus().lastError().message().toStdString();
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("Holiday clip #1.mp4"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
    QString path;
};

TEST_F(ShowInFileManager, TheFileManagerOnTheBusSelectsTheFile)
{
    FileManagerOnBus manager;
    ASSERT_TRUE(manager.registered());
    FolderOpener opener;
    EXPECT_TRUE(Workspace::shared().selectFile(path));
    ASSERT_EQ(manager.shown().size(), 1);
    EXPECT_EQ(manager.shown().first(),
              QStringList({QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}));
    EXPECT_EQ(QUrl(manager.shown().first().first()).toLocalFile(), path)
        << "the address reads back as the file, its space and # included";
    EXPECT_TRUE(opener.opened.isEmpty()) << "the folder is not opened as well";
}

TEST_F(ShowInFileManager, WithoutAFileManagerTheFolderOpens)
{
    EXPECT_FALSE(FileManagerItems::show({path}));
    FolderOpener opener;
    EXPECT_TRUE(Workspace::shared().selectFile(path));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), QUrl::fromLocalFile(folder.path()));
}

TEST_F(ShowInFileManager, AFileManagerThatAnswersAnErrorFallsBackToTheFolder)
{
    FileManagerOnBus manager(/*answersError=*/true);
    ASSERT_TRUE(manager.registered());
    EXPECT_FALSE(FileManagerItems::show({path}));
    FolderOpener opener;
    EXPECT_TRUE(Workspace::shared().selectFile(path));
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), QUrl::fromLocalFile(folder.path()));
}

TEST_F(ShowInFileManager, WithNeitherTheWorkspaceSaysNothingShowedIt)
{
    // The offscreen platform has no program for documents: openUrl fails as on a desktop without
    // any launcher.
    EXPECT_FALSE(Workspace::shared().selectFile(path));
}

} // namespace

#include "FileManagerItems_test.moc"
