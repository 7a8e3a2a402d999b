/*
 * Shows one DVD title as a source row: its name and summed clip time, a thumbnail of the first
 * clip, an expand button and a state view. The button's picture and tip follow the clip count: one
 * clip gives Edit, while two or more switch between expand_on and expand_off by the title's expand
 * flag. The play overlay is visible only for single-clip titles. A press inside the tile is
 * reported and then passed on, so the list can start a drag from it.
 */
#include "app/View/SourceView/DVDTitleView.h"

#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/View/SourceView/PlayMediaView.h"
#include "app/View/SourceView/TitleStateView.h"
#include "platform/StringTable.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

DVDTitleView::DVDTitleView(const DVDTitleDataRef &data, QWidget *parent)
    : SourceRowView(parent)
    , m_data(data)
    , m_expand(new QToolButton(this))
    , m_state(new TitleStateView(this))
{
    setObjectName(QStringLiteral("DVDTitleView"));
    m_expand->setObjectName(QStringLiteral("expandButton"));
    m_expand->setAutoRaise(true);
    m_expand->setIconSize(QSize(24, 24));
    m_expand->setGeometry(btnRect().toRect());
    m_state->setGeometry(stateRect().toAlignedRect());
    // The button reports the row itself, so the list knows which title to expand or merge.
    connect(m_expand, &QToolButton::clicked, this, [this] { emit expandClicked(this); });
    // The overlay opens the title's first clip as it is at the click.
    playView()->setMediaSource([this]() -> MediaDataRef {
        const auto title = this->data();
        return title && !title->mediaArray().isEmpty() ? title->mediaArray().first() : nullptr;
    });
    connect(playView(), &PlayMediaView::pressed, this, [this] { emit overlayPressed(this); });
    connect(playView(), &PlayMediaView::openRequested, this, &DVDTitleView::playRequested);
    initTitleControls();
}

QString DVDTitleView::titleTimeString(const DVDTitleData &title)
{
    // Summed in single precision, clip by clip, as the rows always added it.
    float seconds = 0;
    for (const MediaDataRef &clip : title.mediaArray()) {
        if (clip)
            seconds = float(double(seconds) + playingSeconds(*clip));
    }
    return CommonFunction::timeStrFromSecond(seconds);
}

QString DVDTitleView::expandImageName() const
{
    const auto title = data();
    const qsizetype clips = title ? title->mediaArray().size() : 0;
    // A single clip shows Edit whatever the expand flag says. With zero clips the picture is
    // expand_off.
    if (clips == 1)
        return QStringLiteral("Edit");
    return clips >= 2 && title->isExpand() ? QStringLiteral("expand_on")
                                           : QStringLiteral("expand_off");
}

void DVDTitleView::initTitleControls()
{
    const auto title = data();
    setTexts(title ? title->name() : QString(),
             title ? titleTimeString(*title) : CommonFunction::timeStrFromSecond(0));
    setThumbnailClip(title && !title->mediaArray().isEmpty() ? title->mediaArray().first()
                                                             : nullptr);
    const qsizetype clips = title ? title->mediaArray().size() : 0;
    playView()->setVisible(clips == 1);
    const QString image = expandImageName();
    // The tip follows the picture: expand_on offers Merge and expand_off offers Expand.
    const char *tip = clips == 1 ? "Edit" : (image == "expand_on" ? "Merge" : "Expand");
    m_expand->setToolTip(platform::localizedString(tip));
    // The icon is rebuilt only when the picture's name changes, and that name is kept as a
    // property on the button.
    if (m_expand->property("imageName").toString() != image) {
        m_expand->setProperty("imageName", image);
        m_expand->setIcon(buttonIcon(image));
    }
    update();
}

void DVDTitleView::paintEvent(QPaintEvent *)
{
    // The thumbnail is requested at each paint, so a row that is never painted never asks for one.
    askForThumbnail();
    QPainter painter(this);
    paintRow(painter);
}

void DVDTitleView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !inContent(event->position())) {
        // The margins beside the tile take the press and do nothing with it.
        event->accept();
        return;
    }
    emit pressed(this, event->position().toPoint());
    // The list starts a drag from the press; let it see the press too.
    event->ignore();
}

void DVDTitleView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    // A double click is accepted anywhere but reported only for a left click inside the tile.
    if (event->button() == Qt::LeftButton && inContent(event->position()))
        emit doubleClicked(this);
}
