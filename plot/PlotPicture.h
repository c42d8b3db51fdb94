#pragma once

#include "plot/SpectrumPlot.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;

namespace plot {

// One of the texts a window shows along the plot's axes ("100" … "0",
// "5" … "20", "kHz"): where it stands in the client area and how it is
// aligned there.
struct AxisText {
    QString text;
    QRect rect;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The plot as a person reads it, for a file or the clipboard: a caption line
// (program, port, date and time) over the axis texts, the grid and the
// traces, cropped to what is drawn plus a small margin, so that no band of
// the picture stays empty and no trace is cut. The axis texts lie under the trace, as in the window.
//
// The picture is drawn at the plot's device pixel ratio; the plot's pixels
// are those of its layer, unscaled.
class PlotPicture {
public:
    static constexpr int Margin = 6;
    // Between the caption line and the plot below it.
    static constexpr int CaptionGap = 4;

    PlotPicture(const SpectrumPlot &plot, QList<AxisText> axisTexts, QFont font, QColor textColour, QColor background);

    // The client area the picture shows below its caption: the grid, the
    // axis texts and every trace as plotted, without margins.
    QRect contentRect() const;
    // Where client point p lies in the picture, in its design pixels.
    QPoint toPicture(QPoint clientPoint) const;
    // The caption line's band at the top of the picture, in design pixels.
    QRect captionRect() const;

    QImage render(const QString &caption) const;

    // `picture` (the waterfall's window as it shows) under a caption line
    // laid out and drawn as render() draws its own, on `background`.
    static QImage withCaption(const QImage &picture, const QString &caption, const QFont &font, QColor textColour,
                              QColor background);

    // Draws the axis texts in the font and colour given, as the window's
    // labels would draw them.
    static void drawAxisTexts(QPainter &painter, const QList<AxisText> &axisTexts, const QFont &font,
                              QColor textColour);

private:
    int captionHeight() const;

    const SpectrumPlot &plot_;
    QList<AxisText> axisTexts_;
    QFont font_;
    QColor textColour_;
    QColor background_;
};

} // namespace plot
