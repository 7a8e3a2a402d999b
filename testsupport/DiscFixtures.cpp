/*
 * Test helpers that make DVD-compliant MPEG-2 streams by running ffmpeg through
 * fixtures::runFfmpeg, and that inspect authored discs. lsdvd's XML output is parsed into
 * DiscInfo, while libdvdread is used directly to read the first title set's menu navigation packs,
 * copy a title's sectors and read the UDF label; isoinfo gives the ISO 9660 volume id. Each reader
 * opens and closes its own disc handle or process, so the calls need no particular order and share
 * no state. Failures come back as false, null or empty results, or an error string, never as
 * exceptions.
 */
#include "testsupport/DiscFixtures.h"

#include "testsupport/FfmpegProgram.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
#include <tuple>
#include <vector>

namespace testing_support {

bool makeDvdStream(const QString &path, bool pal, bool wide, double seconds, QString *error)
{
    // PAL frames are 720x576 at 25 per second; NTSC frames are 720x480 at 30000/1001 (about 29.97)
    // per second.
    const QString size = pal ? QStringLiteral("720x576") : QStringLiteral("720x480");
    const QString rate = pal ? QStringLiteral("25") : QStringLiteral("30000/1001");
    const QString duration = QString::number(seconds);
    // Two lavfi inputs of the same duration, a test picture and a 440 Hz tone, feed one output. -g
    // 6 caps a GOP at six frames, which is 0.24 s at 25 fps. path appears twice: as ffmpeg's
    // output and as the file runFfmpeg requires to exist afterwards.
    return fixtures::runFfmpeg(
        {QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size, rate, duration),
         QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=%1").arg(duration),
         QStringLiteral("-target"),
         pal ? QStringLiteral("pal-dvd") : QStringLiteral("ntsc-dvd"),
         QStringLiteral("-aspect"),
         wide ? QStringLiteral("16:9") : QStringLiteral("4:3"),
         QStringLiteral("-g"),
         QStringLiteral("6"),
         path},
        path,
        error);
}

bool makeDvdStreamFromPicture(const QString &picturePath,
                              const QString &path,
                              bool pal,
                              bool wide,
                              double seconds,
                              QString *error)
{
    const QString duration = QString::number(seconds);
    // -loop 1 repeats the single picture endlessly and anullsrc never ends either. -t sits after
    // the inputs, so it is an output option and bounds both of them to the requested length.
    return fixtures::runFfmpeg({QStringLiteral("-loop"),
                                QStringLiteral("1"),
                                QStringLiteral("-i"),
                                picturePath,
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("anullsrc=r=48000:cl=stereo"),
                                QStringLiteral("-t"),
                                duration,
                                QStringLiteral("-target"),
                                pal ? QStringLiteral("pal-dvd") : QStringLiteral("ntsc-dvd"),
                                QStringLiteral("-aspect"),
                                wide ? QStringLiteral("16:9") : QStringLiteral("4:3"),
                                path},
                               path,
                               error);
}

QImage firstPictureOfStream(const QString &path, QSize size)
{
    // The temporary folder and first.png are removed when dir goes out of scope, which happens
    // after QImage has already loaded the file into memory.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("first.png"));
    // No error pointer is passed, so a failed decode only shows as the null image returned. The
    // scale filter forces the exact size given, whatever the source aspect.
    if (!fixtures::runFfmpeg({QStringLiteral("-i"),
                              path,
                              QStringLiteral("-frames:v"),
                              QStringLiteral("1"),
                              QStringLiteral("-vf"),
                              QStringLiteral("scale=%1:%2").arg(size.width()).arg(size.height()),
                              picture},
                             picture))
        return {};
    return QImage(picture);
}

DiscInfo readDisc(const QString &path)
{
    DiscInfo info;
    QProcess lsdvd;
    lsdvd.start(QStringLiteral("lsdvd"),
                {QStringLiteral("-v"), QStringLiteral("-c"), QStringLiteral("-Ox"), path});
    // The wait is at most 60 s. A program that never started also fails here, and errorString then
    // adds the reason to whatever stderr held.
    if (!lsdvd.waitForFinished(60000) || lsdvd.exitCode() != 0) {
        info.error = QStringLiteral("lsdvd failed: ")
                     + QString::fromLocal8Bit(lsdvd.readAllStandardError()) + lsdvd.errorString();
        return info;
    }
    // lsdvd prints a banner before the document and leaves '&' unescaped in some values.
    QString text = QString::fromUtf8(lsdvd.readAllStandardOutput());
    // indexOf gives -1 when there is no XML declaration; the max with 0 then keeps the whole text.
    text = text.mid(std::max<qsizetype>(0, text.indexOf(QLatin1String("<?xml"))));
    // The negative lookahead rewrites only an '&' that does not already begin one of the five
    // named entities, so existing escapes are not doubled.
    text.replace(QRegularExpression(QStringLiteral("&(?!amp;|lt;|gt;|quot;|apos;)")),
                 QStringLiteral("&amp;"));

    QXmlStreamReader xml(text);
    // A stack of open element names; joined with '/' it gives keys such as
    // "lsdvd/track/chapter/length".
    QStringList path_;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            // Only a track that is a direct child of the root element starts a title; a chapter
            // attaches to the most recent title and is ignored before the first one.
            if (name == QLatin1String("track") && path_.size() == 1)
                info.titles.append(DiscTitle());
            else if (name == QLatin1String("chapter") && !info.titles.isEmpty())
                info.titles.last().chapters.append(DiscChapter());
            path_.append(name);
        } else if (xml.isEndElement()) {
            path_.removeLast();
        } else if (xml.isCharacters() && !xml.isWhitespace()) {
            const QString where = path_.join(QLatin1Char('/'));
            const QString value = xml.text().toString();
            // The volume name is taken before the title check below, so it is kept even though it
            // appears before any track.
            if (where == QLatin1String("lsdvd/title"))
                info.volumeName = value;
            // Other text before the first track has no title to fill in and is skipped.
            if (info.titles.isEmpty())
                continue;
            DiscTitle &title = info.titles.last();
            if (where == QLatin1String("lsdvd/track/length"))
                title.lengthSeconds = value.toDouble();
            else if (where == QLatin1String("lsdvd/track/format"))
                title.format = value;
            else if (where == QLatin1String("lsdvd/track/aspect"))
                title.aspect = value;
            else if (where == QLatin1String("lsdvd/track/width"))
                title.width = value.toInt();
            else if (where == QLatin1String("lsdvd/track/height"))
                title.height = value.toInt();
            else if (where == QLatin1String("lsdvd/track/chapter/length")
                     && !title.chapters.isEmpty())
                title.chapters.last().lengthSeconds = value.toDouble();
        }
    }
    // A parse error discards success even if titles were already filled in; ok stays false.
    if (xml.hasError()) {
        info.error = QStringLiteral("cannot read lsdvd's output: ") + xml.errorString();
        return info;
    }
    info.ok = true;
    return info;
}

MenuOnDisc readMenuOnDisc(const QString &disc)
{
    MenuOnDisc found;
    dvd_reader_t *dvd = DVDOpen(QFile::encodeName(disc).constData());
    if (!dvd)
        return found;
    found.opened = true;
    // ifoOpen with 0 reads the video manager, which holds the disc's title table; 1 reads the
    // first title set, which holds the menu.
    if (ifo_handle_t *vmg = ifoOpen(dvd, 0)) {
        if (vmg->tt_srpt)
            found.titleCount = vmg->tt_srpt->nr_of_srpts;
        ifoClose(vmg);
    }
    if (ifo_handle_t *vts = ifoOpen(dvd, 1)) {
        if (vts->vtsi_mat)
            found.menuVideoFormat = vts->vtsi_mat->vtsm_video_attr.video_format;
        if (vts->pgci_ut) {
            // Counts the menu program chains of every language unit together.
            for (int unit = 0; unit < vts->pgci_ut->nr_of_lus; ++unit)
                found.menuProgramChains += vts->pgci_ut->lu[unit].pgcit->nr_of_pgci_srp;
        }
        ifoClose(vts);
    }
    // Walks every 2048-byte logical block of title set 1's menu VOBs and stops at the first block
    // that cannot be read.
    if (dvd_file_t *menuFile = DVDOpenFile(dvd, 1, DVD_READ_MENU_VOBS)) {
        const ssize_t blocks = DVDFileSize(menuFile);
        QByteArray buffer(DVD_VIDEO_LB_LEN, '\0');
        auto *data = reinterpret_cast<unsigned char *>(buffer.data());
        for (ssize_t block = 0; block < blocks; ++block) {
            if (DVDReadBlocks(menuFile, int(block), 1, data) != 1)
                break;
            // A navigation pack: pack header, system header, then private stream 2 holding the
            // presentation control information (sub-stream 0) right after its 6-byte header.
            if (data[38] == 0 && data[39] == 0 && data[40] == 1 && data[41] == 0xbf
                && data[44] == 0) {
                pci_t pci;
                navRead_PCI(&pci, data + 45);
                found.buttonCounts << pci.hli.hl_gi.btn_ns;
                QList<ButtonOnDisc> table;
                // At most 36 entries are read, so the index stays inside pci.hli.btnit even if
                // btn_ns claims more.
                for (int i = 0; i < pci.hli.hl_gi.btn_ns && i < 36; ++i) {
                    const btni_t &button = pci.hli.btnit[i];
                    table.append({int(button.x_start),
                                  int(button.y_start),
                                  int(button.x_end),
                                  int(button.y_end),
                                  int(button.up),
                                  int(button.down),
                                  int(button.left),
                                  int(button.right)});
                }
                // The four-iterator std::equal also returns false when the lengths differ, so a
                // page with fewer buttons counts as different.
                const auto same = [](const QList<ButtonOnDisc> &a, const QList<ButtonOnDisc> &b) {
                    return std::equal(
                        a.cbegin(),
                        a.cend(),
                        b.cbegin(),
                        b.cend(),
                        [](const auto &x, const auto &y) {
                            return std::tie(x.x0, x.y0, x.x1, x.y1, x.up, x.down, x.left, x.right)
                                   == std::tie(
                                       y.x0, y.y0, y.x1, y.y1, y.up, y.down, y.left, y.right);
                        });
                };
                // Runs of identical tables collapse into one entry, but a page that comes back
                // after another page is added again.
                if (found.buttonTables.isEmpty() || !same(found.buttonTables.last(), table))
                    found.buttonTables.append(table);
            }
        }
        DVDCloseFile(menuFile);
    }
    DVDClose(dvd);
    return found;
}

QString udfVolumeLabel(const QString &image)
{
    dvd_reader_t *dvd = DVDOpen(QFile::encodeName(image).constData());
    if (!dvd)
        return QString();
    // 32 characters plus a terminator; zero-filling guarantees the terminator whatever gets copied
    // in.
    char label[33] = {};
    unsigned char volumeSet[128] = {};
    const int read = DVDUDFVolumeInfo(dvd, label, sizeof label, volumeSet, sizeof volumeSet);
    DVDClose(dvd);
    // DVDUDFVolumeInfo returns 0 on success; any other result yields a null string.
    return read == 0 ? QString::fromLatin1(label) : QString();
}

QString isoinfoVolumeId(const QString &image)
{
    QProcess isoinfo;
    isoinfo.start(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), image});
    // The wait is at most 30 s; a timeout, a failed start or a nonzero exit all give a null
    // string.
    if (!isoinfo.waitForFinished(30000) || isoinfo.exitCode() != 0)
        return QString();
    // The line keeps the id's own bytes, which need not be UTF-8.
    for (const QByteArray &line : isoinfo.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Volume id: "))
            return QString::fromLatin1(line.mid(11));
    }
    return QString();
}

bool extractTitleStream(const QString &disc, int number, const QString &path)
{
    dvd_reader_t *dvd = DVDOpen(QFile::encodeName(disc).constData());
    if (!dvd)
        return false;
    bool ok = false;
    ifo_handle_t *vmg = ifoOpen(dvd, 0);
    // The title number is checked against the range 1 to the number of entries in the title table
    // before it indexes the 0-based array.
    if (vmg && vmg->tt_srpt && number >= 1 && number <= vmg->tt_srpt->nr_of_srpts) {
        const title_info_t &info = vmg->tt_srpt->title[number - 1];
        ifo_handle_t *vts = ifoOpen(dvd, info.title_set_nr);
        dvd_file_t *vobs = vts ? DVDOpenFile(dvd, info.title_set_nr, DVD_READ_TITLE_VOBS) : nullptr;
        QFile out(path);
        if (vts && vobs && vts->vts_ptt_srpt && vts->vts_pgcit
            && info.vts_ttn <= vts->vts_ptt_srpt->nr_of_srpts && out.open(QIODevice::WriteOnly)) {
            // The title's first part of title gives its program chain number, which is 1-based
            // like vts_ttn.
            const int pgcNumber = vts->vts_ptt_srpt->title[info.vts_ttn - 1].ptt[0].pgcn;
            const pgc_t *pgc = vts->vts_pgcit->pgci_srp[pgcNumber - 1].pgc;
            // out has already been opened at this point, so a missing chain or zero cells leaves
            // an empty file behind while the function returns false.
            ok = pgc && pgc->nr_of_cells > 0;
            std::vector<unsigned char> block(DVD_VIDEO_LB_LEN);
            for (int c = 0; ok && c < pgc->nr_of_cells; ++c) {
                const cell_playback_t &cell = pgc->cell_playback[c];
                // last_sector is inclusive. A failed read or a short write clears ok, which ends
                // both loops.
                for (uint32_t sector = cell.first_sector; ok && sector <= cell.last_sector;
                     ++sector) {
                    ok = DVDReadBlocks(vobs, int(sector), 1, block.data()) == 1
                         && out.write(reinterpret_cast<const char *>(block.data()),
                                      DVD_VIDEO_LB_LEN)
                                == DVD_VIDEO_LB_LEN;
                }
            }
        }
        // Each handle is closed only if it was opened, title file before title set before manager,
        // and the disc last.
        if (vobs)
            DVDCloseFile(vobs);
        if (vts)
            ifoClose(vts);
    }
    if (vmg)
        ifoClose(vmg);
    DVDClose(dvd);
    return ok;
}

} // namespace testing_support
