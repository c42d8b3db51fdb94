#pragma once

#include "capture/TraceCsv.h"
#include "capture/TraceStatistics.h"
#include "plot/TraceOverlay.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace window {

// The traces a surveying user lays over the live one, with the plot menu's
// entries that choose them: the highest and the lowest each sample stood on
// the plot ("Максимум" and "Минимум": the strongest and the weakest level),
// the mean of the last few captures, and a reference trace kept for
// comparison. Holding starts afresh when the first of the held traces is
// switched on and on "Сбросить"; captures taken while none is on are not
// counted.
class PlotTraces : public QObject {
    Q_OBJECT

public:
    static constexpr int AveragedFrameChoices[] = {4, 8, 16, 32};

    explicit PlotTraces(QObject *parent = nullptr);

    // Takes in a capture the plot is about to show.
    void addCapture(const capture::SampleArray &samples);
    // The traces to draw, the legend in `legendFont`.
    plot::PlotOverlays overlays(const QFont &legendFont) const;

    bool showsMaximum() const;
    bool showsMinimum() const;
    // 0 while no mean is shown.
    int averagedFrames() const;
    const capture::TraceStatistics &statistics() const { return statistics_; }

    const std::optional<capture::SampleArray> &reference() const { return reference_; }
    // Keeps samples 1 to 510 of `samples`; the rest of the reference is 0.
    // `fileName`: the file it was loaded from, which the legend names.
    void setReference(const capture::SampleArray &samples, const QString &fileName = QString());
    void clearReference();

    // The entries of the plot menu; `hasPlot`: a current trace to keep.
    void addMenuEntries(QMenu &menu, bool hasPlot);

    QAction *maximumAction() const { return maximum_; }
    QAction *minimumAction() const { return minimum_; }
    // The mean over AveragedFrameChoices[i] captures.
    QAction *meanAction(int i) const;
    QAction *resetAction() const { return reset_; }
    // For the window to connect: these need its current plot or its dialogs.
    QAction *rememberAction() const { return remember_; }
    QAction *forgetAction() const { return forget_; }
    QAction *saveReferenceAction() const { return saveReference_; }
    QAction *loadReferenceAction() const { return loadReference_; }

signals:
    // The traces to draw changed without a new capture.
    void changed();

private:
    // The widest a loaded reference's file name stands in the legend, in pixels.
    static constexpr int MaxReferenceFileWidth = 240;

    bool holding() const;
    // "Эталон", or "Эталон (site-a.csv)" for one loaded from a file.
    QString referenceName(const QFont &legendFont) const;
    // A choice of held traces was switched: the first one on starts afresh.
    void holdChosen(bool wasHolding);

    capture::TraceStatistics statistics_;
    std::optional<capture::SampleArray> reference_;
    QString referenceFile_;
    QAction *maximum_ = nullptr;
    QAction *minimum_ = nullptr;
    QActionGroup *means_ = nullptr;
    QAction *reset_ = nullptr;
    QAction *remember_ = nullptr;
    QAction *forget_ = nullptr;
    QAction *saveReference_ = nullptr;
    QAction *loadReference_ = nullptr;
    bool wasHolding_ = false;
};

} // namespace window
