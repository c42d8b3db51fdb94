#include "window/DataFlowNote.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace window {

DataFlowNote::DataFlowNote(QObject *parent, capture::DataFlowMeter::Clock clock)
    : QObject(parent)
    , meter_(std::move(clock))
{
    refreshTimer_.setInterval(RefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &DataFlowNote::refresh);
}

void DataFlowNote::attach(QLabel *label)
{
    label_ = label;
    // As wide as its widest text, from where it stands: on a screen too
    // small for the window (1920 × 1080 at scale 2) the window scrolls, and
    // a note that reached to the grid's right end was cut at the view's edge.
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &text : {capture::DataFlowMeter::silenceText(), capture::DataFlowMeter::rateText(WidestRate)})
        widest = std::max({widest, metrics.horizontalAdvance(text), metrics.boundingRect(text).width()});
    label->resize(widest + 2 * label->margin() + TextSlack, label->height());
    refresh();
}

DataFlowNote::Run::Run(DataFlowNote &note)
    : note_(note)
{
    note_.runStarted();
}

DataFlowNote::Run::~Run()
{
    note_.runEnded();
}

void DataFlowNote::runStarted()
{
    if (runs_++ > 0)
        return;
    meter_.start();
    refreshTimer_.start();
    refresh();
}

void DataFlowNote::runEnded()
{
    if (--runs_ > 0)
        return;
    meter_.stop();
    refreshTimer_.stop();
    refresh();
}

void DataFlowNote::frameArrived()
{
    const capture::DataFlowMeter::State before = meter_.state();
    meter_.frameArrived();
    // The silence note goes with the first frame, and the first rate shows
    // as soon as it is known; otherwise the rate changes on the timer only,
    // slowly enough to be read.
    if (before != capture::DataFlowMeter::State::Flowing)
        refresh();
}

void DataFlowNote::refresh()
{
    if (!label_)
        return;
    const QString text = meter_.text();
    if (label_->text() != text)
        label_->setText(text);
    label_->setVisible(!text.isEmpty());
}

} // namespace window
