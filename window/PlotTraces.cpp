/*
 * Owns the checkable menu entries for the maximum, minimum and mean traces, the running statistics
 * behind them and an optional reference trace. A toggled entry goes through holdChosen(), which
 * decides whether the statistics start afresh; addCapture() feeds them only while an entry is
 * checked. overlays() then combines the entries, the statistics and the reference into what is to
 * be drawn. Changes to the choice or the reference emit changed(), whereas addCapture() emits
 * nothing, as its capture is about to be drawn anyway.
 */
#include "window/PlotTraces.h"

#include "usertext/CountedNoun.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QMenu>

#include <algorithm>

namespace window {

namespace {
QString meanName(int frames)
{
    return QStringLiteral("Среднее (%1)")
        .arg(usertext::countedNoun(frames, QStringLiteral("кадр"), QStringLiteral("кадра"), QStringLiteral("кадров")));
}
} // namespace

PlotTraces::PlotTraces(QObject *parent)
    : QObject(parent)
{
    maximum_ = new QAction(QStringLiteral("Максимум"), this);
    minimum_ = new QAction(QStringLiteral("Минимум"), this);
    means_ = new QActionGroup(this);
    // At most one mean is on, and choosing the checked one again switches it off; a plain
    // exclusive group would keep one on for good.
    means_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const int frames : AveragedFrameChoices) {
        QAction *mean = means_->addAction(meanName(frames));
        // averagedFrames() reads the count back from here, so the entry's text is for display
        // only.
        mean->setData(frames);
    }
    for (QAction *choice : means_->actions() + QList<QAction *>{maximum_, minimum_}) {
        choice->setCheckable(true);
        connect(choice, &QAction::toggled, this, [this] { holdChosen(wasHolding_); });
    }
    reset_ = new QAction(QStringLiteral("Сбросить"), this);
    connect(reset_, &QAction::triggered, this, [this] {
        statistics_.reset();
        emit changed();
    });

    remember_ = new QAction(QStringLiteral("Запомнить как эталон"), this);
    forget_ = new QAction(QStringLiteral("Убрать эталон"), this);
    connect(forget_, &QAction::triggered, this, &PlotTraces::clearReference);
    saveReference_ = new QAction(QStringLiteral("Сохранить эталон как CSV…"), this);
    loadReference_ = new QAction(QStringLiteral("Загрузить эталон из CSV…"), this);
}

QAction *PlotTraces::meanAction(int i) const
{
    // Null for an index out of range.
    return means_->actions().value(i);
}

bool PlotTraces::showsMaximum() const
{
    return maximum_->isChecked();
}

bool PlotTraces::showsMinimum() const
{
    return minimum_->isChecked();
}

int PlotTraces::averagedFrames() const
{
    // By the entries' own state: while the group passes from one choice to
    // another its checkedAction() is briefly none.
    for (const QAction *mean : means_->actions())
        if (mean->isChecked())
            return mean->data().toInt();
    return 0;
}

bool PlotTraces::holding() const
{
    return showsMaximum() || showsMinimum() || averagedFrames() > 0;
}

void PlotTraces::holdChosen(bool wasHolding)
{
    // With the maximum switched on first, wasHolding is false and holding() true, so the old
    // statistics go; the minimum switched on next finds wasHolding true and shares what has been
    // gathered since. Switching the last one off resets nothing: that waits for the next first
    // choice.
    if (!wasHolding && holding())
        statistics_.reset();
    wasHolding_ = holding();
    if (averagedFrames() > 0)
        statistics_.setAveragedFrames(averagedFrames());
    emit changed();
}

void PlotTraces::addCapture(const capture::SampleArray &samples)
{
    if (holding())
        statistics_.add(samples);
}

plot::PlotOverlays PlotTraces::overlays(const QFont &legendFont) const
{
    plot::PlotOverlays overlays;
    overlays.legendFont = legendFont;
    if (reference_)
        overlays.under.push_back({plot::PlotOverlays::ReferenceColour, referenceName(legendFont), "reference",
                                  capture::traceValues(*reference_), 0});
    // The reference needs no captures, so it is already in the list when this returns early.
    if (statistics_.isEmpty())
        return overlays;
    if (showsMaximum())
        overlays.over.push_back(
            {plot::PlotOverlays::MaximumColour, maximum_->text(), "maximum", statistics_.highest(), 0});
    if (showsMinimum())
        overlays.over.push_back(
            {plot::PlotOverlays::MinimumColour, minimum_->text(), "minimum", statistics_.lowest(), 0});
    if (averagedFrames() > 0)
        overlays.over.push_back({plot::PlotOverlays::MeanColour, meanName(averagedFrames()),
                                 "mean" + QByteArray::number(averagedFrames()), statistics_.mean(), 2});
    return overlays;
}

void PlotTraces::setReference(const capture::SampleArray &samples, const QString &fileName)
{
    // The trace's samples only, as its CSV keeps them.
    reference_ = capture::SampleArray{};
    // `samples` must not be the held reference itself, which has just been overwritten with zeros.
    std::copy_n(samples.begin() + 1, capture::TraceLength, reference_->begin() + 1);
    referenceFile_ = fileName;
    emit changed();
}

void PlotTraces::clearReference()
{
    reference_.reset();
    referenceFile_.clear();
    emit changed();
}

QString PlotTraces::referenceName(const QFont &legendFont) const
{
    const QString name = QStringLiteral("Эталон");
    if (referenceFile_.isEmpty())
        return name;
    // A long name is cut in its middle: the legend stays a corner of the grid.
    const QString file = QFontMetrics(legendFont).elidedText(referenceFile_, Qt::ElideMiddle, MaxReferenceFileWidth);
    // Both arguments go in at once, so a "%1" within the file name is not replaced.
    return QStringLiteral("%1 (%2)").arg(name, file);
}

void PlotTraces::addMenuEntries(QMenu &menu, bool hasPlot)
{
    menu.addSeparator();
    menu.addAction(maximum_);
    menu.addAction(minimum_);
    menu.addActions(means_->actions());
    // The enabled states are taken as the menu is built, so each opening needs a new call; the
    // menu does not own the entries.
    reset_->setEnabled(holding());
    menu.addAction(reset_);
    menu.addSeparator();
    remember_->setEnabled(hasPlot);
    forget_->setEnabled(reference_.has_value());
    saveReference_->setEnabled(reference_.has_value());
    for (QAction *action : {remember_, forget_, saveReference_, loadReference_})
        menu.addAction(action);
}

} // namespace window
