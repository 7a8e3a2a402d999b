/*
 * Holds the help text as a fixed table of sections and renders it in two forms. helpDocumentText
 * joins each heading and body as plain lines. writeHelpDocument lays the same sections out down A4
 * pages of a PDF. The writer is set to 72 dpi, so the pixel sizes of the fonts and the 56-unit
 * margins work as points on the page. For each section the body is measured first, so the code can
 * move heading and body together to a new page before drawing either.
 */
#include "HelpDocument.h"

#include <QFileInfo>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

namespace resourcegen {

namespace {

// Both strings are UTF-8 literals, converted with QString::fromUtf8 where they are used.
struct Section
{
    const char *title;
    const char *body;
};

// One section per stage of the work, in the order a person meets them.
const Section kSections[] = {
    {"Discwright Help",
     "Discwright turns your video files into a DVD-Video disc with an interactive menu. "
     "You work in five stages from the main window: collect titles, edit them, design the menu, "
     "preview the disc and produce it."},
    {"1. Collect titles",
     "Choose File > Add Video, or drop video files on the title list. Each file becomes a title; "
     "a title can hold several clips that play one after the other. Drag a title up or down the "
     "list to reorder it, or onto another title to add its clips at that title's end. Drag a "
     "clip to another place in its title, into another title, or between titles to make it a "
     "title of its own. A title or clip dropped outside the list and the menu page is "
     "removed."},
    {"2. Edit titles",
     "The video editor keeps the parts of a clip you choose: add trims on its timeline and drag "
     "their handles, and only the trimmed parts go on the disc, joined one after the other "
     "without fades. It also crops, rotates and flips the picture, adjusts colour, applies an "
     "effect, sets the volume and the audio track, and adds a subtitle file and a text or "
     "picture watermark. The chapter editor places chapter markers by hand or at fixed "
     "intervals."},
    {"3. Design the menu",
     "Menu pages come from the template library. Drag a title from the title list onto the menu "
     "page: dropped on an empty frame it fills that frame, dropped anywhere else on the page it "
     "gets a new frame there. Video files dropped on the page become titles with frames of their "
     "own. Drag an item to move it (guides show where it lines up with the others), drag its "
     "handles to resize it, or nudge it with the arrow keys. Choose Add Frame to draw an empty "
     "frame where you click; Escape leaves it without one. When you add more titles than the "
     "page has empty frames, each further title gets a new frame on the same page: the first "
     "four in a two-by-two grid, the others stepping down and to the right from the upper left "
     "one. A page takes at most 12 titles on a 16:9 disc and 18 on a 4:3 disc, the play button "
     "counting as one while it is shown; Burn says so when a page holds more. For more titles, "
     "select a title's frame on the main page and choose Create Submenu in the bar beside it: "
     "the frame then opens a page of its own, where you place further titles. Choose the "
     "background, music, buttons and text of each page."},
    {"4. Preview",
     "Preview plays the disc from its first menu, or from the warning video when there is one. "
     "Move the pointer over a menu button to highlight it, and click it to play its title or "
     "open its page. Play and pause, previous, next, menu and the seek bar work while a title "
     "plays."},
    {"5. Produce",
     "Pick the disc type and the quality; the gauge shows how much of the disc the project fills. "
     "Burn opens the production settings: burn one or more discs, or write a DVD folder, a "
     ".dvdmedia folder or an ISO image. The disc name must stay under 32 bytes, and the output "
     "disk needs more than two and a half times the estimated size free."},
};

} // namespace

QString helpDocumentFileName()
{
    return QStringLiteral("Discwright Help.pdf");
}

QString helpDocumentText()
{
    QStringList paragraphs;
    for (const Section &section : kSections)
        paragraphs << QString::fromUtf8(section.title) << QString::fromUtf8(section.body);
    // Two sections would give four lines (title, body, title, body) joined by newlines, with no
    // newline at the end.
    return paragraphs.join(QLatin1Char('\n'));
}

// error is written through without a check on each failure path, so callers must pass a pointer to
// a string.
bool writeHelpDocument(const QString &path, QString *error)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi an A4 page is about 595 x 842 device units. After the 56-unit margins, the text
    // area is roughly 483 wide and 730 high.
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("Discwright Help"));
    writer.setCreator(QStringLiteral("Discwright"));
    QPainter painter;
    // begin fails when the writer cannot open its output, so a path that cannot be written is
    // reported here before anything is drawn.
    if (!painter.begin(&writer)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    const QRect page = painter.viewport().adjusted(56, 56, -56, -56);
    QFont heading;
    heading.setPixelSize(20);
    heading.setBold(true);
    QFont text;
    text.setPixelSize(12);
    int y = page.top();
    for (const Section &section : kSections) {
        const QString body = QString::fromUtf8(section.body);
        painter.setFont(text);
        // The body is measured in the text font and wrapped at the page width before it is drawn,
        // so the page-break test knows its height. It sits 36 units below the heading's top.
        const QRect bodyBox = painter.boundingRect(
            QRect(page.left(), y + 36, page.width(), page.bottom() - y), Qt::TextWordWrap, body);
        // A heading never stands alone at the foot of a page: it moves over with its text.
        if (y + 36 + bodyBox.height() > page.bottom()) {
            writer.newPage();
            y = page.top();
        }
        painter.setFont(heading);
        // The heading box is 30 high and the step below is 36, which leaves 6 units between the
        // heading and its body.
        const QRect headingBox(page.left(), y, page.width(), 30);
        painter.drawText(
            headingBox, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(section.title));
        y += 36;
        painter.setFont(text);
        painter.drawText(
            QRect(page.left(), y, page.width(), bodyBox.height()), Qt::TextWordWrap, body);
        // Each section ends 24 units above the next heading.
        y += bodyBox.height() + 24;
    }
    painter.end();
    // The file is checked only after end(), once the writer has finished the PDF, so a size of
    // zero means the file was never really written.
    if (QFileInfo(path).size() <= 0) {
        *error = QStringLiteral("%1 came out empty").arg(path);
        return false;
    }
    return true;
}

} // namespace resourcegen
