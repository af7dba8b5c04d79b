/*
 * Renders a grid of floats as a labelled picture and returns it encoded as PNG. The range of the
 * finite values is found first and then shared by the map's pixels, the colour bar and its ticks,
 * so a colour and its label always agree. The map is built at one pixel per value, scaled to a
 * display size, and painted with the texts and the bar onto one white canvas.
 */
#include "platform/map_picture.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/offscreen_session.h"

namespace platform {
namespace {

// A perceptually ordered scale, dark to light, that reads in grey too.
constexpr std::array<QRgb, 5> kScale = {0xff440154, 0xff3b528b, 0xff21918c, 0xff5ec962, 0xfffde725};
constexpr QRgb kNoData = 0xffb0b0b0;

QRgb colourAt(double share) {
    share = std::clamp(share, 0.0, 1.0) * (kScale.size() - 1);
    // Capping the index at 3 keeps low + 1 inside the table: a share of 1.0 gives low 3 and t 1,
    // the last colour. A share of 0.6 becomes 2.4, so 40% of the way from colour 2 to colour 3.
    const auto low = std::min(static_cast<std::size_t>(share), kScale.size() - 2);
    const double t = share - static_cast<double>(low);
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return qRgb(mix(qRed(kScale[low]), qRed(kScale[low + 1])),
                mix(qGreen(kScale[low]), qGreen(kScale[low + 1])),
                mix(qBlue(kScale[low]), qBlue(kScale[low + 1])));
}

// A round step giving about `count` ticks over [low, high].
double tickStep(double low, double high, int count) {
    // Needs high above low, as the logarithm of zero or less gives no usable step. For 0 to 10 and
    // count 7, raw is about 1.43, magnitude 1 and the step 2.
    const double raw = (high - low) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 2.5, 5.0})
        if (raw <= factor * magnitude) return factor * magnitude;
    return 10 * magnitude;
}

QString tickText(double value, double step) {
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return QString::number(value, 'f', decimals);
}

}  // namespace

std::string mapPicturePng(const MapPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    // Drawing text needs an application object. Declared first, the session outlives the images
    // and the painter below.
    OffscreenSession session;
    double low = INFINITY, high = -INFINITY;
    for (float v : picture.values)
        if (std::isfinite(v)) low = std::min(low, double(v)), high = std::max(high, double(v));
    // With no finite value the range is still infinite, so 0 to 1 stands in and the bar can be
    // drawn.
    if (!std::isfinite(low)) low = 0, high = 1;
    // A constant map of 5 gets the range 5 to 6, so its pixels take the darkest colour.
    if (high == low) high = low + 1;

    // Small maps are enlarged by whole pixels, large ones shrunk to fit.
    constexpr int kMapSide = 560;
    const double zoom =
        std::min(double(kMapSide) / picture.width, double(kMapSide) / picture.height);
    // 100 by 80 values give zoom 5.6, floored to 5, so 500 by 400 pixels; 1000 by 500 values give
    // 0.56, so 560 by 280.
    const double scale = zoom >= 1 ? std::floor(zoom) : zoom;
    const int mapWidth = std::max(1, static_cast<int>(picture.width * scale));
    const int mapHeight = std::max(1, static_cast<int>(picture.height * scale));
    const int left = 30, top = 70, barWidth = 22, barGap = 24, right = 110;
    QImage image(left + mapWidth + barGap + barWidth + right, top + std::max(mapHeight, 200) + 30,
                 QImage::Format_RGB32);
    image.fill(Qt::white);

    QImage pixels(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // values must hold at least width times height entries. The cast widens the index
            // arithmetic beyond int.
            float v = picture.values[static_cast<std::size_t>(y) * picture.width + x];
            pixels.setPixel(x, y, std::isfinite(v) ? colourAt((v - low) / (high - low)) : kNoData);
        }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("Liberation Sans");
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(left, 8, image.width() - left, 28), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(picture.title));
    font.setPixelSize(13);
    font.setBold(false);
    painter.setFont(font);
    painter.setPen(QColor(80, 80, 80));
    painter.drawText(QRect(left, 36, image.width() - left, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(picture.subtitle));
    // Enlarging without smoothing keeps each value a sharp block; shrinking blends neighbours.
    painter.drawImage(QRect(left, top, mapWidth, mapHeight),
                      zoom >= 1 ? pixels.scaled(mapWidth, mapHeight)
                                : pixels.scaled(mapWidth, mapHeight, Qt::KeepAspectRatio,
                                                Qt::SmoothTransformation));

    // The colour bar, low at the bottom, as the scale's values rise.
    const int barLeft = left + mapWidth + barGap, barHeight = std::max(mapHeight, 200);
    QImage bar(1, barHeight, QImage::Format_RGB32);
    for (int y = 0; y < barHeight; ++y) bar.setPixel(0, y, colourAt(1.0 - double(y) / (barHeight - 1)));
    painter.drawImage(QRect(barLeft, top, barWidth, barHeight), bar);
    painter.setPen(Qt::black);
    painter.drawRect(barLeft, top, barWidth, barHeight);
    const double step = tickStep(low, high, 7);
    // Starts at the first multiple of step not below low; the small tolerance keeps a last tick
    // that rounding pushed just past high.
    for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step) {
        const int y =
            top + static_cast<int>(std::lround((high - tick) / (high - low) * (barHeight - 1)));
        painter.drawLine(barLeft + barWidth, y, barLeft + barWidth + 5, y);
        painter.drawText(QRect(barLeft + barWidth + 8, y - 9, right - 10, 18),
                         Qt::AlignLeft | Qt::AlignVCenter, tickText(tick, step));
    }
    if (!picture.unit.empty() && picture.unit != "1")
        painter.drawText(QRect(barLeft - 10, top - 24, right + barWidth, 20),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(picture.unit));
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    // The length is passed because PNG data contains zero bytes.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace platform
