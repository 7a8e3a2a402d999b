#pragma once

// The menu element's way back to its style record, and the fitting of an element's frame to the
// proportion of what it shows. Free functions over Platterkit's element; the thread that owns the
// element calls them.

#include "app/AppExtention/Convert/TempEditData.h"

#include <QRectF>
#include <QSizeF>

class DVDMenuItem;

namespace FindTempEditData {

// The last of records (a project's style records, RecordContext::styleRecords) whose
// currentMedia is this very element (identity, not equality); null when none is. The thread that
// owns the records.
TempEditDataRef getEditData(const DVDMenuItem &item, const TempEditDataList &records);

// rect with its width and centre kept and its height set to width x h / max(w, 1).
QRectF adjustRectFitSize(const QRectF &rect, QSizeF size);

// Fits the element's frame to the proportion of what it shows: a text element to its rendered
// text, a button to its button picture (or to its static image while it shows one). Other elements,
// and an element whose picture is missing or empty, keep their frame.
void updateItemFrameAutoFit(DVDMenuItem &item);

} // namespace FindTempEditData
