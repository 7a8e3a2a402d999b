#pragma once

// The highlight look the border preview draws, as its settings sheet now holds it: the outline
// (opaque colour, opacity, width) and the optional fill. Main thread only.

#include <QColor>

class BorderPreviewDelegate
{
public:
    virtual ~BorderPreviewDelegate() = default;

    virtual float borderWidth() const = 0;
    virtual QColor borderColor() const = 0;
    virtual double borderColorAlpha() const = 0;
    virtual bool useFillColor() const = 0;
    virtual QColor fillColor() const = 0;
    virtual double fillColorAlpha() const = 0;
};
