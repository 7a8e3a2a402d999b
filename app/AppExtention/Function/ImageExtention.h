#pragma once

// Pictures recoloured as a whole: a light-on-dark control shows its black art in any colour. Any
// thread, for pictures that the caller alone uses.

#include <QColor>
#include <QImage>

namespace ImageExtention {

// A copy of image whose every visible pixel takes colour, with the transparency left as it was:
// the whole picture filled with colour composed source-atop. A colour with alpha of its own blends
// over the picture in that proportion. A null picture gives a null picture.
QImage bwTintedImageWithColor(const QImage &image, const QColor &colour);

} // namespace ImageExtention
