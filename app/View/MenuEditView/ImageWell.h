#pragma once

// An image well of the element dialogs: shows a picture fitted into its bounds and takes a
// picture dropped on it (a picture file, or picture data). What it reports is the decoded picture;
// a drop it cannot read reports the file instead, so that its dialog can say so and keep the
// picture in use. Main thread only.

#include <QImage>
#include <QLabel>

class ImageWell : public QLabel
{
    Q_OBJECT
public:
    explicit ImageWell(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // Shows image; reports nothing.
    void setImage(const QImage &image);

signals:
    void imageDropped(const QImage &image);
    // A dropped file that is no readable picture.
    void unreadableFileDropped(const QString &path);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
