/*
 * Shows one chapter tile. The constructor places the time field from the tile layout.
 * p_updateTimeField fills the field, the chapter number and the still from the marker the tile
 * points to, and paintEvent draws the selection, the still and the name. A finished edit runs
 * commitTypedTime, then controlTextDidEndEditing, then the editor's updateMaker, then a refresh
 * that shows the time the marker ended with. A press selects the tile's marker through the editor.
 */
#include "app/chaptereditor/View/ChapterSingleView.h"

#include "app/AppExtention/Function/CommonFunction.h"
#include "app/chaptereditor/ChapterEditorViewHost.h"
#include "app/chaptereditor/View/ChapterTileLayout.h"
#include "platform/StringTable.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A rectangle of the tile's y-up layout in the widget's y-down coordinates.
QRectF flipped(const QRectF &r, double height)
{
    // Example: with a height of 80, a rectangle at y 10 and 20 high has its top at 80 - 10 - 20 =
    // 50.
    return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

// An opaque grey with g, from 0 to 1, in all three channels.
QColor grey(double g)
{
    return QColor::fromRgbF(float(g), float(g), float(g), 1.0f);
}

} // namespace

ChapterSingleView::ChapterSingleView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("chapterTile"));
    setFocusPolicy(Qt::ClickFocus);
    resize(340, int(ChapterTileLayout::kTileHeight));
    m_timeField = new QLineEdit(this);
    m_timeField->setObjectName(QStringLiteral("timeField"));
    // The field is placed once for kTileHeight, so it lines up only while the tile keeps that
    // height.
    m_timeField->setGeometry(
        flipped(ChapterTileLayout::timeRect(), ChapterTileLayout::kTileHeight).toRect());
    m_timeField->setFrame(true);
    m_timeField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; color: white; border: 1px solid #666; }"));
    // editingFinished comes on Return and again when focus leaves. commitTypedTime's modified
    // check keeps one edit from being applied twice.
    connect(m_timeField, &QLineEdit::editingFinished, this, [this] { commitTypedTime(); });
}

QString ChapterSingleView::chapterName() const
{
    // Index 0 reads "Chapter 1" when the localized text keeps the placeholder.
    return platform::localizedString(QStringLiteral("Chapter %ld"))
        .replace(QStringLiteral("%ld"), QString::number(m_chapterIndex + 1));
}

void ChapterSingleView::initAllControl()
{
    p_updateTimeField();
}

void ChapterSingleView::p_updateTimeField()
{
    const MarkerItemRef shown = marker();
    ChapterEditorViewHost *editor = m_host;
    if (!shown)
        return;
    // Times are held in millionths of a second, so 2,500,000 is shown as 2.5 seconds.
    m_timeField->setText(
        CommonFunction::timeStrFromMsSecond(float(double(shown->markShowTime()) / 1e6)));
    // Text set here is not a typed time, so a later editingFinished does not apply it.
    m_timeField->setModified(false);
    const MediaDataRef clip = editor ? editor->media() : nullptr;
    if (clip)
        m_chapterIndex = clip->markerArray().indexOf(shown);
    // The still of the chapter's first picture: the source's clock is origin time.
    if (editor)
        m_previewImage = editor->stillAtOriginTime(shown->markOriginTime());
    update();
}

void ChapterSingleView::commitTypedTime()
{
    if (!m_timeField->isModified())
        return;
    // Cleared before committing, so an editingFinished brought by the refresh or by focus loss
    // does nothing.
    m_timeField->setModified(false);
    controlTextDidEndEditing();
}

void ChapterSingleView::controlTextDidEndEditing()
{
    ChapterEditorViewHost *editor = m_host;
    const MarkerItemRef shown = marker();
    if (!editor || !shown)
        return;
    const double seconds = ChapterTileLayout::stringToSecond(m_timeField->text());
    // Example: "1.5" seconds becomes 1,500,000.
    editor->updateMaker(shown, qint64(seconds * 1e6));
    // Reads the marker back, so the field shows the time the editor kept rather than the text
    // typed.
    initAllControl();
}

void ChapterSingleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double h = height();
    ChapterEditorViewHost *editor = m_host;
    const MarkerItemRef shown = marker();
    // Only the selected marker's tile gets the blue gradient; the others keep the column's
    // background.
    if (editor && shown && editor->selectedMarker() == shown) {
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, QColor(18, 91, 159));
        fill.setColorAt(1, QColor(14, 71, 123));
        painter.fillRect(rect(), fill);
    }
    // Two one-pixel lines, centred on the last two pixel rows, make the dark-over-light divider
    // between tiles.
    painter.setPen(grey(0.03));
    painter.drawLine(QPointF(0, h - 0.5), QPointF(width(), h - 0.5));
    painter.setPen(grey(0.17));
    painter.drawLine(QPointF(0, h - 1.5), QPointF(width(), h - 1.5));

    if (!m_previewImage.isNull()) {
        const QRectF box = flipped(ChapterTileLayout::imageRect(), h);
        // The still keeps its aspect ratio inside the layout's image box and is framed by a
        // one-pixel translucent black border.
        const QRectF target
            = CommonFunction::scaleRectIn(QRectF(QPointF(), m_previewImage.size()), box);
        painter.fillRect(target.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 120));
        painter.drawImage(target, m_previewImage);
    }

    const QRectF name = flipped(ChapterTileLayout::nameRect(), h);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200, 160));
    // A shadow is drawn one pixel down and right, then the name over it.
    painter.drawText(name.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, chapterName());
    painter.setPen(Qt::white);
    painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, chapterName());
}

void ChapterSingleView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (ChapterEditorViewHost *editor = m_host)
        editor->updateSelectedMarker(marker());
    // Accepted so the press does not reach the column below.
    event->accept();
}
