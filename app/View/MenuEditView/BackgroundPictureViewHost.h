#pragma once

// What the background sheet's views (the library cells, the slideshow list and its rows) ask of
// the sheet: its choice of library picture, its working picture list with the rows made for it,
// the selection, and the import of dropped files. The sheet implements it. Main thread only.

#include "Platterkit/model/DVDMenuBackgroundResource.h"
#include "app/AppExtention/Convert/BackPictureItem.h"

#include <QList>
#include <QStringList>

class MultiListImageItemView;

class BackgroundPictureViewHost
{
public:
    virtual ~BackgroundPictureViewHost() = default;

    // --- The library choice ---------------------------------------------------------------------
    virtual DVDMenuBackgroundResourceRef selectedSource() const = 0;
    virtual void setSelectedSource(const DVDMenuBackgroundResourceRef &source) = 0;
    virtual bool useLocalPic() const = 0;
    virtual void setUseLocalPic(bool use) = 0;
    virtual void displayBackgroundTableView() = 0;

    // --- The slideshow list ---------------------------------------------------------------------
    virtual BackPictureItemList multiSourceArray() const = 0;
    virtual void setMultiSourceArray(const BackPictureItemList &pictures) = 0;
    virtual QList<MultiListImageItemView *> &multiSourceViewArray() = 0;
    virtual BackPictureItemRef selectedImageItem() const = 0;
    virtual MultiListImageItemView *
    b_findImageDataViewWithData(const BackPictureItemRef &picture) const = 0;
    virtual void b_selectBackImageItem(const BackPictureItemRef &picture) = 0;
    virtual void b_selectNextImageDataWhenDelete() = 0;
    virtual void b_imageSourceHasChanged() = 0;
    virtual void setInsertIndex(int index) = 0;
    virtual bool importImageDataFromFileWithSheet(const QStringList &paths) = 0;
    virtual bool isImporting() const = 0;
    // The page's aspect type, which picks the pictures' previews.
    virtual qint64 aspectType() const = 0;
};
