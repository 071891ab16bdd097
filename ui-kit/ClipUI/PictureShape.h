#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

namespace pinora::PictureShape {

// How a picture takes an area: covering all of it, cut to its middle; or fitted inside it
// whole, against the leading edge and centred upright.
enum class Fit { cover, leading };

// `image` drawn as it shows in an area of `size`, where what falls outside the card (`card`,
// a rectangle in the area's coordinates, its corners rounded by `radius`) stays
// transparent: Qt Quick 6.4 has no mask to round a picture in the view, and a clip there is
// square. A null image for a null image or an empty size.
QImage shaped(const QImage& image, const QSize& size, Fit fit, const QRectF& card, qreal radius);

} // namespace pinora::PictureShape
