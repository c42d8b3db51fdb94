// Both windows on a 1920 × 1080 screen at scale 2, where they are larger
// than the screen and scroll: the readout's cursor line stays inside the
// plot's grid (it used to run up through the controls above it), and the
// sign of life beside the plot and the note of recordings beside it are
// whole in the view however it is scrolled.
#include "monitor/MonitorWindow.h"
#include "plot/PlotReadout.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/WidgetQueries.h"
#include "window/AutoScrollBars.h"
#include "window/StreamNote.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

constexpr int Scale = 2;
constexpr QRgb CursorColour = 0xFF404040;

enum class Program { Console, Monitor };

void moveMouse(QWidget &form, QPoint point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(form.mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &move);
}

// The rows of the window's device pixels where column `x` (design pixels)
// shows the cursor's colour.
QList<int> cursorRows(const QImage &shot, int x)
{
    QList<int> rows;
    for (int y = 0; y < shot.height(); ++y)
        for (int column = x * Scale - 1; column <= x * Scale + 1; ++column)
            if (shot.pixel(column, y) == CursorColour) {
                rows << y;
                break;
            }
    return rows;
}

// The window cut to the screen, as on a desktop (the offscreen platform keeps
// its designed size): it scrolls.
void cutToTheScreen(QWidget &form)
{
    form.resize(form.size().boundedTo(form.screen()->availableGeometry().size()));
    QCoreApplication::processEvents();
}

// The view of a scrolled window: its client area less its scroll bars.
QRect viewOf(const window::SpectrumWindow &form)
{
    QRect view = form.rect();
    if (const window::AutoScrollBars *bars = form.scrollBars()) {
        if (bars->vertical()->isVisible())
            view.setRight(bars->vertical()->x() - 1);
        if (bars->horizontal()->isVisible())
            view.setBottom(bars->horizontal()->y() - 1);
    }
    return view;
}

} // namespace

Q_DECLARE_METATYPE(Program)

class ScaleTwoTest : public QObject {
    Q_OBJECT

private slots:
    void readoutLineStaysInsideTheGrid_data();
    void readoutLineStaysInsideTheGrid();
    void notesAreWholeInTheView_data();
    void notesAreWholeInTheView();
};

void ScaleTwoTest::readoutLineStaysInsideTheGrid_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("console") << Program::Console;
    QTest::newRow("monitor") << Program::Monitor;
}

void ScaleTwoTest::readoutLineStaysInsideTheGrid()
{
    QFETCH(Program, program);
    FreePorts ports{"COM1"};
    std::unique_ptr<window::SpectrumWindow> form;
    // A plot of samples 0Ah, 13 pixels above the zero level, as "Старт" makes it.
    capture::SampleArray held{};
    held.fill(0x0A);
    if (program == Program::Console) {
        auto console = std::make_unique<rxpanel::ConsoleWindow>();
        console->discoverPorts();
        console->show();
        enterAnalyzerView(*console, ports.line("COM1"));
        console->capture().setSamples(held, 1);
        QTimer::singleShot(300, buttonNamed(*console, "Button4"), &QPushButton::click);
        buttonNamed(*console, "Button3")->click();
        form = std::move(console);
    } else {
        auto monitor = std::make_unique<monitor::MonitorWindow>();
        monitor->discoverPorts();
        monitor->show();
        FrameStreamer receiver(ports.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));
        monitor->Button1Click();
        form = std::move(monitor);
    }
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    cutToTheScreen(*form);
    QCOMPARE(form->devicePixelRatioF(), qreal(Scale));
    QVERIFY(form->plot().hasPlot());
    QVERIFY(form->scrollBars() && form->scrollBars()->horizontal()->isVisible());
    QCOMPARE(form->scrollBars()->offset(), QPoint());

    const QRect grid = form->plot().geometry().gridRect();
    const QPoint mouse(500, grid.top() + 100);
    moveMouse(*form, mouse);
    QVERIFY(!form->readoutLines().isEmpty());
    const QList<int> rows = cursorRows(form->grab().toImage(), plot::PlotReadout::xOf(230));
    QVERIFY(!rows.isEmpty());
    // From the grid's top line to its bottom line, and nowhere else.
    QVERIFY2(rows.first() >= grid.top() * Scale - 1, qPrintable(QString::number(rows.first())));
    QVERIFY2(rows.last() <= grid.bottom() * Scale + 1, qPrintable(QString::number(rows.last())));
    QVERIFY2(rows.size() >= grid.height() * Scale - 2, qPrintable(QString::number(rows.size())));

    // Over the controls above the grid there is no readout to show.
    moveMouse(*form, QPoint(mouse.x(), grid.top() - 10));
    QVERIFY(form->readoutLines().isEmpty());
}

void ScaleTwoTest::notesAreWholeInTheView_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("texts"); // the widest it shows
    using window::StreamActivity;
    constexpr qint64 Longest = ((99 * 60 + 59) * 60 + 59) * 1000;
    const QStringList signOfLife{capture::DataFlowMeter::rateText(10.7), capture::DataFlowMeter::silenceText()};
    const QStringList recordings{
        window::StreamNote::text({StreamActivity::Kind::Recording, Longest, qint64(1023) << 20, 0}),
        window::StreamNote::text({StreamActivity::Kind::Playback, Longest, 0, Longest})};
    for (const auto &[program, name] :
         {std::pair{Program::Console, "console"}, std::pair{Program::Monitor, "monitor"}}) {
        QTest::addRow("%s, sign of life", name) << program << QStringLiteral("DataFlowNote") << signOfLife;
        QTest::addRow("%s, recordings", name) << program << QStringLiteral("StreamNote") << recordings;
    }
}

void ScaleTwoTest::notesAreWholeInTheView()
{
    QFETCH(Program, program);
    QFETCH(QString, note);
    QFETCH(QStringList, texts);
    std::unique_ptr<window::SpectrumWindow> form;
    if (program == Program::Console)
        form = std::make_unique<rxpanel::ConsoleWindow>();
    else
        form = std::make_unique<monitor::MonitorWindow>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    cutToTheScreen(*form);
    QVERIFY(form->scrollBars() && form->scrollBars()->horizontal()->isVisible());

    // The note as a run of "Автозапуск" or a recording shows it, with each of its texts.
    auto *label = form->findChild<QLabel *>(note);
    QVERIFY(label);
    label->show();
    QScrollBar *across = form->scrollBars()->horizontal();
    for (const int position : {across->minimum(), across->maximum()}) {
        across->setValue(position);
        QCoreApplication::processEvents();
        for (const QString &text : texts) {
            label->setText(text);
            const QRect shown = QStyle::alignedRect(
                label->layoutDirection(), label->alignment(),
                QSize(label->fontMetrics().horizontalAdvance(text), label->height()), label->geometry());
            QVERIFY2(viewOf(*form).contains(shown), qPrintable(QStringLiteral("%1 at %2").arg(text).arg(position)));
        }
    }
}

int main(int argc, char *argv[])
{
    // The offscreen screen as a 1920 × 1080 desktop, scaled by 2.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1920, "height": 1080,
                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
            <= 0)
        qFatal("cannot write %s", qPrintable(config));
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(Scale));
    QApplication app(argc, argv);
    ScaleTwoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaletwo.moc"
