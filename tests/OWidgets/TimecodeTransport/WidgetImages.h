#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>

// What a widget's image looks like once painted over a background colour, in
// one pixel format, so grabs compare pixel for pixel.
inline QImage ImageOver(const QString& name, const QColor& background)
{
    const QPixmap pixmap(QStringLiteral(":/OWidgets/images/") + name);
    QImage image(pixmap.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, pixmap);
    return image;
}

inline QImage Comparable(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }
