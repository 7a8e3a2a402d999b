/*
 * Builds the dvdauthor control document for a DVD library as one string. authorContent puts
 * together the video manager's first-play commands and one title set, whose menu domain gets one
 * chain per page from menuChain plus a root chain, and whose title domain gets one chain per title
 * from titleChain. Every jump in those chains comes from actionForDVDElement, which finds a page,
 * chapter or title by its position in the library and turns it into a 1-based jump. Chapter jumps
 * and the chapter times in the title chains both come from TitleChapterPoints, so the chapter
 * numbers in the jumps match the cells dvdauthor builds.
 */
#include "Platterkit/authoring/DVDAuthorXML.h"

#include "Platterkit/authoring/MenuButtons.h"
#include "Platterkit/authoring/TitleChapterPoints.h"
#include "Platterkit/model/DVDChapterVideo.h"
#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDTitleResource.h"
#include "Platterkit/model/DVDTitleVideo.h"
#include "Platterkit/tools/AuthorLog.h"

#include <algorithm>

namespace {

// Returned wherever a target cannot be resolved, so every action slot still gets a command
// dvdauthor can read.
const QString kNothing = QStringLiteral("g3=0;");

} // namespace

DVDAuthorXML::DVDAuthorXML(const DVDLibrary &library)
    : m_library(library)
{}

DVDAuthorXML::~DVDAuthorXML() = default;

QString DVDAuthorXML::customDVDMenuVideoOptions() const
{
    return m_library.customDVDMenuVideoOptions();
}

QString DVDAuthorXML::dvdCellTimeString(double seconds)
{
    // Whole milliseconds, truncated toward zero; out-of-range input is held to what fits.
    const double limit = 9.0e15;
    // The clamp keeps the product inside qint64 before the cast. Example: 3725.678 s gives ms
    // 3725678, so hours 1, minutes 62 % 60 = 2, seconds 3725 % 60 = 5 and hundredths 678 / 10 =
    // 67, which prints as "01:02:05.67".
    const qint64 ms = qint64(std::clamp(seconds * 1000.0, -limit, limit));
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (ms / 60000) % 60;
    const qint64 secs = (ms / 1000) % 60;
    const qint64 hundredths = (ms % 1000) / 10;
    return QString::asprintf("%02lld:%02lld:%02lld.%02lld", hours, minutes, secs, hundredths);
}

// The object's type picks the branch. The number comes from the object's position in the library's
// menu or title list plus one, because dvdauthor counts from 1.
QString DVDAuthorXML::actionForDVDElement(const ObjectRef &object) const
{
    if (!object)
        return kNothing;
    if (platform::conformsTo<DVDMenuPage>(object)) {
        const qsizetype index = m_library.indexOfMenu(object);
        return index < 0 ? kNothing : QStringLiteral("jump menu %1;").arg(index + 1);
    }
    if (platform::conformsTo<DVDChapterVideo>(object)) {
        // A chapter is resolved through its owning title. It needs both the title's place on the
        // disc and its own place among that title's chapters, otherwise it gets the do-nothing
        // command.
        const ObjectRef title = m_library.getTitleForChapter(object);
        const qsizetype titleIndex = platform::indexOfObject(m_library.titles(), title);
        const DVDTitleVideo *video = platform::conformsTo<DVDTitleVideo>(title);
        const qsizetype chapterIndex
            = video ? platform::indexOfObject(video->chapters(), object) : -1;
        if (titleIndex < 0 || chapterIndex < 0)
            return kNothing;
        // The chapter of the disc it plays in: a chapter left out or folded has none of its own.
        return QStringLiteral("jump title %1 chapter %2;")
            .arg(titleIndex + 1)
            .arg(TitleChapterPoints::forTitle(*video, m_library).discChapter(chapterIndex));
    }
    if (platform::conformsTo<DVDTitleResource>(object)
        || platform::conformsTo<DVDTitleVideo>(object)) {
        const qsizetype index = platform::indexOfObject(m_library.titles(), object);
        return index < 0 ? kNothing : QStringLiteral("jump title %1;").arg(index + 1);
    }
    return kNothing;
}

QString DVDAuthorXML::actionForJumpButton(const ObjectRef &element) const
{
    return actionForDVDElement(m_library.jumpForActionItem(element));
}

QString DVDAuthorXML::actionForMenuPostItem(const ObjectRef &page) const
{
    return actionForDVDElement(m_library.jumpForActionItem(page));
}

// With menus, g2=1 makes the root chain skip its "g1=0", so the viewer returns to the page last
// shown rather than to page 1.
QString DVDAuthorXML::actionForTitlePostJump(const ObjectRef &next) const
{
    if (next)
        return actionForDVDElement(next);
    return m_library.noMenu() ? QStringLiteral("g1=1;g2=1;")
                              : QStringLiteral("g2=1;call menu entry root;");
}

QString DVDAuthorXML::actionForChapterVideo(const ObjectRef &) const
{
    return kNothing;
}

QString DVDAuthorXML::authorContent() const
{
    // An aspect type of 1 means widescreen; any other value writes 4:3. The picture height comes
    // from the library's DVD video size.
    const QString aspect
        = m_library.aspectType() == 1 ? QStringLiteral("16:9") : QStringLiteral("4:3");
    const QString height = QString::number(m_library.dvdVideoSize().height());
    const QString audio = QStringLiteral("<audio lang=\"en\" />");

    QString titles
        = QStringLiteral("<video aspect=\"%1\" resolution=\"720x%2\" />").arg(aspect, height)
          + audio;
    // Put at the start of every chain except the warning title's. When the library has no warning
    // title, the guard's command is the do-nothing command, so the guard has no effect.
    const QString warningGuard
        = QStringLiteral("if (g5 != 93) ") + actionForDVDElement(m_library.getWarningTitle());
    // Setting g5 here stops the guard from firing again. Playback then goes on to title 1 or to
    // the root menu, as the first-play option says.
    const QString warningEnd
        = QStringLiteral("g5=93; ")
          + (m_library.playFirstTitle() ? QStringLiteral("jump title 1;")
                                        : QStringLiteral("call menu entry root;"));
    const ObjectList titleList = m_library.titles();
    for (qsizetype t = 0; t < titleList.size(); ++t)
        titles += titleChain(titleList[t], t, warningGuard, warningEnd);

    // With noMenu, the menu domain holds only its video line and the root chain, and the root
    // jumps straight to title 1.
    const DVDMenuList pages = m_library.noMenu() ? DVDMenuList() : m_library.menus();
    QString menus = QStringLiteral("<video aspect=\"%1\" resolution=\"720x%2\" %3 />")
                        .arg(aspect, height, customDVDMenuVideoOptions())
                    + audio;
    for (qsizetype m = 0; m < pages.size(); ++m) {
        // The library position m is passed even when earlier entries are null, so stream and
        // button names follow the library's indices.
        if (pages[m])
            menus += menuChain(pages[m], m);
    }

    // The root is added after all pages, so "jump menu k" still reaches page k. Example with 3
    // pages: one "if (g1 == k) jump menu k;" for k = 1 to 3, then "if (g1 == 0 || g1 > 3) jump
    // menu 1;".
    QString root
        = QStringLiteral("<pgc entry=\"root\"><pre> if (g2 == 0) g1=0; g2=0; ") + warningGuard;
    if (!pages.isEmpty()) {
        for (qsizetype k = 1; k <= pages.size(); ++k)
            root += QStringLiteral("if (g1 == %1) jump menu %1;").arg(k);
        root += QStringLiteral("if (g1 == 0 || g1 > %1) jump menu 1;").arg(pages.size());
    } else {
        root += QStringLiteral("jump title 1;");
    }
    root += QStringLiteral("</pre></pgc>\n");
    menus += root;

    // When the first title plays at once, g4=1 marks the auto-play sequence that the title chains
    // test. The fpc first clears all five registers.
    const QString firstPlay = m_library.playFirstTitle()
                                  ? QStringLiteral("g4=1;jump title 1;")
                                  : QStringLiteral("jump titleset 1 menu entry root;");
    const QString manager
        = QStringLiteral("<vmgm><fpc>g1=0;g2=0;g3=0;g4=0;g5=0; %1</fpc></vmgm>").arg(firstPlay);
    const QString titleSet
        = QStringLiteral("<titleset><menus>\n%1\n</menus><titles>\n%2\n</titles></titleset>")
              .arg(menus, titles);
    return QStringLiteral("<dvdauthor>\n%1\n%2\n</dvdauthor>").arg(manager, titleSet);
}

QString DVDAuthorXML::titleChain(const ObjectRef &title,
                                 qsizetype titleIndex,
                                 const QString &warningGuard,
                                 const QString &warningEnd) const
{
    // The warning title gets no guard. Its own pre would jump to itself over and over, because g5
    // is set only in its post.
    const bool warning = DVDTitleVideo::isWarningTitle(title);
    QString chain = QStringLiteral("<pgc>");
    // Every title but the warning title first plays the warning title once.
    if (!warning)
        chain += QStringLiteral("<pre> %1 </pre>").arg(warningGuard);

    if (const DVDTitleVideo *video = platform::conformsTo<DVDTitleVideo>(title)) {
        // The first picture of every chapter but the first, which the title conversion began a
        // group of pictures on: listed at its own time, dvdauthor starts the chapter's cell on
        // that group rather than on the one before.
        const TitleChapterPoints points = TitleChapterPoints::forTitle(*video, m_library);
        QStringList starts;
        // Picture 0 is never in startPictures, so the first chapter needs no listed time.
        for (const int64_t picture : points.startPictures())
            starts.append(points.cellTime(picture));
        if (!points.leftOut().isEmpty())
            qCWarning(Platterkit::lcAuthor).noquote()
                << QStringLiteral("title %1 has %2 chapter points; a DVD title carries %3 "
                                  "chapters, so those at %4 were left out")
                       .arg(titleIndex + 1)
                       .arg(video->chapters().size())
                       .arg(TitleChapterPoints::kMaxChapters)
                       .arg(points.cellTimes(points.leftOut()));
        if (!points.folded().isEmpty())
            qCWarning(Platterkit::lcAuthor).noquote()
                << QStringLiteral("title %1: the chapter points at %2 fall within 0.4 s of the "
                                  "one before or of the end and join the chapter before")
                       .arg(titleIndex + 1)
                       .arg(points.cellTimes(points.folded()));
        const QString attribute = starts.isEmpty()
                                      ? QString()
                                      : QStringLiteral("chapters=\"%1\"").arg(starts.join(u','));
        // Stream names use the 0-based index, while jumps use index + 1.
        chain += QStringLiteral("<vob file=\"title%1.dvd\" %2 />").arg(titleIndex).arg(attribute);
    } else {
        chain += QStringLiteral("<vob file=\"title%1.dvd\" />").arg(titleIndex);
    }

    const ObjectRef next = m_library.jumpForActionItem(title);
    if (warning) {
        chain += QStringLiteral("<post>%1</post>").arg(warningEnd);
    } else if (!m_library.noMenu() && m_library.autoPlayVideos() > titleIndex) {
        chain += QStringLiteral("<post>if ( g4 gt 0 ){%1}else{%2}</post>")
                     .arg(actionForTitlePostJump(m_library.jumpForAutoPlayVideoPostItem(title)),
                          actionForTitlePostJump(next));
    } else {
        chain += QStringLiteral("<post>g4=0;%1</post>").arg(actionForTitlePostJump(next));
    }
    chain += QStringLiteral("</pgc>\n");
    return chain;
}

QString DVDAuthorXML::menuChain(const DVDMenuRef &page, qsizetype pageIndex) const
{
    using Platterkit::MenuButtons;
    QString chain = QStringLiteral("<pgc>");
    // Keeps the highlighted button when the page is shown again, limited to the buttons it has.
    chain += QStringLiteral("<pre>g1=%1;g3=0;g4=0;g3=button;g3=g3/1024; if ( g3 lt 1 || g3 gt %2 ) "
                            "g3=1;g3=g3*1024;button=g3; </pre>")
                 .arg(pageIndex + 1)
                 .arg(MenuButtons::buttonCount(*page));
    chain += QStringLiteral("<vob file=\"menu%1.dvd\" />").arg(pageIndex);
    const DVDMenuItemList items = page->items();
    for (qsizetype j = 0; j < items.size(); ++j) {
        // j counts every item, including those skipped here, so button names match the ones
        // MenuButtons gives the spumux step.
        if (!MenuButtons::becomesButton(items[j]))
            continue;
        chain += QStringLiteral("<button name=\"%1\"> g4=0;%2 </button>")
                     .arg(MenuButtons::buttonName(pageIndex, j), actionForJumpButton(items[j]));
    }
    chain += QStringLiteral("<post>%1</post>").arg(actionForMenuPostItem(page));
    chain += QStringLiteral("</pgc>\n");
    return chain;
}
