#pragma once

#include "plot/WaterfallImage.h"
#include "window/DialogAnswer.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QTimer;

namespace window {

class ContextMenu;

// The waterfall's own window: the captures of a history as coloured lines,
// newest at the top, under a frequency axis in kHz as on the plot, beside a
// clock-time axis and the colours' scale. The mouse over the lines shows a
// cursor and the sample's kHz, level and capture time. Levels, on the scale
// and in the readout, are read on the level scale of the plot the window
// belongs to: the numbers of that plot's axis. The window only reads the
// history; it follows it while shown.
class WaterfallWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int LeftMargin = 64; // the time axis
    static constexpr int TopMargin = 10;
    static constexpr int RightMargin = 64; // the colour scale
    static constexpr int BottomMargin = 34; // the frequency axis
    static constexpr int TimeLabelSpacing = 60; // captures
    // Fresh lines reach the screen at most this often, by the captures' own
    // clock: showing them moves every line on screen down (7.7 MB in a
    // window of 1 000 lines 1920 pixels across), which costs as much as
    // drawing a plot. Lines that come sooner are shown with the next ones,
    // or once this time has passed.
    static constexpr int ShowIntervalMs = 250;

    // The colour scale is marked at the multiples of this many units.
    static constexpr int ScaleMarkSpacing = 50;

    explicit WaterfallWindow(const plot::WaterfallHistory &history,
                             capture::LevelScale levelScale = capture::LevelScale::fileScale(),
                             QWidget *parent = nullptr);

    // The history has new rows; they show at once or within ShowIntervalMs.
    void historyChanged();

    // Where the lines are drawn, in the window.
    QRect linesRect() const;
    const plot::WaterfallImage &image() const { return image_; }
    const capture::LevelScale &levelScale() const { return levelScale_; }
    // The levels the colour scale is marked with, strongest first, and the
    // window's y of each.
    QList<std::pair<int, int>> scaleMarks() const;
    // What the readout shows now; nothing while the mouse is not over a line.
    std::optional<QString> readout() const;

    // The caption line of the saved picture, asked at each save (the plot's
    // pictures' caption: program, port, model, time); none until it is set.
    void setCaption(std::function<QString()> caption) { caption_ = std::move(caption); }
    // The window as it shows (axes and scale included), under the caption
    // line where there is one, for saving.
    QImage picture();
    // "Сохранить водопад как PNG…" (the window's menu, Ctrl+S): asks for a
    // file and writes the picture whole, or shows why it could not.
    void savePicture();

protected:
    // Asks where the picture goes; the answer is empty when the user
    // cancelled. Tests override it and showError to answer and to see the
    // text. Neither holds its caller (windowdialogs): captures go on.
    virtual void chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter,
                                DialogAnswer chosen);
    virtual void showError(const QString &text);

    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintFrequencyAxis(QPainter &painter) const;
    void paintTimeAxis(QPainter &painter, const QRect &dirty) const;
    QRect colourScaleRect() const;
    void paintColourScale(QPainter &painter) const;
    void paintReadout(QPainter &painter) const;
    void moveCursorTo(std::optional<QPoint> position);
    bool freshLinesAreDue() const;
    void showFreshLines();

    plot::WaterfallImage image_;
    capture::LevelScale levelScale_;
    QTimer *showTimer_ = nullptr;
    std::optional<qint64> lastShownTime_; // of the newest line shown
    QAction *saveAction_ = nullptr;
    ContextMenu *menu_ = nullptr; // the window's own menu
    std::optional<QPoint> cursor_; // in the window, over the lines
    std::function<QString()> caption_;
};

} // namespace window
