/*
 * Reads a finished disc in two ways. listDisc runs lsdvd, trims and escapes its XML, and walks it
 * with small per-element readers that share one QXmlStreamReader; each reader consumes its own
 * element's children and skips any it does not know. walkMenuButtons calls pressButton once per
 * button. Each call opens the disc afresh with libdvdnav, plays it block by block to the first
 * menu that has buttons, presses the button and follows playback until a title-set title starts.
 * The button count from the first press sets how many presses follow.
 */
#include "bench/JourneyDisc.h"

#include <QFileInfo>
#include <QProcess>
#include <QXmlStreamReader>
#include <algorithm>
#include <dvdnav/dvdnav.h>
#include <functional>

namespace journey {

namespace {

// The text of the element the reader stands on, its children skipped.
QString elementText(QXmlStreamReader &xml)
{
    // SkipChildElements leaves the reader on the element's end tag, which readChildren's next
    // readNextStartElement needs; trimmed drops any surrounding whitespace.
    return xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
}

// Reads the children of the element the reader stands on, handing each child's name to each.
void readChildren(QXmlStreamReader &xml, const std::function<void(const QString &)> &each)
{
    // readNextStartElement returns false at the parent's end tag, which ends the loop. Each
    // handler must consume its child fully, by reading its text, descending or skipping, or the
    // next call would descend into that child instead of moving to its sibling.
    while (xml.readNextStartElement())
        each(xml.name().toString());
}

DiscAudio readAudio(QXmlStreamReader &xml)
{
    DiscAudio audio;
    // A missing child leaves its default (an empty string or 0 channels); a channel count that is
    // not a number also gives 0 from toInt.
    readChildren(xml, [&](const QString &name) {
        if (name == QLatin1String("langcode"))
            audio.langcode = elementText(xml);
        else if (name == QLatin1String("format"))
            audio.format = elementText(xml);
        else if (name == QLatin1String("channels"))
            audio.channels = elementText(xml).toInt();
        else
            xml.skipCurrentElement();
    });
    return audio;
}

double readChapterLength(QXmlStreamReader &xml)
{
    double length = 0.0;
    // Only the length is kept, so chapterSeconds gets one entry per chapter element in listing
    // order.
    readChildren(xml, [&](const QString &name) {
        if (name == QLatin1String("length"))
            length = elementText(xml).toDouble();
        else
            xml.skipCurrentElement();
    });
    return length;
}

QString readSubpictureLanguage(QXmlStreamReader &xml)
{
    QString language;
    readChildren(xml, [&](const QString &name) {
        if (name == QLatin1String("langcode"))
            language = elementText(xml);
        else
            xml.skipCurrentElement();
    });
    return language;
}

DiscTitle readTrack(QXmlStreamReader &xml)
{
    DiscTitle title;
    // audio, chapter and subp repeat and are appended in order, so the list positions follow the
    // listing's order.
    readChildren(xml, [&](const QString &name) {
        if (name == QLatin1String("ix"))
            title.number = elementText(xml).toInt();
        else if (name == QLatin1String("length"))
            title.lengthSeconds = elementText(xml).toDouble();
        else if (name == QLatin1String("format"))
            title.format = elementText(xml);
        else if (name == QLatin1String("aspect"))
            title.aspect = elementText(xml);
        else if (name == QLatin1String("audio"))
            title.audio << readAudio(xml);
        else if (name == QLatin1String("chapter"))
            title.chapterSeconds << readChapterLength(xml);
        else if (name == QLatin1String("subp"))
            title.subpictureLanguages << readSubpictureLanguage(xml);
        else
            xml.skipCurrentElement();
    });
    return title;
}

// The title a press of button (1-based) on the first menu with buttons leads to; 0 when none.
// *buttons gets the menu's button count; false with *error when the disc cannot be played.
bool pressButton(const QString &disc, int button, int *buttons, int *title, QString *error)
{
    dvdnav_t *nav = nullptr;
    // A fresh open on every call makes each press start from the disc's first-play program, not
    // from where the previous press left the player.
    if (dvdnav_open(&nav, QFile::encodeName(disc).constData()) != DVDNAV_STATUS_OK) {
        *error = QStringLiteral("libdvdnav cannot open %1").arg(disc);
        return false;
    }
    dvdnav_set_readahead_flag(nav, 1);
    dvdnav_set_PGC_positioning_flag(nav, 1);
    *title = 0;
    bool pressed = false;
    bool ok = true;
    uint8_t block[DVD_VIDEO_LB_LEN];
    // A disc of a few minutes has far fewer blocks: a walk that does not end is a loop.
    for (int read = 0; read < 400000; ++read) {
        int32_t event = 0;
        int32_t length = 0;
        if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK) {
            *error = QString::fromUtf8(dvdnav_err_to_string(nav));
            ok = false;
            break;
        }
        if (event == DVDNAV_STOP)
            break;
        // Skipping stills and waits lets the walk move on without the player holding in real time.
        if (event == DVDNAV_STILL_FRAME) {
            dvdnav_still_skip(nav);
            continue;
        }
        if (event == DVDNAV_WAIT) {
            dvdnav_wait_skip(nav);
            continue;
        }
        // Only menu-domain nav packets are examined, and only before the press. The highlight
        // status bits must be set, and the low six bits of btn_ns give the count; for example,
        // btn_ns 0x44 gives 4 buttons.
        if (event == DVDNAV_NAV_PACKET && !pressed && dvdnav_is_domain_vts(nav) == 0) {
            pci_t *pci = dvdnav_get_current_nav_pci(nav);
            if (pci && (pci->hli.hl_gi.hli_ss & 0x3) != 0 && (pci->hli.hl_gi.btn_ns & 0x3f) > 0) {
                *buttons = pci->hli.hl_gi.btn_ns & 0x3f;
                // A button past the count is not pressed; the call returns true with *title still
                // 0.
                if (button > *buttons)
                    break;
                dvdnav_button_select_and_activate(nav, pci, button);
                pressed = true;
            }
            continue;
        }
        // After the press, the first cell or title-set change that lands in a title-set domain
        // with a positive title number ends the walk; changes that stay in menus let the player
        // run on.
        if (pressed && (event == DVDNAV_CELL_CHANGE || event == DVDNAV_VTS_CHANGE)
            && dvdnav_is_domain_vts(nav) != 0) {
            int32_t number = 0;
            int32_t part = 0;
            if (dvdnav_current_title_info(nav, &number, &part) == DVDNAV_STATUS_OK && number > 0) {
                *title = number;
                break;
            }
        }
    }
    dvdnav_close(nav);
    // false only when a block read failed; reaching the 400000-block cap still returns true.
    return ok;
}

} // namespace

DiscListing listDisc(const QString &disc)
{
    DiscListing listing;
    QProcess lsdvd;
    // -v -a -c -s ask for video, audio, chapter and subpicture details, and -Ox asks for XML.
    lsdvd.start(QStringLiteral("lsdvd"),
                {QStringLiteral("-v"),
                 QStringLiteral("-a"),
                 QStringLiteral("-c"),
                 QStringLiteral("-s"),
                 QStringLiteral("-Ox"),
                 disc});
    // A failed start, a run longer than 60 s or a nonzero exit all return with ok false and
    // lsdvd's error output.
    if (!lsdvd.waitForFinished(60000) || lsdvd.exitCode() != 0) {
        listing.error = QStringLiteral("lsdvd failed: %1")
                            .arg(QString::fromLocal8Bit(lsdvd.readAllStandardError()));
        return listing;
    }
    // libdvdread prints its notices on the same output before the listing; lsdvd prints the
    // disc's own names unescaped (nothing checked here lies in them).
    QByteArray out = lsdvd.readAllStandardOutput();
    // indexOf gives -1 when there is no XML declaration; the max clamps that to 0, which keeps the
    // whole output.
    out = out.mid(std::max<qsizetype>(0, out.indexOf("<?xml")));
    // Every ampersand becomes an entity so that unescaped names do not stop the parser.
    out.replace("&", "&amp;");
    QXmlStreamReader xml(out);
    // Only a root named lsdvd is read; any other root leaves titles empty.
    if (xml.readNextStartElement() && xml.name() == QLatin1String("lsdvd")) {
        readChildren(xml, [&](const QString &name) {
            if (name == QLatin1String("track"))
                listing.titles << readTrack(xml);
            else
                xml.skipCurrentElement();
        });
    }
    // A parse error is reported before the empty-list check.
    if (xml.hasError()) {
        listing.error = QStringLiteral("lsdvd's listing does not read: %1").arg(xml.errorString());
        return listing;
    }
    listing.ok = !listing.titles.isEmpty();
    if (!listing.ok)
        listing.error = QStringLiteral("lsdvd lists no title");
    return listing;
}

MenuWalk walkMenuButtons(const QString &disc)
{
    MenuWalk walk;
    // A missing path gets a plain error here rather than libdvdnav's.
    if (!QFileInfo::exists(disc)) {
        walk.error = QStringLiteral("%1 does not exist").arg(disc);
        return walk;
    }
    int buttons = 0;
    // The first run reports the count, and each further button gets its own fresh open; for
    // example, 3 buttons give three opens and three entries.
    for (int button = 1;; ++button) {
        int title = 0;
        if (!pressButton(disc, button, &buttons, &title, &walk.error))
            return walk;
        // Still 0 means no run saw a menu with buttons.
        if (buttons == 0) {
            walk.error = QStringLiteral("no menu with buttons is shown");
            return walk;
        }
        walk.titleOfButton << title;
        if (button >= buttons)
            break;
    }
    // The count from the last run.
    walk.buttons = buttons;
    walk.ok = true;
    return walk;
}

} // namespace journey
