#pragma once

// What a title row and a clip row of the title list share: the tile with its edges, the selection
// and focus look, the 4:3 thumbnail, the name and time beside it, the play overlay over the
// thumbnail, the 5-point margins that take no press, and the context menu the list hands out.
// Row coordinates are the widget's own (y down, 70 high). Main thread.

#include "app/View/ViewExtention.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class MediaData;
class PlayMediaView;
class QPainter;

class SourceRowView : public QWidget, public ContextMenuSource
{
    Q_OBJECT
public:
    explicit SourceRowView(QWidget *parent = nullptr);

    // The thumbnail, name and time boxes, the play overlay over the thumbnail's centre.
    static QRectF imageRect() { return QRectF(10, 12, 184.0 / 3.0, 46); }
    static QRectF nameRect() { return QRectF(80, 5, 120, 25); }
    static QRectF timeRect() { return QRectF(80, 33, 80, 25); }
    static QRectF playRect();
    // The tile: the bounds less 5 points left and right.
    QRectF contentRect() const { return QRectF(rect()).adjusted(5, 0, -5, 0); }

    // What a clip plays, in seconds: the sum of its trim segments, or without any its trimmed
    // length; 0 for an offline clip.
    static double playingSeconds(const MediaData &media);

    QString nameText() const { return m_name; }
    QString timeText() const { return m_time; }
    // The picture the thumbnail shows (null draws none).
    QImage thumbnail() const { return m_thumbnail; }
    PlayMediaView *playView() const { return m_playView; }

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Whether the list has the keyboard focus; a selected row is filled brighter then.
    void setListFocused(bool focused);
    // The selection fill's alpha now: 0 unselected, 0.2 with the list focused, 0.1 without.
    double fillAlpha() const;

    // The list's context menu for this row: the provider selects the row and answers the menu,
    // or null (no menu while the window is busy).
    void setMenuProvider(std::function<QMenu *()> provider)
    {
        m_menuProvider = std::move(provider);
    }
    QMenu *menuForEvent(const QMouseEvent &event) override;
    bool handlesPressesItself() const override { return true; }

protected:
    // The row buttons' picture of that name, made once for all rows.
    static QIcon buttonIcon(const QString &name);
    void setTexts(const QString &name, const QString &time);
    void setThumbnail(const QImage &image);
    // Shows clip's thumbnail: at once when it is made, else once askForThumbnail has had it made.
    void setThumbnailClip(const std::shared_ptr<MediaData> &clip);
    // Called as the row paints: only a row on screen has its clip's thumbnail made, off the main
    // thread, and shows it when it comes.
    void askForThumbnail();
    // The tile, the selection, the thumbnail, then the name and time.
    void paintRow(QPainter &painter) const;
    // A press in the 5-point margins selects nothing and goes no further.
    bool inContent(QPointF position) const { return contentRect().contains(position); }

private:
    QString m_name;
    QString m_time;
    QImage m_thumbnail;
    std::weak_ptr<MediaData> m_thumbnailClip;
    bool m_thumbnailAsked = false;
    mutable QPixmap m_scaledThumbnail;
    mutable qint64 m_scaledKey = 0;
    bool m_selected = false;
    bool m_listFocused = false;
    PlayMediaView *m_playView = nullptr;
    std::function<QMenu *()> m_menuProvider;
};
