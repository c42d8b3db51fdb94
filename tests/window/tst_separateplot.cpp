// The plot in a window of its own ("Спектр в отдельном окне…"): drawn to
// the window's size with the window's grid, axis texts and traces, a pen of
// one pixel in the designed colours and no antialiasing, its levels those
// of the main window's axis; opened from the plot's menu of either program,
// it follows the captures, and its readout reads what the main window's
// reads.
#include "capture/TraceStatistics.h"
#include "monitor/MonitorWindow.h"
#include "plot/PlotReadout.h"
#include "plot/ScaledPlot.h"
#include "plot/SpectrumPlot.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PlotMenu.h"
#include "tests/support/PlotPixels.h"
#include "tests/support/WidgetQueries.h"
#include "window/SeparatePlot.h"
#include "window/SeparatePlotWindow.h"

#include <QMouseEvent>
#include <QSet>
#include <QTest>

#include <cmath>
#include <memory>

using plot::PlotGeometry;
using plot::ScaledPlot;

namespace {

enum class Program { Console, Monitor };

// Where each program's plot stands in its window.
PlotGeometry geometryOf(Program program)
{
    return program == Program::Console ? PlotGeometry(320, 350) : PlotGeometry(190, 240);
}

// The sample whose level reads `level` on the program's axis.
std::uint8_t sampleAtLevel(Program program, int level)
{
    const int value = geometryOf(program).levelScale().valueOfLevel(level);
    return std::uint8_t(value > 0 ? 255 - value : -value);
}

capture::SampleArray flat(std::uint8_t sample)
{
    capture::SampleArray samples{};
    samples.fill(sample);
    return samples;
}

int device(double logical, qreal ratio)
{
    return int(std::lround(logical * ratio));
}

// The rows of column x that hold `colour`.
QList<int> rowsOf(const QImage &image, int x, QRgb colour, int top, int bottom)
{
    QList<int> rows;
    for (int y = top; y <= bottom; ++y)
        if (pixel(image, x, y) == colour)
            rows << y;
    return rows;
}

void moveMouse(QWidget &widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

std::unique_ptr<window::SpectrumWindow> openWindow(Program program, FreePorts &ports)
{
    std::unique_ptr<window::SpectrumWindow> form;
    if (program == Program::Console)
        form = std::make_unique<rxpanel::ConsoleWindow>();
    else
        form = std::make_unique<monitor::MonitorWindow>();
    form->discoverPorts();
    form->show();
    if (program == Program::Console)
        enterAnalyzerView(static_cast<rxpanel::ConsoleWindow &>(*form), ports.line("COM1"));
    return form;
}

// One capture of a receiver that streams `sample` everywhere, by the
// program's "Старт".
void captureOnce(Program program, window::SpectrumWindow &form, FreePorts &ports, std::uint8_t sample)
{
    FrameStreamer receiver(ports.line("COM1").masterFd(), FrameStreamer::frame(0x81, 0x00, 512, sample));
    if (program == Program::Console)
        buttonNamed(form, "Button5")->click();
    else
        static_cast<monitor::MonitorWindow &>(form).Button1Click();
}

} // namespace

Q_DECLARE_METATYPE(Program)

class SeparatePlotTest : public QObject {
    Q_OBJECT

private slots:
    void drawnToAnySize_data();
    void drawnToAnySize();
    void overlaysAndLegendAsInTheWindow();
    void openedFromThePlotMenuFollowsTheCaptures_data();
    void openedFromThePlotMenuFollowsTheCaptures();
};

void SeparatePlotTest::drawnToAnySize_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    for (const Program program : {Program::Console, Program::Monitor}) {
        const char *name = program == Program::Console ? "console" : "monitor";
        const QSize design = ScaledPlot(geometryOf(program)).designSize();
        QTest::addRow("%s, the design's size", name) << program << design << qreal(1);
        QTest::addRow("%s, maximised on 1920 x 1080", name) << program << QSize(1920, 1017) << qreal(1);
        QTest::addRow("%s, small", name) << program << QSize(640, 240) << qreal(1);
        QTest::addRow("%s, tall and narrow", name) << program << QSize(700, 900) << qreal(1);
        QTest::addRow("%s, scale 2", name) << program << QSize(1200, 700) << qreal(2);
        QTest::addRow("%s, scale 1.5", name) << program << QSize(1200, 700) << qreal(1.5);
    }
}

void SeparatePlotTest::drawnToAnySize()
{
    QFETCH(Program, program);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    const QColor background(0xF0, 0xF0, 0xF0);
    ScaledPlot plot(geometryOf(program));
    plot.setLook(window::SpectrumWindow::designFont(), Qt::black, background);
    plot.setSize(size, ratio);
    // A flat trace at the level axis line 4 reads, "60".
    const capture::SampleArray samples = flat(sampleAtLevel(program, 60));
    plot.draw(&samples, {});
    const QImage image = plot.image();
    QCOMPARE(image.size(), QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
    QCOMPARE(image.devicePixelRatio(), ratio);

    const int pen = std::max(1, qRound(ratio));
    const int top = device(plot.yOfLine(0), ratio);
    const int bottom = device(plot.yOfLine(PlotGeometry::HorizontalLineCount - 1), ratio);
    const int left = device(plot.xOfLine(0), ratio);
    const int right = device(plot.xOfLine(PlotGeometry::VerticalLineCount - 1), ratio);
    // The grid fills the window but its margins for the axis texts.
    QVERIFY(left <= (ScaledPlot::LeftMargin + 1) * ratio);
    QVERIFY(right >= (size.width() - ScaledPlot::RightMargin - 2) * ratio);

    // Inside the grid only the designed colours: no pixel blended.
    QSet<QRgb> colours;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            colours << pixel(image, x, y);
    QCOMPARE(colours, (QSet<QRgb>{background.rgb(), Grey, Green}));

    // Each horizontal line one pen wide where it is drawn; between two
    // vertical lines, away from the trace.
    const int between = device((plot.xOfLine(2) + plot.xOfLine(3)) / 2, ratio);
    const QList<int> greyRows = rowsOf(image, between, Grey, top - pen, bottom + pen);
    QList<int> expectedRows;
    for (int i = 0; i < PlotGeometry::HorizontalLineCount; ++i) {
        const int y = device(plot.yOfLine(i), ratio);
        if (i == 4)
            continue; // where the trace runs
        for (int row = y - pen / 2; row < y - pen / 2 + pen; ++row)
            expectedRows << row;
    }
    for (const int row : expectedRows)
        QVERIFY2(greyRows.contains(row), qPrintable(QString::number(row)));
    // Nowhere more than one pen's width of grey, but where the trace is.
    QVERIFY(greyRows.size() <= expectedRows.size() + pen);

    // The trace is flat, one pen wide, where the axis reads 60: on line 4,
    // within the half unit its level is rounded to.
    const QList<int> traceRows = rowsOf(image, between, Green, 0, image.height() - 1);
    QCOMPARE(traceRows.size(), pen);
    const double halfUnit = (plot.yOfValue(1) - plot.yOfValue(0)) * ratio / 2;
    QVERIFY2(
        std::abs(traceRows.first() + pen / 2 - device(plot.yOfLine(4), ratio)) <= halfUnit + 1,
        qPrintable(
            QStringLiteral("trace at %1, line 4 at %2").arg(traceRows.first()).arg(device(plot.yOfLine(4), ratio))));
    // From the grid's left edge to sample 510, four design pixels short of its right edge.
    const int row = traceRows.first();
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (pixel(image, x, row) == Green) {
            first = first < 0 ? x : first;
            last = x;
        }
    QVERIFY(std::abs(first - left) <= pen);
    QVERIFY(std::abs(last - device(plot.xOfPoint(PlotGeometry::TraceSampleCount), ratio)) <= pen);

    // The axis texts stand left of and below the grid, in the text's colour.
    bool valueText = false;
    for (int y = top - 8 * pen; y <= device(plot.yOfLine(10), ratio) + 8 * pen && !valueText; ++y)
        for (int x = 0; x < left - pen; ++x)
            valueText = valueText || qGray(pixel(image, x, y)) < 100;
    QVERIFY(valueText);
}

void SeparatePlotTest::overlaysAndLegendAsInTheWindow()
{
    // The source as a main window holds it: a plot with a held maximum.
    plot::SpectrumPlot source(geometryOf(Program::Console));
    capture::SampleArray samples{};
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k)
        samples[std::size_t(k)] = std::uint8_t(k % 40);
    plot::PlotOverlays overlays;
    overlays.legendFont = window::SpectrumWindow::designFont();
    overlays.over.push_back({plot::PlotOverlays::MaximumColour, QStringLiteral("Максимум"), "maximum",
                             capture::traceValues(flat(sampleAtLevel(Program::Console, 30))), 0});
    source.setOverlays(overlays);
    source.plot(samples);

    window::SeparatePlotWindow window(source);
    window.setFont(window::SpectrumWindow::designFont());
    window.resize(1500, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.size(), QSize(1500, 700));
    int red = 0;
    int green = 0;
    int black = 0;
    const QRect grid = window.plot().gridRect();
    for (int y = grid.top(); y <= grid.bottom(); ++y)
        for (int x = grid.left(); x <= grid.right(); ++x) {
            const QRgb colour = pixel(shown, x, y);
            red += colour == (plot::PlotOverlays::MaximumColour | 0xFF000000u);
            green += colour == Green;
            black += qGray(colour) < 60;
        }
    QVERIFY(red > 1000); // the held maximum across the grid
    QVERIFY(green > 1000);
    QVERIFY(black > 20); // the legend's text

    // The readout reads the main window's numbers for the sample under the mouse.
    const int sample = 123;
    moveMouse(window, QPoint(int(std::lround(window.plot().xOfPoint(sample))), grid.center().y()));
    const QStringList expected =
        plot::PlotReadout::lines(sample, samples, source.overlays().all(), source.geometry().levelScale());
    QCOMPARE(window.readoutLines(), expected);
    QVERIFY(expected.at(1).startsWith(QStringLiteral("Текущий: ")));
    QVERIFY(expected.at(2).startsWith(QStringLiteral("Максимум: ")));
    // Off the grid, none.
    moveMouse(window, QPoint(2, 2));
    QCOMPARE(window.readoutLines(), QStringList());
}

void SeparatePlotTest::openedFromThePlotMenuFollowsTheCaptures_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("console") << Program::Console;
    QTest::newRow("monitor") << Program::Monitor;
}

void SeparatePlotTest::openedFromThePlotMenuFollowsTheCaptures()
{
    QFETCH(Program, program);
    FreePorts ports{"COM1"};
    const std::unique_ptr<window::SpectrumWindow> form = openWindow(program, ports);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The designed controls: those the form names.
    QMap<QString, QRect> designed;
    for (const QWidget *control : form->findChildren<QWidget *>())
        if (!control->objectName().isEmpty() && control->window() == form.get())
            designed[control->objectName()] = control->geometry();
    QVERIFY(designed.contains(QStringLiteral("ComboBox2")));

    // Not yet made: the menu's entry opens it.
    QVERIFY(!form->separatePlot().window());
    withPlotMenu(*form, [](QMenu &menu) {
        QAction *entry = enabledEntry(menu, QStringLiteral("Спектр в отдельном окне…"));
        QVERIFY(entry);
        entry->trigger();
    });
    window::SeparatePlotWindow *window = form->separatePlot().window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Спектр"));
    QVERIFY(window->isWindow());
    QVERIFY(window->minimumSize() != window->maximumSize()); // it can be resized

    window->resize(1600, 800);
    const std::uint8_t sample = sampleAtLevel(program, 50);
    captureOnce(program, *form, ports, sample);
    QVERIFY(form->plot().hasPlot());
    QImage shown = window->grab().toImage();
    const plot::ScaledPlot &plot = window->plot();
    const int x = int(std::lround(plot.xOfPoint(200)));
    const int y = int(std::lround(plot.yOfValue(capture::sampleValue(sample))));
    QCOMPARE(pixel(shown, x, y), Green);

    // Its readout and the main window's read the same numbers.
    moveMouse(*window, QPoint(x, y));
    const QPoint onMain = QPoint(plot::PlotReadout::xOf(200), form->plot().geometry().gridTop() + 20);
    moveMouse(*form, onMain);
    QCOMPARE(window->readoutLines(), form->readoutLines());
    QCOMPARE(window->readoutLines().value(1),
             QStringLiteral("Текущий: %1").arg(form->plot().geometry().levelScale().level(sample)));

    // Closed, it only hides; opened again it shows the capture taken meanwhile.
    QEvent leaving(QEvent::Leave);
    QApplication::sendEvent(window, &leaving);
    window->close();
    QVERIFY(!window->isVisible());
    const std::uint8_t later = sampleAtLevel(program, 90);
    captureOnce(program, *form, ports, later);
    form->separatePlot().show();
    QCOMPARE(form->separatePlot().window(), window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    shown = window->grab().toImage();
    QCOMPARE(pixel(shown, x, int(std::lround(plot.yOfValue(capture::sampleValue(later))))), Green);
    QVERIFY(pixel(shown, x, y) != Green);

    // Nothing of the main window moved.
    for (const QWidget *control : form->findChildren<QWidget *>())
        if (!control->objectName().isEmpty() && control->window() == form.get())
            QCOMPARE(control->geometry(), designed.value(control->objectName()));
}

QTEST_MAIN(SeparatePlotTest)
#include "tst_separateplot.moc"
