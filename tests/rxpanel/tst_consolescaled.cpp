// The console's plot on a screen scaled by 1.5, where a plot drawn at design
// resolution and scaled up mixes lines of one and two pixels.
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/PixelRuns.h"
#include "tests/support/PlotPixels.h"
#include "tests/support/WidgetQueries.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using rxpanel::ConsoleWindow;

namespace {

constexpr qreal Scale = 1.5;
constexpr int PenWidth = 2; // round(1.5)
constexpr int GridTop = 320;
constexpr int ZeroLevel = 350;

int device(int design)
{
    return qRound(design * Scale);
}

} // namespace

class ConsoleScaledTest : public QObject {
    Q_OBJECT

private slots:
    void plotIsDrawnAtTheScreensResolution();
};

void ConsoleScaledTest::plotIsDrawnAtTheScreensResolution()
{
    ConsoleInAnalyzerView console; // a silent line: the capture plots what it holds
    ConsoleWindow &form = console.form;
    capture::SampleArray held{};
    for (int k = 1; k <= 510; ++k)
        held[k] = 0x0A; // 13 above the zero level
    form.capture().setSamples(held, 1);
    QTimer::singleShot(300, buttonNamed(form, "Button4"), &QPushButton::click);
    buttonNamed(form, "Button3")->click();

    QCOMPARE(form.devicePixelRatioF(), Scale);
    QCOMPARE(form.plot().devicePixelRatio(), Scale);
    const QImage shot = form.grab().toImage();

    // Right of the analyzer group, between vertical lines: every horizontal
    // line two device pixels wide, where the scaled design puts it.
    const QList<int> horizontal{0, 13, 27, 40, 54, 67, 81, 94, 108, 121, 135, 148, 162, 175, 189, 202};
    const auto rows = runsOf(Grey, shot, QPoint(device(1000), device(GridTop) - 4), QPoint(0, 1));
    QCOMPARE(rows.size(), horizontal.size());
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i], std::make_pair(device(GridTop + horizontal[i]) - PenWidth / 2, PenWidth));

    // Along a row inside the grid: the vertical lines up to the client's edge.
    const QList<int> vertical{0,   43,  85,  128, 171, 213, 256, 299, 341, 384, 427, 469,
                              512, 555, 597, 640, 683, 725, 768, 811, 853, 896, 939, 981};
    const auto columns = runsOf(Grey, shot, QPoint(device(38), device(GridTop + 6)), QPoint(1, 0));
    QCOMPARE(columns.size(), vertical.size());
    for (int j = 0; j < columns.size(); ++j)
        QCOMPARE(columns[j], std::make_pair(device(40 + vertical[j]) - PenWidth / 2, PenWidth));

    // The level trace: two device pixels at its scaled height.
    const auto trace = runsOf(Green, shot, QPoint(device(700), device(GridTop)), QPoint(0, 1));
    QCOMPARE(trace.size(), 1);
    QCOMPARE(trace[0], std::make_pair(device(ZeroLevel - 13) - PenWidth / 2, PenWidth));
}

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    QApplication app(argc, argv);
    ConsoleScaledTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_consolescaled.moc"
