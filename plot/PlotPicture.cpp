/*
 * Composes a caption, the axis texts and a plot into a new image. contentRect() decides which
 * client area is shown, toPicture() moves it below the caption, and render() takes both the image
 * size and the painter's shift from them. The plot is held by reference, so it must outlive this
 * object, and each call works from its present state. withCaption() needs no plot and puts a
 * caption over a finished picture.
 */
#include "plot/PlotPicture.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <utility>

namespace plot {

PlotPicture::PlotPicture(const SpectrumPlot &plot, QList<AxisText> axisTexts, QFont font, QColor textColour,
                         QColor background)
    : plot_(plot)
    , axisTexts_(std::move(axisTexts))
    , font_(std::move(font))
    , textColour_(textColour)
    , background_(background)
{}

QRect PlotPicture::contentRect() const
{
    const PlotGeometry &geometry = plot_.geometry();
    QRect content(QPoint(PlotGeometry::GridLeft, geometry.gridTop()),
                  QPoint(PlotGeometry::GridRight, geometry.gridBottom()));
    // Every trace where it leaves the grid, the overlays as the live one,
    // with the pen's reach around it.
    const QRect traces = plot_.tracesRect();
    // Takes only the top and bottom from the traces; left and right stay the grid's, with one more
    // pixel on the right.
    content |= QRect(QPoint(content.left(), traces.top() - 1), QPoint(content.right() + 1, traces.bottom() + 1));
    for (const AxisText &axisText : axisTexts_)
        content |= axisText.rect;
    return content;
}

int PlotPicture::captionHeight() const
{
    return QFontMetrics(font_).height();
}

QRect PlotPicture::captionRect() const
{
    return QRect(Margin, Margin, contentRect().width(), captionHeight());
}

QPoint PlotPicture::toPicture(QPoint clientPoint) const
{
    // With content starting at (40, 20) and a caption 15 high, that corner lands at (6, 25), as 6
    // + 15 + 4 is 25.
    return clientPoint - contentRect().topLeft() + QPoint(Margin, Margin + captionHeight() + CaptionGap);
}

void PlotPicture::drawAxisTexts(QPainter &painter, const QList<AxisText> &axisTexts, const QFont &font,
                                QColor textColour)
{
    painter.save();
    painter.setFont(font);
    painter.setPen(textColour);
    for (const AxisText &axisText : axisTexts)
        painter.drawText(axisText.rect, int(axisText.alignment), axisText.text);
    painter.restore();
}

QImage PlotPicture::render(const QString &caption) const
{
    const qreal ratio = plot_.devicePixelRatio();
    const QRect content = contentRect();
    // bottomRight() is the last pixel inside the content, so one is added to get a height before
    // the margin.
    const QSize size(content.width() + 2 * Margin, toPicture(content.bottomRight()).y() + 1 + Margin);
    // Rounded up, so that a fractional ratio cuts nothing off: 1037 design pixels at 1.25 are
    // 1296.25 and take 1297.
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(background_);

    QPainter painter(&image);
    painter.setFont(font_);
    painter.setPen(textColour_);
    // The caption is placed in picture coordinates, so it has to be drawn before the painter is
    // shifted to client coordinates.
    painter.drawText(captionRect(), Qt::AlignLeft | Qt::AlignVCenter, caption);

    // Whole device pixels only: the plot's layer is copied, never resampled.
    const QPoint shift = toPicture(QPoint(0, 0));
    // At ratio 1.25 a shift of 5 would be 6.25 device pixels; it is rounded to 6 and handed over
    // as 4.8.
    painter.translate(QPointF(qRound(shift.x() * ratio), qRound(shift.y() * ratio)) / ratio);
    drawAxisTexts(painter, axisTexts_, font_, textColour_);
    plot_.paint(painter);
    return image;
}

QImage PlotPicture::withCaption(const QImage &picture, const QString &caption, const QFont &font, QColor textColour,
                                QColor background)
{
    const qreal ratio = picture.devicePixelRatio();
    const QSize size = picture.deviceIndependentSize().toSize();
    const int captionHeight = QFontMetrics(font).height();
    const int top = Margin + captionHeight + CaptionGap;
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil((size.height() + top) * ratio))),
                 QImage::Format_RGB32);
    // Sharing the picture's ratio makes the painter draw it at its own size.
    image.setDevicePixelRatio(ratio);
    image.fill(background);

    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(textColour);
    painter.drawText(QRect(Margin, Margin, size.width() - 2 * Margin, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     caption);
    painter.drawImage(QPoint(0, top), picture);
    return image;
}

} // namespace plot
