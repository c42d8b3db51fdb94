#include "window/AxisLabels.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QRegion>

namespace window {

AxisLabels::AxisLabels(QObject *parent)
    : QObject(parent)
{}

void AxisLabels::add(QLabel *label)
{
    labels_ << label;
    label->installEventFilter(this);
}

void AxisLabels::show()
{
    for (QLabel *label : std::as_const(labels_))
        label->setVisible(true);
}

QList<plot::AxisText> AxisLabels::texts(QPoint scrollOffset) const
{
    QList<plot::AxisText> texts;
    for (const QLabel *label : labels_) {
        if (label->isVisibleTo(label->parentWidget()))
            texts << plot::AxisText{label->text(), label->contentsRect().translated(label->pos() + scrollOffset),
                                    label->alignment()};
    }
    return texts;
}

QColor AxisLabels::textColour() const
{
    return labels_.isEmpty() ? QColor(Qt::black) : labels_.front()->palette().color(QPalette::WindowText);
}

void AxisLabels::paint(QPainter &painter, const QRegion &exposed) const
{
    if (labels_.isEmpty())
        return;
    // A plot repaints where its traces ran, mostly away from the texts:
    // laying out those the painter would clip away costs as much as the rest.
    QList<plot::AxisText> shown = texts(QPoint());
    shown.removeIf([&](const plot::AxisText &text) { return !exposed.intersects(text.rect); });
    if (!shown.isEmpty())
        plot::PlotPicture::drawAxisTexts(painter, shown, labels_.front()->font(), textColour());
}

bool AxisLabels::eventFilter(QObject *watched, QEvent *event)
{
    // The window has drawn the text beneath; the label's own background is
    // not filled, so nothing is left for it to paint.
    if (event->type() == QEvent::Paint)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace window
