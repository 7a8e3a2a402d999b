#include "Reelsmith/effects/LightFilters.h"

#include "Reelsmith/effects/FilterKeys.h"

#include <QColor>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <vector>

namespace Reelsmith::effects {

SpotLightFilter::SpotLightFilter()
    : FilterOf(QStringLiteral("SpotLight"))
{
    setValue(keys::lightPosition, QVector3D(400, 600, 150));
    setValue(keys::lightPointsAt, QVector3D(200, 200, 0));
    setValue(keys::brightness, 3.0f);
    setValue(keys::concentration, 0.1f);
    setValue(keys::color, QColor::fromRgbF(1, 1, 1, 1));
}

void SpotLightFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const QVector3D light = value(keys::lightPosition).value<QVector3D>();
    const QVector3D aim = (value(keys::lightPointsAt).value<QVector3D>() - light).normalized();
    const float brightness = number(keys::brightness, 3);
    const float concentration = std::max(0.0f, number(keys::concentration, 0.1f));
    const QColor colour = value(keys::color).value<QColor>().toRgb();
    const float tint[3] = {float(colour.redF()), float(colour.greenF()), float(colour.blueF())};
    const QRect &r = output.rect;
    const int w = r.width();
    if (w < 1)
        return;
    // Each pixel's gain in a row first, with the pixel's direction to the light worked out in
    // single precision (one square root and one reciprocal), then the channels in a loop of
    // plain products.
    std::vector<float> gains(static_cast<size_t>(w));
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        const float dy = light.y() - (float(y) + 0.5f);
        const float dz = light.z();
        for (int i = 0; i < w; ++i) {
            const float dx = light.x() - (float(r.x() + i) + 0.5f);
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float inverse = length > 0 ? 1.0f / length : 0.0f;
            const float facing
                = std::max(0.0f, -(dx * aim.x() + dy * aim.y() + dz * aim.z()) * inverse);
            const float beam = std::pow(facing, concentration);
            gains[size_t(i)] = brightness * beam * std::max(0.0f, dz * inverse);
        }
        const uint8_t *s = input.pixel(r.x(), y);
        uint8_t *d = output.row(y);
        for (int i = 0; i < w; ++i) {
            const uint8_t *p = s + i * 4;
            const float gain = gains[size_t(i)];
            const float alpha = p[3];
            for (int k = 0; k < 3; ++k)
                d[i * 4 + k] = uint8_t(std::clamp(p[k] * gain * tint[k], 0.0f, alpha) + 0.5f);
            d[i * 4 + 3] = p[3];
        }
    }
}

} // namespace Reelsmith::effects
