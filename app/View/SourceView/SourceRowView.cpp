/*
 * Provides what title and clip rows share. Subclasses feed the texts and the thumbnail clip
 * through setTexts and setThumbnailClip, and from paintEvent call askForThumbnail and then
 * paintRow. paintRow draws the tile, the selection, the cropped and scaled thumbnail, and the
 * texts, in that order. The scaled picture is cached in mutable members keyed by the image's
 * cacheKey, so the const paint can reuse it. Setters repaint only when a value changes, and button
 * icons are cached once for all rows in a static hash.
 */
#include "app/View/SourceView/SourceRowView.h"

#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/View/SourceView/PlayMediaView.h"
#include "app/View/SourceView/SourceListGeometry.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// The tile's gradient, bottom to top, and its edges.
const QColor kTileBottom = QColor::fromRgbF(41 / 255.f, 83 / 255.f, 166 / 255.f, 0.9f);
const QColor kTileTop = QColor::fromRgbF(26 / 255.f, 53 / 255.f, 106 / 255.f, 0.9f);
const QColor kInnerEdge = QColor::fromRgbF(0.01f, 0.01f, 0.01f);
const QColor kOuterEdge = QColor::fromRgbF(0.17f, 0.17f, 0.17f);
// The backdrop's own grey: rows sliding under a collapsed title stay hidden behind its tile.
const QColor kBackdrop(50, 50, 50);
const QColor kSelection(255, 204, 0);
const QColor kText = QColor::fromRgbF(0.8f, 0.8f, 0.8f);

QPainterPath rounded(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, 5, 5);
    return path;
}

} // namespace

SourceRowView::SourceRowView(QWidget *parent)
    : QWidget(parent)
    , m_playView(new PlayMediaView(this))
{
    // playRect depends only on the static imageRect, so the overlay is placed once and needs no
    // update on resize.
    m_playView->setGeometry(playRect().toAlignedRect());
}

QRectF SourceRowView::playRect()
{
    // imageRect's centre is about (40.67, 35), so the overlay spans roughly x 25.67..55.67 and y
    // 20..50.
    QRectF play(0, 0, 30, 30);
    play.moveCenter(imageRect().center());
    return play;
}

QIcon SourceRowView::buttonIcon(const QString &name)
{
    // A function-local static shared by every row. A missing image returns an empty icon without
    // caching it, so the name is looked up again on the next call.
    static QHash<QString, QIcon> made;
    const auto found = made.constFind(name);
    if (found != made.constEnd())
        return *found;
    const QImage image = ApplicationImage::imageNamed(name);
    if (image.isNull())
        return QIcon();
    return *made.insert(name, QIcon(QPixmap::fromImage(image)));
}

double SourceRowView::playingSeconds(const MediaData &media)
{
    const VCMovieRef movie = media.movie();
    if (!movie)
        return 0;
    const MovieTrimItemList trims = movie->trimArray();
    // Without trim segments, the trimmed duration is divided by 1e6; for example, 2 500 000
    // becomes 2.5 seconds.
    if (trims.isEmpty())
        return double(movie->trimDuration()) / 1e6;
    // Each addition is rounded back to single precision, so the sum matches a float accumulation.
    float seconds = 0;
    for (const auto &trim : trims)
        seconds = float(double(seconds) + trim->duration());
    return seconds;
}

void SourceRowView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SourceRowView::setListFocused(bool focused)
{
    if (m_listFocused == focused)
        return;
    m_listFocused = focused;
    update();
}

double SourceRowView::fillAlpha() const
{
    if (!m_selected)
        return 0;
    return m_listFocused ? 0.2 : 0.1;
}

QMenu *SourceRowView::menuForEvent(const QMouseEvent &)
{
    // With no provider set, no menu is given.
    return m_menuProvider ? m_menuProvider() : nullptr;
}

void SourceRowView::setTexts(const QString &name, const QString &time)
{
    if (m_name == name && m_time == time)
        return;
    m_name = name;
    m_time = time;
    update();
}

void SourceRowView::setThumbnailClip(const std::shared_ptr<MediaData> &clip)
{
    m_thumbnailClip = clip;
    setThumbnail(clip ? clip->madePreviewImage() : QImage());
    // A row painted before its clip was set asks at its next paint.
    if (clip && clip->isPreviewPending())
        update();
}

void SourceRowView::askForThumbnail()
{
    const std::shared_ptr<MediaData> clip = m_thumbnailClip.lock();
    // m_thumbnailAsked keeps repeated paints from sending a second request while one is waiting.
    if (!clip || m_thumbnailAsked)
        return;
    // Made meanwhile for another view (the menu page shows the same picture).
    if (!clip->isPreviewPending()) {
        if (m_thumbnail.isNull())
            setThumbnail(clip->madePreviewImage());
        return;
    }
    // Set before the request and cleared in its callback. The callback locks the clip again, since
    // the clip may have left meanwhile.
    m_thumbnailAsked = true;
    ClipPreviewMaker::shared().request(clip, this, [this] {
        m_thumbnailAsked = false;
        if (const std::shared_ptr<MediaData> made = m_thumbnailClip.lock())
            setThumbnail(made->madePreviewImage());
    });
}

void SourceRowView::setThumbnail(const QImage &image)
{
    // An image with the same cacheKey skips the repaint and keeps the scaled cache valid.
    if (image.cacheKey() == m_thumbnail.cacheKey())
        return;
    m_thumbnail = image;
    update();
}

void SourceRowView::paintRow(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QRectF content = contentRect();
    painter.save();
    painter.setClipPath(rounded(content));
    const QPainterPath tile = rounded(bounds.adjusted(5, 0, -5, 0));
    // The opaque backdrop goes under the 0.9-alpha gradient, so the finished tile is opaque.
    painter.fillPath(tile, kBackdrop);
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topLeft());
    gradient.setColorAt(0, kTileBottom);
    gradient.setColorAt(1, kTileTop);
    painter.fillPath(tile, gradient);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kInnerEdge, 1));
    // Half-point insets put the 1-point pens on pixel centres. Both edges are clipped to the
    // rounded content.
    painter.drawPath(rounded(bounds.adjusted(5.5, 1.5, -5.5, -1.5)));
    painter.setPen(QPen(kOuterEdge, 1));
    painter.drawPath(rounded(bounds.adjusted(4.5, 0.5, -4.5, -0.5)));
    painter.restore();

    if (m_selected) {
        QColor fill = kSelection;
        fill.setAlphaF(float(fillAlpha()));
        painter.fillPath(rounded(content), fill);
        QColor outline = kSelection;
        // The outline is fully opaque while the list has focus and half opaque without it.
        outline.setAlphaF(m_listFocused ? 1.0f : 0.5f);
        painter.setPen(QPen(outline, 2));
        painter.drawPath(rounded(content.adjusted(1, 1, -1, -1)));
    }

    if (!m_thumbnail.isNull()) {
        const QRectF image = imageRect();
        // Example: 61.33×46 at a device ratio of 2 gives 122.67×92, which toSize rounds to 123×92.
        const QSize pixels = (image.size() * devicePixelRatioF()).toSize();
        // The picture is rescaled only when the image or the pixel size changes, such as after a
        // move to a screen with another ratio.
        if (m_scaledKey != m_thumbnail.cacheKey() || m_scaledThumbnail.size() != pixels) {
            const QRectF source = SourceListGeometry::thumbnailSource(m_thumbnail.size());
            m_scaledThumbnail = QPixmap::fromImage(
                m_thumbnail.copy(source.toRect())
                    .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_scaledKey = m_thumbnail.cacheKey();
        }
        // A soft black shadow around the picture.
        painter.setPen(Qt::NoPen);
        for (int spread = 5; spread >= 1; --spread) {
            // Spreads 5 to 1 get alphas 18, 30, 42, 54 and 66. They are drawn largest first and
            // overlap, so the shadow darkens towards the picture.
            painter.setBrush(QColor(0, 0, 0, 18 + (5 - spread) * 12));
            painter.drawRoundedRect(
                image.adjusted(-spread, -spread, spread, spread), spread, spread);
        }
        // The source rectangle is given in the pixmap's pixels, so the high-resolution pixmap maps
        // exactly onto the logical image box.
        painter.drawPixmap(image, m_scaledThumbnail, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }

    QFont font(QStringLiteral("STIXGeneral"));
    font.setPixelSize(16);
    painter.setFont(font);
    const auto drawText = [&](const QRectF &box, const QString &text) {
        // Middle elision keeps both the start and the end of a long name within the box width.
        const QString shown
            = painter.fontMetrics().elidedText(text, Qt::ElideMiddle, int(box.width()));
        painter.setPen(QColor(0, 0, 0, 170));
        // A dark copy offset by (1, 1) is drawn first, then the text over it.
        painter.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, shown);
        painter.setPen(kText);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, shown);
    };
    drawText(nameRect(), m_name);
    drawText(timeRect(), m_time);
}
