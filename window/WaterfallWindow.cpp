/*
 * Draws a history of captures as coloured lines with a time, a frequency and a level axis, and
 * saves the same view as a PNG. New rows come in through historyChanged(), which shows them at
 * once or leaves them to a single-shot timer; both ways lead to showFreshLines(), which brings
 * image_ up to date and scrolls the pixels on screen by as many rows. The two must stay in step,
 * or old lines stand at the wrong height. Drawing, mouse positions and the readout share
 * linesRect() as their origin.
 */
#include "window/WaterfallWindow.h"

#include "outputfile/OutputFile.h"
#include "plot/ColourMap.h"
#include "plot/PlotExport.h"
#include "plot/PlotPicture.h"
#include "window/ContextMenu.h"
#include "window/WindowDialogs.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <utility>

namespace window {

namespace {
constexpr int TickLength = 4;
constexpr int AxisKilohertz = 24;
constexpr int LabelledKilohertz[] = {5, 10, 15, 20};
constexpr int ScaleGap = 10;
constexpr int ScaleWidth = 14;
const QColor AxisColour(0x80, 0x80, 0x80);
} // namespace

WaterfallWindow::WaterfallWindow(const plot::WaterfallHistory &history, capture::LevelScale levelScale, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , image_(history)
    , levelScale_(levelScale)
{
    setWindowTitle(QStringLiteral("Водопад"));
    // Without tracking, move events come only while a button is held, and the readout would not
    // follow a plain hover.
    setMouseTracking(true);
    setMinimumSize(LeftMargin + RightMargin + 200, TopMargin + BottomMargin + 100);
    resize(LeftMargin + 1024 + RightMargin, TopMargin + 400 + BottomMargin);
    saveAction_ = new QAction(QStringLiteral("Сохранить водопад как PNG…"), this);
    saveAction_->setShortcut(QKeySequence::Save);
    // Being an action of the window itself lets the shortcut work without the menu having been
    // opened.
    addAction(saveAction_);
    connect(saveAction_, &QAction::triggered, this, &WaterfallWindow::savePicture);
    menu_ = new ContextMenu(this);
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(ShowIntervalMs);
    // The window may have been hidden since the timer started, or showEvent() may have caught the
    // image up.
    connect(showTimer_, &QTimer::timeout, this, [this] {
        if (isVisible() && image_.rowsBehind() > 0)
            showFreshLines();
    });
}

QImage WaterfallWindow::picture()
{
    // The readout belongs to the mouse, not to the picture.
    const std::optional<QPoint> cursor = std::exchange(cursor_, std::nullopt);
    // grab() runs paintEvent() before it returns, so the cursor is put back only after it.
    const QImage shown = grab().toImage();
    cursor_ = cursor;
    if (!caption_)
        return shown;
    return plot::PlotPicture::withCaption(shown, caption_(), font(), palette().color(QPalette::WindowText),
                                          palette().color(QPalette::Window));
}

void WaterfallWindow::chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter,
                                     DialogAnswer chosen)
{
    windowdialogs::chooseSaveFile(this, caption, suggested, filter, std::move(chosen));
}

void WaterfallWindow::showError(const QString &text)
{
    windowdialogs::showMessage(this, QMessageBox::Critical, QApplication::applicationName(), text);
}

void WaterfallWindow::contextMenuEvent(QContextMenuEvent *event)
{
    menu_->open([this](QMenu &menu) { menu.addAction(saveAction_); }, event->globalPos());
}

// Replaced only when whole; on a failure the old file stays and the error
// box names the file and the system's reason.
void WaterfallWindow::savePicture()
{
    // The picture is taken inside the callback, so it shows the lines as they stand when the
    // answer comes, not when the dialog opened.
    chooseSaveFile(saveAction_->text(), QStringLiteral("waterfall.png"), QStringLiteral("PNG (*.png)"),
                   [this](const QString &fileName) {
                       if (fileName.isEmpty())
                           return;
                       QByteArray png;
                       QString error;
                       // A failed encoding skips the writing, so `error` holds the reason of the
                       // step that failed.
                       if (!plot::encodePng(picture(), fileName, &png, &error)
                           || !outputfile::writeWholeFile(fileName, png, &error))
                           showError(error);
                   });
}

QRect WaterfallWindow::linesRect() const
{
    // A window of 1152 by 444 gives lines of 1024 by 400 from (64, 10). right() is then 1087, the
    // last pixel inside, hence the + 1 wherever something starts beside the lines.
    return rect().adjusted(LeftMargin, TopMargin, -RightMargin, -BottomMargin);
}

void WaterfallWindow::historyChanged()
{
    // A hidden window catches up when shown again.
    if (!isVisible())
        return;
    if (image_.rowsBehind() > 0 && !freshLinesAreDue()) {
        // A running timer is left alone: restarting it would push the showing back with each
        // capture.
        if (!showTimer_->isActive())
            showTimer_->start();
        return;
    }
    showFreshLines();
}

bool WaterfallWindow::freshLinesAreDue() const
{
    const plot::WaterfallHistory &history = image_.history();
    if (!lastShownTime_ || history.isEmpty())
        return true;
    // With 1000 ms shown last, a row of 1200 waits, while one of 1250 or of 900 is due.
    const qint64 newest = history.time(0);
    // A clock set back shows them at once too.
    return newest < *lastShownTime_ || newest - *lastShownTime_ >= ShowIntervalMs;
}

void WaterfallWindow::showFreshLines()
{
    showTimer_->stop();
    if (!image_.history().isEmpty())
        lastShownTime_ = image_.history().time(0);
    // Read before image_.update(), which catches up with these rows.
    const quint64 fresh = image_.rowsBehind();
    image_.update();
    const QRect lines = linesRect();
    // The cursor and its box lie over the lines and would be scrolled along with them. With as
    // many fresh rows as the height no old line stays on screen; below that the count also fits
    // the int that scroll() takes.
    if (cursor_ || fresh == 0 || fresh >= quint64(lines.height())) {
        update();
        return;
    }
    // The lines and their times move down as they are on screen; only the
    // fresh lines at the top are drawn, and the top of the time axis, where
    // a fresh line's time may stand.
    scroll(0, int(fresh), QRect(0, lines.top(), lines.right() + 1, lines.height()));
    // A time hangs below its line, so the strip reaches one text height past the fresh rows: 3
    // rows and a font 15 high make 19 pixels.
    update(QRect(0, lines.top(), lines.left(), int(fresh) + QFontMetrics(font()).height() + 1));
}

std::optional<QString> WaterfallWindow::readout() const
{
    if (!cursor_)
        return std::nullopt;
    const auto reading = image_.readingAt(*cursor_ - linesRect().topLeft());
    if (!reading)
        return std::nullopt;
    return plot::WaterfallImage::readoutText(*reading, levelScale_);
}

void WaterfallWindow::resizeEvent(QResizeEvent *event)
{
    image_.setSize(linesRect().size());
    QWidget::resizeEvent(event);
}

void WaterfallWindow::showEvent(QShowEvent *event)
{
    // lastShownTime_ is left as it was, so the next rows are measured from the last
    // showFreshLines().
    image_.update();
    QWidget::showEvent(event);
}

void WaterfallWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    moveCursorTo(linesRect().contains(position) ? std::optional<QPoint>(position) : std::nullopt);
    QWidget::mouseMoveEvent(event);
}

void WaterfallWindow::leaveEvent(QEvent *event)
{
    // No more moves arrive once the mouse is outside, so the cursor would otherwise stay on
    // screen.
    moveCursorTo(std::nullopt);
    QWidget::leaveEvent(event);
}

void WaterfallWindow::moveCursorTo(std::optional<QPoint> position)
{
    // Moves within the margins all come as no position and cost no repaint.
    if (position == cursor_)
        return;
    cursor_ = position;
    update();
}

void WaterfallWindow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, palette().color(QPalette::Window));
    const QRect lines = linesRect();
    painter.fillRect(lines & dirty, QColor::fromRgb(plot::WaterfallImage::EmptyColour));
    image_.paint(painter, lines.topLeft(), dirty);
    painter.setPen(palette().color(QPalette::WindowText));
    // Most repaints cover the newest lines and the time axis only.
    if (dirty.bottom() > lines.bottom())
        paintFrequencyAxis(painter);
    paintTimeAxis(painter, dirty);
    if (dirty.right() > lines.right())
        paintColourScale(painter);
    // Last, since it lies over the lines and changes the pen.
    paintReadout(painter);
}

void WaterfallWindow::paintFrequencyAxis(QPainter &painter) const
{
    const QRect lines = linesRect();
    const QFontMetrics metrics(font());
    const int labelTop = lines.bottom() + TickLength + 2;
    const auto xOf = [&](int kHz) {
        return lines.left() + int(std::lround(double(kHz) * lines.width() / AxisKilohertz));
    };
    // The caller's text colour is put back after the ticks; the labels here and the axes painted
    // next use it.
    const QPen textPen = painter.pen();
    painter.setPen(AxisColour);
    for (int kHz = 0; kHz <= AxisKilohertz; ++kHz)
        painter.drawLine(xOf(kHz), lines.bottom() + 1, xOf(kHz), lines.bottom() + TickLength);
    painter.setPen(textPen);
    for (int kHz : LabelledKilohertz) {
        const QString text = QString::number(kHz);
        painter.drawText(xOf(kHz) - metrics.horizontalAdvance(text) / 2, labelTop + metrics.ascent(), text);
    }
    const QString unit = QStringLiteral("kHz");
    painter.drawText(lines.right() - metrics.horizontalAdvance(unit), labelTop + metrics.ascent(), unit);
}

void WaterfallWindow::paintTimeAxis(QPainter &painter, const QRect &dirty) const
{
    const plot::WaterfallHistory &history = image_.history();
    if (history.isEmpty())
        return;
    const QRect lines = linesRect();
    painter.save();
    // Keeps the times out of the frequency axis below; restore() lifts the clip before the scale
    // and the readout are painted.
    painter.setClipRect(QRect(0, lines.top(), lines.left(), lines.height()), Qt::IntersectClip);
    const QFontMetrics metrics(font());
    // Every TimeLabelSpacing-th capture carries its time, just below its
    // line, so that the times move down with their lines.
    const int newestLabelled = int((history.added() - 1) % TimeLabelSpacing);
    // Rows are numbered from 0 as they are added. After 125 rows the newest is 124, so ages 4, 64
    // and 124 are labelled, which are rows 120, 60 and 0.
    for (int age = newestLabelled; age < lines.height(); age += TimeLabelSpacing) {
        if (!image_.ageAt(age))
            break;
        const int lineY = lines.top() + age;
        if (lineY > dirty.bottom())
            break;
        // The line may lie above the dirty area while its time still reaches into it.
        if (lineY + metrics.height() < dirty.top())
            continue;
        painter.drawLine(lines.left() - TickLength, lineY, lines.left() - 1, lineY);
        const QString time = QDateTime::fromMSecsSinceEpoch(history.time(age)).toString(QStringLiteral("HH:mm:ss"));
        painter.drawText(lines.left() - TickLength - 3 - metrics.horizontalAdvance(time), lineY + 1 + metrics.ascent(),
                         time);
    }
    painter.restore();
}

QRect WaterfallWindow::colourScaleRect() const
{
    const QRect lines = linesRect();
    return QRect(lines.right() + 1 + ScaleGap, lines.top(), ScaleWidth, lines.height());
}

QList<std::pair<int, int>> WaterfallWindow::scaleMarks() const
{
    const QRect bar = colourScaleRect();
    const int span = std::max(1, bar.height() - 1);
    // The map runs from the weakest level a sample can read (80h) at the
    // bottom to the strongest (7Fh) at the top.
    const int strongest = levelScale_.level(0x7F);
    const int weakest = levelScale_.level(0x80);
    // % keeps the sign of a negative level, so the spacing is added and the remainder taken again.
    // A strongest level of 127 leaves 27 and the first mark is 100; -30 leaves 20 and the first
    // mark is -50.
    const int spare = (strongest % ScaleMarkSpacing + ScaleMarkSpacing) % ScaleMarkSpacing;
    QList<std::pair<int, int>> marks;
    for (int level = strongest - spare; level >= weakest; level -= ScaleMarkSpacing) {
        const int rise = plot::ColourMap::riseOfValue(levelScale_.valueOfLevel(level));
        // A rise of 0 falls on the bar's bottom row, MaxRise on its top row.
        marks.append({level, bar.top() + span - int(std::lround(double(rise) * span / plot::ColourMap::MaxRise))});
    }
    return marks;
}

void WaterfallWindow::paintColourScale(QPainter &painter) const
{
    const QRect bar = colourScaleRect();
    const int span = std::max(1, bar.height() - 1);
    for (int y = 0; y < bar.height(); ++y) {
        // The top row takes the map's last colour and the bottom row its first, the same direction
        // as in scaleMarks().
        const int index = (span - y) * (plot::ColourMap::Size - 1) / span;
        painter.fillRect(bar.left(), bar.top() + y, bar.width(), 1, QColor::fromRgb(plot::ColourMap::colour(index)));
    }
    const QFontMetrics metrics(font());
    // Marked in the numbers of the plot's axis, as the readout reads them.
    for (const auto &[level, y] : scaleMarks()) {
        painter.drawLine(bar.right() + 1, y, bar.right() + TickLength, y);
        // drawText() takes the baseline; half the ascent below the mark centres the digits on it.
        painter.drawText(bar.right() + TickLength + 3, y + metrics.ascent() / 2, QString::number(level));
    }
}

void WaterfallWindow::paintReadout(QPainter &painter) const
{
    // A text implies that cursor_ is set, which the drawing below relies on.
    const std::optional<QString> text = readout();
    if (!text)
        return;
    const QRect lines = linesRect();
    painter.setPen(Qt::white);
    painter.drawLine(cursor_->x(), lines.top(), cursor_->x(), lines.bottom());
    const QFontMetrics metrics(font());
    QRect box(QPoint(), metrics.size(0, *text) + QSize(8, 4));
    // Beside the cursor, on the side with room.
    box.moveTopLeft(*cursor_ + QPoint(8, 8));
    // With lines ending at 1087, a box 100 wide for a cursor at 1050 would end at 1157, so its
    // right edge goes to 1042 instead.
    if (box.right() > lines.right())
        box.moveRight(cursor_->x() - 8);
    if (box.bottom() > lines.bottom())
        box.moveBottom(cursor_->y() - 8);
    painter.fillRect(box, QColor(255, 255, 225));
    painter.setPen(Qt::black);
    // The outline is drawn one pixel beyond the rectangle's size, so it is shrunk to stay on the
    // filled box.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box, Qt::AlignCenter, *text);
}

} // namespace window
