#pragma once

// The background sheet's slideshow preview: the working slideshow drawn at the preview time into
// a page-shaped area fitted in the view, on black. The sheet hands it the slideshow and the page
// size and moves the time. Owned by the sheet's window. Main thread only.

#include "app/AppExtention/Convert/BackgroundRenderData.h"

#include <QWidget>

class MultiBackPicturePreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit MultiBackPicturePreviewView(QWidget *parent = nullptr);

    void setData(const BackgroundRenderDataRef &data) { m_data = data; }
    BackgroundRenderDataRef data() const { return m_data; }
    // The page size the pictures are drawn for (its aspect picks their previews).
    void setPageSize(QSizeF size) { m_pageSize = size; }
    double playTime() const { return m_playTime; }
    void setPlayTime(double seconds) { m_playTime = seconds; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BackgroundRenderDataRef m_data;
    QSizeF m_pageSize{720, 405};
    double m_playTime = 0.0;
};
