/*
 * Builds and drives one clip row under an expanded title. The constructor sets up the edit button,
 * wires the inherited play overlay to this row's own signals, then fills the texts and thumbnail
 * from the clip. Painting asks for the thumbnail before drawing the shared tile, and presses in
 * the tile are passed on as signals for the list to interpret. The clip is held weakly, so every
 * read goes through media() and must cope with a clip that has gone.
 */
#include "app/View/SourceView/MediaDataView.h"

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/View/SourceView/PlayMediaView.h"
#include "platform/StringTable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

MediaDataView::MediaDataView(const MediaDataRef &media, QWidget *parent)
    : SourceRowView(parent)
    , m_media(media)
    , m_editBtn(new QToolButton(this))
{
    setObjectName(QStringLiteral("MediaDataView"));
    m_editBtn->setObjectName(QStringLiteral("editButton"));
    m_editBtn->setAutoRaise(true);
    m_editBtn->setIconSize(QSize(24, 24));
    m_editBtn->setGeometry(btnRect().toRect());
    m_editBtn->setIcon(buttonIcon(QStringLiteral("Edit")));
    m_editBtn->setToolTip(platform::localizedString("Edit"));
    connect(m_editBtn, &QToolButton::clicked, this, [this] { emit editClicked(this); });
    // The overlay calls this lambda only when it needs the clip, so a clip that has left by then
    // yields null and nothing opens.
    playView()->setMediaSource([this] { return this->media(); });
    connect(playView(), &PlayMediaView::pressed, this, [this] { emit overlayPressed(this); });
    connect(playView(), &PlayMediaView::openRequested, this, &MediaDataView::playRequested);
    initAllControls();
}

QString MediaDataView::mediaTimeString(const MediaData &media)
{
    return CommonFunction::timeStrFromSecond(playingSeconds(media));
}

void MediaDataView::initAllControls()
{
    const auto clip = media();
    // With the clip gone the row shows an empty name and the time string for 0 seconds.
    setTexts(clip ? clip->name() : QString(),
             clip ? mediaTimeString(*clip) : CommonFunction::timeStrFromSecond(0));
    setThumbnailClip(clip);
}

void MediaDataView::paintEvent(QPaintEvent *)
{
    // Asking here, before drawing, means only rows that actually get painted start thumbnail work.
    askForThumbnail();
    QPainter painter(this);
    paintRow(painter);
}

void MediaDataView::mousePressEvent(QMouseEvent *event)
{
    // Right-button presses and presses in the 5-point margins are accepted so that they go no
    // further than the row.
    if (event->button() != Qt::LeftButton || !inContent(event->position())) {
        event->accept();
        return;
    }
    emit pressed(this, event->position().toPoint());
    // Ignoring the press lets it travel on to the parent list, which may start a drag from it.
    event->ignore();
}

void MediaDataView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Accepted in every case, so a double click never reaches the list, even one in the margins.
    event->accept();
    if (event->button() == Qt::LeftButton && inContent(event->position()))
        emit doubleClicked(this);
}
