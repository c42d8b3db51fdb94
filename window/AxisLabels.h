#pragma once

#include "plot/PlotPicture.h"

#include <QList>
#include <QObject>

class QLabel;
class QPainter;
class QRegion;

namespace window {

// The labels of the plot's axes (the form's labels marked "plotAxis"). They
// keep their names, places and texts in the form, but paint nothing
// themselves: the window draws their texts under the plot layer, so that the
// trace lies over them, and the plot's picture shows the same texts.
class AxisLabels : public QObject {
    Q_OBJECT

public:
    explicit AxisLabels(QObject *parent = nullptr);

    void add(QLabel *label);
    // Hidden until the first plot.
    void show();

    // The texts of the labels that show, in client pixels; `scrollOffset` is
    // how far the window's contents are scrolled.
    QList<plot::AxisText> texts(QPoint scrollOffset) const;
    // The labels' text colour.
    QColor textColour() const;
    // Draws the texts of the labels that show and reach into `exposed`, in
    // widget coordinates.
    void paint(QPainter &painter, const QRegion &exposed) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLabel *> labels_;
};

} // namespace window
