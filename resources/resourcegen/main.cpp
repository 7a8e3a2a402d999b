// resourcegen: writes the application shell's resources from code, so every picture and document
// is the project's own and comes out the same on every build.
//
//   resourcegen <output folder> <FormatData.plist> <FormatInfo.plist>
//
// Into the output folder go "preview_dvd.png", "preview_dvd 2.png", "Previous.png",
// "Previous 2.png", "DefaultImage.png", "CropDrag2.png", "resize-left-right-cursor.png",
// "resize-rotate-cursor.png", "expand_off.png", "expand_on.png", "Edit.png", the chapter and
// video editors' pictures, one "<ImageName>.png" for every item of the format list, and the help
// PDF.

#include "ChapterArt.h"
#include "DialogArt.h"
#include "HelpDocument.h"
#include "ListArt.h"
#include "ShellArt.h"
#include "VideoEditArt.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

using namespace resourcegen;

namespace {

// Reports the message on stderr with the program's name in front and returns 1, so main can end
// with return fail(...). Usage errors return 2 instead.
int fail(const QString &message)
{
    std::fprintf(stderr, "resourcegen: %s\n", qPrintable(message));
    return 1;
}

bool save(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces path only on commit. Because &&
    // short-circuits, a failed open or PNG encoding never commits and leaves any earlier file at
    // path untouched.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    // arguments() includes the program name, so 4 means exactly three operands.
    if (args.size() != 4) {
        std::fprintf(stderr,
                     "usage: resourcegen <output folder> <FormatData.plist> <FormatInfo.plist>\n");
        return 2;
    }
    const QDir output(args.at(1));
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    if (!QDir().mkpath(output.absolutePath()))
        return fail(QStringLiteral("cannot create %1").arg(output.absolutePath()));

    QString error;
    const QVariant formatList = platform::PropertyList::fromFile(args.at(2), &error);
    // Anything other than a dictionary at the top, whether from a failed read or a different root
    // type, stops the run with the file name and the text fromFile left in error.
    if (formatList.typeId() != QMetaType::QVariantMap)
        return fail(QStringLiteral("%1: %2").arg(args.at(2), error));
    const QVariant formatInfo = platform::PropertyList::fromFile(args.at(3), &error);
    if (formatInfo.typeId() != QMetaType::QVariantMap)
        return fail(QStringLiteral("%1: %2").arg(args.at(3), error));

    // Each group stops at its first failed save. Pictures already written stay on disk, and later
    // groups are not attempted.
    if (!save(drawPreviewButton(true), output.filePath("preview_dvd.png"))
        || !save(drawPreviewButton(false), output.filePath("preview_dvd 2.png"))
        || !save(drawPreviousButton(true), output.filePath("Previous.png"))
        || !save(drawPreviousButton(false), output.filePath("Previous 2.png"))
        || !save(drawDefaultImage(), output.filePath("DefaultImage.png"))
        || !save(drawCropDragHandle(), output.filePath("CropDrag2.png"))
        || !save(drawResizeLeftRightCursor(), output.filePath("resize-left-right-cursor.png"))
        || !save(drawResizeRotateCursor(), output.filePath("resize-rotate-cursor.png")))
        return fail(QStringLiteral("cannot write the shell pictures to %1").arg(output.path()));
    // The chapter editor's pictures.
    if (!save(drawEditPlay(), output.filePath("EditPlay.png"))
        || !save(drawEditPause(), output.filePath("EditPause.png"))
        || !save(drawChapterProgressBack(), output.filePath("chapter_playProgressBack.png"))
        || !save(drawChapterProgressButton(), output.filePath("chapter_playProgressBtn.png"))
        || !save(drawChapterMarker(false), output.filePath("chapter_not_select.png"))
        || !save(drawChapterMarker(true), output.filePath("chapter_select.png")))
        return fail(QStringLiteral("cannot write the chapter pictures to %1").arg(output.path()));
    // The video editor's pictures.
    for (const char *name :
         {"video_edit_play", "video_edit_pause", "video_edit_preview", "video_edit_preview_stop"})
        if (!save(drawVideoEditButton(QString::fromUtf8(name)),
                  output.filePath(name + QString(".png"))))
            return fail(QStringLiteral("cannot write %1.png").arg(QString::fromUtf8(name)));
    if (!save(drawVideoEditProgressBack(), output.filePath("ve_playProgressBack.png"))
        || !save(drawVideoEditProgressButton(), output.filePath("ve_playProgressBtn.png"))
        || !save(drawVideoEditTrimHandle(true), output.filePath("ve_trim_left.png"))
        || !save(drawVideoEditTrimHandle(false), output.filePath("ve_trim_right.png"))
        || !save(drawVideoEditTrimBody(true), output.filePath("ve_trim_select.png"))
        || !save(drawVideoEditTrimBody(false), output.filePath("ve_trim_not_select.png")))
        return fail(
            QStringLiteral("cannot write the video editor pictures to %1").arg(output.path()));
    // The title list's row buttons.
    if (!save(drawExpandButton(false), output.filePath("expand_off.png"))
        || !save(drawExpandButton(true), output.filePath("expand_on.png"))
        || !save(drawEditButton(), output.filePath("Edit.png")))
        return fail(QStringLiteral("cannot write the list pictures to %1").arg(output.path()));
    // The page and disc dialogs' pictures.
    for (const char *name :
         {"player_progress_bar_background", "player_progress_bar", "player_progress_bar_segment"})
        if (!save(drawTrimBarLayer(QString::fromUtf8(name)),
                  output.filePath(name + QString(".png"))))
            return fail(QStringLiteral("cannot write %1.png").arg(QString::fromUtf8(name)));
    // Each name is both the drawPlayerButton argument and the file name, with ".png" added.
    for (const char *name :
         {"library_player_play", "library_player_pause", "Play", "Pause", "Preview", "StopPreview"})
        if (!save(drawPlayerButton(QString::fromUtf8(name)),
                  output.filePath(name + QString(".png"))))
            return fail(QStringLiteral("cannot write %1.png").arg(QString::fromUtf8(name)));
    if (!save(drawTrimBarPoint(), output.filePath("player_progress_point.png"))
        || !save(drawTrimHandle(true), output.filePath("player_trim_left.png"))
        || !save(drawTrimHandle(false), output.filePath("player_trim_right.png"))
        || !save(drawTestBackImage(), output.filePath("TestBackImage.png"))
        || !save(drawPreviewColorBack(), output.filePath("PreviewColorBack.png")))
        return fail(QStringLiteral("cannot write the dialog pictures to %1").arg(output.path()));

    // formatInfo is keyed by an item's Title. formatList maps category names, which go unused, to
    // dictionaries whose "ItemsArray" lists the items.
    const QVariantMap formats = formatInfo.toMap();
    const QVariantMap categories = formatList.toMap();
    // Iterating a QVariantMap visits its values in key order, so categories are processed sorted
    // by name.
    for (const QVariant &category : categories) {
        for (const QVariant &item : category.toMap().value("ItemsArray").toList()) {
            const QVariantMap entry = item.toMap();
            const QString title = entry.value("Title").toString();
            const QString imageName = entry.value("ImageName").toString();
            // An item with no ImageName, or whose Title has no description in formatInfo, stops
            // the whole run and names the title.
            if (imageName.isEmpty() || !formats.contains(title))
                return fail(QStringLiteral("format item \"%1\" has no picture name or no "
                                           "description")
                                .arg(title));
            const QVariantMap description = formats.value(title).toMap();
            // The key names are used exactly as they are spelled in the description. A missing key
            // gives an empty extension or false.
            const QImage badge = drawFormatBadge(description.value("PathExtention").toString(),
                                                 description.value("IsVideo").toBool());
            // Two items sharing an ImageName write the same file, and the later one overwrites the
            // earlier.
            if (!save(badge, output.filePath(imageName + ".png")))
                return fail(QStringLiteral("cannot write %1.png").arg(imageName));
        }
    }

    // On failure writeHelpDocument leaves its reason in error, which fail prints.
    if (!writeHelpDocument(output.filePath(helpDocumentFileName()), &error))
        return fail(error);
    // Reaching this line means every picture and the help PDF were written.
    return 0;
}
