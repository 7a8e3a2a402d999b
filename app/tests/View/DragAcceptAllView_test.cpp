// The view that takes any drop of files: the copy answer over it, the names in the log, and the
// files left as they were.

#include "app/View/DragAcceptAllView.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The instance is created on the first call and never destroyed, so every test in the process
// shares it. The widgets below need it to exist before they are built. argc and argv are static
// because QApplication keeps references to them for as long as it lives.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "Discwright";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// The shell's log lines written while it lives.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_lines.clear();
        // The handler is a captureless lambda so that it converts to a QtMessageHandler function
        // pointer. It therefore cannot reach this object and writes to the static s_lines.
        // Messages of any other category are dropped, not passed on, until the destructor puts the
        // saved handler back.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &text) {
                if (context.category && QByteArray(context.category) == "discwright.app.shell")
                    s_lines << text;
            });
    }
    ~LogRecorder() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // This list is shared by every recorder. The constructor clears it, so only one recorder at a
    // time gives a meaningful log.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

struct Answers
{
    bool entered = false;
    bool moved = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Enter, move and drop of mime over the view, as a drag from another application brings them.
Answers dragOver(DragAcceptAllView &view, QMimeData &mime, Qt::DropActions offered)
{
    // The point lies inside the 100 by 80 view of the first test.
    const QPoint at(20, 20);
    Answers answers;
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    // After sendEvent, isAccepted reports whether the view's handler accepted the event.
    answers.entered = enter.isAccepted();
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    answers.moved = move.isAccepted();
    // Unlike the enter and move events, QDropEvent takes a QPointF.
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    answers.dropped = drop.isAccepted();
    // The action the view set on the drop, which may differ from any single action that was
    // offered.
    answers.action = drop.dropAction();
    return answers;
}

TEST(DragAcceptAllView, AnyDropOfFilesIsTakenAsACopyAndOnlyNamedInTheLog)
{
    application();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QStringList paths = {folder.filePath(QStringLiteral("clip one.mp4")),
                               folder.filePath(QStringLiteral("notes.txt")),
                               folder.filePath(QStringLiteral("missing.vob"))};
    // Only the first two paths get files. The third stays missing, so the log is shown to name a
    // path that does not exist.
    for (int i = 0; i < 2; ++i) {
        QFile file(paths[i]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These are 10 bytes, the size checked at the end.
        file.write("some bytes");
    }
    // The time is read before any drop, so a later write to the file would show as a changed time.
    const QDateTime modified = QFileInfo(paths[0]).lastModified();

    DragAcceptAllView view;
    view.resize(100, 80);
    EXPECT_TRUE(view.acceptDrops());

    struct Row
    {
        const char *name;
        Qt::DropActions offered;
    };
    const Row rows[] = {
        {"a copy offered", Qt::CopyAction},
        {"a copy or a move offered", Qt::CopyAction | Qt::MoveAction},
        {"copy, move and link offered", Qt::CopyAction | Qt::MoveAction | Qt::LinkAction},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        // The recorder is made afresh for each row, so each row's log starts empty.
        LogRecorder log;
        const Answers answers = dragOver(view, mime, row.offered);
        EXPECT_TRUE(answers.entered);
        EXPECT_TRUE(answers.moved);
        EXPECT_TRUE(answers.dropped);
        // Every offered set answers with a copy, even when move or link is offered as well.
        EXPECT_EQ(answers.action, Qt::CopyAction);
        EXPECT_EQ(log.lines(),
                  QStringList({QStringLiteral("get ") + paths[0],
                               QStringLiteral("get ") + paths[1],
                               QStringLiteral("get ") + paths[2]}));
    }
    // Nothing is done with the files.
    EXPECT_TRUE(QFileInfo::exists(paths[0]));
    EXPECT_EQ(QFileInfo(paths[0]).size(), 10);
    EXPECT_EQ(QFileInfo(paths[0]).lastModified(), modified);
    EXPECT_FALSE(QFileInfo::exists(paths[2]));
    // The folder still holds just the two files written, so no drop created the missing one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(DragAcceptAllView, ADragWithoutFilesIsLeftToTheViewsUnderIt)
{
    application();
    DragAcceptAllView view;
    QMimeData mime;
    // Text alone, with no URLs, so the view has no files to take.
    mime.setText(QStringLiteral("just words"));
    LogRecorder log;
    const Answers answers = dragOver(view, mime, Qt::CopyAction);
    EXPECT_FALSE(answers.entered);
    EXPECT_FALSE(answers.dropped);
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
