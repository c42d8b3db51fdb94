// Both programs on a real desktop (Xvfb with openbox), as a user meets them:
// where their windows stand and how big they are, on small screens too;
// closing by the window manager during "Автозапуск", and by it or a
// termination signal during a recording; the plot after minimising and after
// being covered; the scroll bars on small and scaled screens; the plot on
// the clipboard; the plot's own window maximised.
#include "capture/RecordingPlayer.h"
#include "tests/desktop/DesktopProgram.h"
#include "tests/desktop/ProgramOnDesktop.h"
#include "tests/desktop/VirtualDesktop.h"
#include "tests/support/PixelCounts.h"
#include "tests/support/PlotPixels.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>
#include <csignal>
#include <functional>
#include <memory>

namespace {

enum class Program { Console, Monitor };

// The window's designed corner, the buttons a user presses (client
// coordinates of their middles) and the band of the plot.
struct ProgramTraits {
    QString path;
    QStringList simulatorOptions;
    QPoint designedCorner;
    QPoint autostart;
    QPoint stop;
    int plotTop;
    int plotBottom;
};

ProgramTraits traitsOf(Program program)
{
    if (program == Program::Console)
        return {QStringLiteral(RXPANEL_PATH), {}, {416, 224}, {667, 56}, {667, 184}, 300, 540};
    return {QStringLiteral(MONITOR_PATH), {QStringLiteral("--analyzer")}, {46, 131}, {509, 56}, {637, 56}, 180, 420};
}

constexpr QPoint ConsoleConnect{300, 247}; // "Подключиться к приемнику"
constexpr QPoint ConsoleAnalyzerMode{420, 191}; // "Режим анализатора"
constexpr QRect ConsoleModelText{456, 236, 120, 20}; // "Приемник KM40B" after a connect
constexpr QRect ConsoleAnalyzerGroup{600, 8, 137, 297}; // empty until analyzer mode

int tracePixels(const QImage &shot, const ProgramTraits &traits)
{
    int count = 0;
    for (int y = traits.plotTop; y < std::min(traits.plotBottom, shot.height()); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += pixel(shot, x, y) == Green;
    return count;
}

// The band of the plot as it is on the screen.
QImage plotBand(const QImage &shot, const ProgramTraits &traits)
{
    return shot.copy(0, traits.plotTop, shot.width(), traits.plotBottom - traits.plotTop)
        .convertToFormat(QImage::Format_RGB32);
}

// Waits up to ten seconds for the window to show what `shows` looks for.
bool waitFor(const DesktopProgram &window, const std::function<bool(const QImage &)> &shows)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (shows(window.grab()))
            return true;
        QThread::msleep(200);
    }
    return false;
}

// The traits of a program on a screen scaled by `scale`, in the screen's pixels.
ProgramTraits scaledTraits(Program program, int scale)
{
    ProgramTraits traits = traitsOf(program);
    traits.autostart *= scale;
    traits.stop *= scale;
    traits.plotTop *= scale;
    traits.plotBottom *= scale;
    return traits;
}

QRect scaledRect(QRect rect, int scale)
{
    return {rect.topLeft() * scale, rect.size() * scale};
}

// Presses "Автозапуск" the way a user gets to it (the console connects and
// switches the receiver into analyzer mode first) and waits for a plot.
bool startAutostart(DesktopProgram &window, Program program, int scale = 1)
{
    const ProgramTraits traits = scaledTraits(program, scale);
    if (program == Program::Console) {
        window.click(ConsoleConnect * scale);
        const QRect model = scaledRect(ConsoleModelText, scale);
        if (!waitFor(window, [&](const QImage &shot) { return inkIn(shot, model) > 20; }))
            return false;
        window.click(ConsoleAnalyzerMode * scale);
        const QRect group = scaledRect(ConsoleAnalyzerGroup, scale);
        if (!waitFor(window, [&](const QImage &shot) { return inkIn(shot, group) > 100; }))
            return false;
    }
    window.click(traits.autostart);
    return waitFor(window, [&traits](const QImage &shot) { return tracePixels(shot, traits) > 200; });
}

// The bounds of the black pixels (text) in a part of the window.
QRect textIn(const QImage &shot, QRect area)
{
    QRect bounds;
    for (int y = std::max(0, area.top()); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, area.left()); x <= area.right() && x < shot.width(); ++x) {
            const QRgb colour = shot.pixel(x, y);
            if (qRed(colour) < 60 && qGreen(colour) < 60 && qBlue(colour) < 60)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

// startAutostart(), then "Стоп" and a second for the plot to stand.
bool plotThenStop(DesktopProgram &window, Program program, int scale = 1)
{
    if (!startAutostart(window, program, scale))
        return false;
    window.click(scaledTraits(program, scale).stop);
    QThread::msleep(1000);
    return true;
}

// "Записать поток…" as a user gives it from the plot's menu: a right click
// on the plot, the entry (above "Открыть запись…" and "О программе…", the
// menu's last), the file dialog answered with `path`. True once the
// recording's hidden temporary file is there.
bool recordFromThePlotMenu(DesktopProgram &window, const ProgramTraits &traits, const QString &path)
{
    window.rightClick({500, (traits.plotTop + traits.plotBottom) / 2});
    QThread::msleep(500);
    for (int up = 0; up < 3; ++up)
        window.typeKeys(QStringLiteral("Up"));
    window.typeKeys(QStringLiteral("Return"));
    if (!window.waitForActiveWindow(QStringLiteral("Записать поток")))
        return false;
    window.typeKeys(QStringLiteral("ctrl+a"));
    window.typeText(path);
    window.typeKeys(QStringLiteral("Return"));
    const QDir folder = QFileInfo(path).dir();
    const QString hidden = QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        for (const QString &entry : folder.entryList(QDir::Files | QDir::Hidden))
            if (entry.startsWith(hidden))
                return true;
        QThread::msleep(100);
    }
    return false;
}

// Where a frame of `size` at `corner` has to stand to be seen whole.
QPoint expectedCorner(QPoint corner, QSize size, QSize screen)
{
    return {std::max(0, std::min(corner.x(), screen.width() - size.width())),
            std::max(0, std::min(corner.y(), screen.height() - size.height()))};
}

} // namespace

Q_DECLARE_METATYPE(Program)

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void placementAndFrame_data();
    void placementAndFrame();
    void closingByTheWindowManagerDuringAutostart_data();
    void closingByTheWindowManagerDuringAutostart();
    void closingDuringARecordingKeepsIt_data();
    void closingDuringARecordingKeepsIt();
    void plotKeptAfterMinimisingAndCovering_data();
    void plotKeptAfterMinimisingAndCovering();
    void monitorScrollBars();
    void smallScreenScrollsToTheAxisRow_data();
    void smallScreenScrollsToTheAxisRow();
    void ctrlCPutsThePlotOnTheClipboard_data();
    void ctrlCPutsThePlotOnTheClipboard();
    void separatePlotFillsTheMaximisedWindow();
};

void DesktopTest::placementAndFrame_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QSize>("screen");
    // Console: its client area; monitor: its outer size.
    QTest::addColumn<QSize>("designedSize");

    // 1024x480: smaller than either frame; the title bar has to stay on it.
    for (const QSize screen : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 1024), QSize(1024, 480)}) {
        const QByteArray size = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height());
        QTest::newRow("console on " + size) << Program::Console << screen << QSize(1059, 554);
        QTest::newRow("monitor on " + size) << Program::Monitor << screen << QSize(1057, 470);
    }
}

void DesktopTest::placementAndFrame()
{
    QFETCH(Program, program);
    QFETCH(QSize, screen);
    QFETCH(QSize, designedSize);
    const ProgramTraits traits = traitsOf(program);
    ProgramOnDesktop started(screen, traits.path, traits.simulatorOptions);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();

    const QRect frame = window.frame();
    const QMargins extents = window.frameExtents();
    QVERIFY(!extents.isNull());
    // The designed size, cut to the screen where the frame would not fit:
    // the window scrolls to the rest.
    if (program == Program::Console)
        QCOMPARE(window.clientArea().size(), designedSize.boundedTo(screen.shrunkBy(extents)));
    else
        QCOMPARE(frame.size(), designedSize.boundedTo(screen));
    // The designed corner wherever the frame fits, else moved in just enough.
    QCOMPARE(frame.topLeft(), expectedCorner(traits.designedCorner, frame.size(), screen));
    QVERIFY(QRect(QPoint(0, 0), screen).contains(frame));

    for (int round = 1; round <= 2; ++round) {
        window.minimise();
        QTRY_VERIFY(!window.isViewable());
        window.restore();
        QTRY_VERIFY(window.isViewable());
        const QString moves = window.waitUntilSettled();
        QVERIFY2(moves.isEmpty(), qPrintable(moves));
        QCOMPARE(window.frame(), frame);
    }
}

void DesktopTest::closingByTheWindowManagerDuringAutostart_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("console") << Program::Console;
    QTest::newRow("monitor") << Program::Monitor;
}

void DesktopTest::closingByTheWindowManagerDuringAutostart()
{
    QFETCH(Program, program);
    ProgramOnDesktop started({1920, 1080}, traitsOf(program).path, traitsOf(program).simulatorOptions);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    QVERIFY2(startAutostart(window, program), "no plot from \"Автозапуск\"");

    window.closeByWindowManager();
    int exitCode = -2;
    QVERIFY2(window.waitForExit(10000, &exitCode), "still running 10 s after the window manager closed it");
    QCOMPARE(exitCode, 0);
}

void DesktopTest::closingDuringARecordingKeepsIt_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<int>("signalNumber"); // 0: Alt+F4, the window manager's close
    const struct {
        const char *name;
        int number;
    } endings[] = {{"window manager", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto &ending : endings) {
        QTest::addRow("console, %s", ending.name) << Program::Console << ending.number;
        QTest::addRow("monitor, %s", ending.name) << Program::Monitor << ending.number;
    }
}

// A recording that "Автозапуск" fills, ended by closing the program: the
// recording and its index are there, whole, and nothing hidden is left.
void DesktopTest::closingDuringARecordingKeepsIt()
{
    QFETCH(Program, program);
    QFETCH(int, signalNumber);
    const ProgramTraits traits = traitsOf(program);
    ProgramOnDesktop started({1920, 1080}, traits.path, traits.simulatorOptions);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    QVERIFY2(plotThenStop(window, program), "no plot from \"Автозапуск\"");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.raw"));
    QVERIFY2(recordFromThePlotMenu(window, traits, path), "the recording did not begin");
    window.click(traits.autostart);
    QThread::msleep(2000);

    if (signalNumber == 0)
        window.closeByWindowManager();
    else
        ::kill(pid_t(window.processId()), signalNumber);
    int exitCode = -2;
    QVERIFY2(window.waitForExit(10000, &exitCode), "still running 10 s after the close");
    QCOMPARE(exitCode, 0);

    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("site.raw"), QStringLiteral("site.raw.idx")}));
    QString error;
    const std::unique_ptr<capture::RecordingPlayer> player = capture::RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    QVERIFY(player->hasIndex());
    // Two seconds of "Автозапуск" at the line's rate: about twenty captures.
    QVERIFY2(player->framesIn() >= 5, qPrintable(QString::number(player->framesIn())));
}

void DesktopTest::plotKeptAfterMinimisingAndCovering_data()
{
    closingByTheWindowManagerDuringAutostart_data();
}

void DesktopTest::plotKeptAfterMinimisingAndCovering()
{
    QFETCH(Program, program);
    const ProgramTraits traits = traitsOf(program);
    ProgramOnDesktop started({1920, 1080}, traits.path, traits.simulatorOptions);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    QVERIFY2(plotThenStop(window, program), "no plot from \"Автозапуск\"");
    const QImage plotted = plotBand(window.grab(), traits);
    QVERIFY(tracePixels(window.grab(), traits) > 200);

    window.minimise();
    QTRY_VERIFY(!window.isViewable());
    window.restore();
    QTRY_VERIFY(window.isViewable());
    QTRY_COMPARE_WITH_TIMEOUT(plotBand(window.grab(), traits), plotted, 3000);

    const QRect client = window.clientArea();
    QProcess cover;
    cover.setProcessEnvironment(started.desktop().environment());
    cover.start(QStringLiteral(DESKTOPHELPER_PATH),
                {QStringLiteral("cover"), QString::number(client.x() + 200),
                 QString::number(client.y() + traits.plotTop), QStringLiteral("500"), QStringLiteral("150")});
    QVERIFY(cover.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(plotBand(window.grab(), traits) != plotted, 5000); // covered
    cover.kill();
    cover.waitForFinished(3000);
    QTRY_COMPARE_WITH_TIMEOUT(plotBand(window.grab(), traits), plotted, 3000);
}

void DesktopTest::monitorScrollBars()
{
    ProgramOnDesktop started({1920, 1080}, traitsOf(Program::Monitor).path, {QStringLiteral("--analyzer")});
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    const QSize designed = window.clientArea().size();

    // Before the first plot the strip along x 784..799 is plain background;
    // a vertical bar of an 800 pixels wide window lies there.
    const QRect strip(784, 0, 16, 330);
    auto stripDiffers = [&] {
        const QImage shot = window.grab();
        const QRgb background = shot.pixel(strip.x(), 160);
        int differing = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                differing += shot.pixel(x, y) != background;
        return differing;
    };
    QCOMPARE(stripDiffers(), 0);

    window.resizeClient({800, 350});
    QTRY_COMPARE(window.clientArea().size(), QSize(800, 350));
    QTRY_VERIFY2(stripDiffers() > 100, "no vertical scroll bar at 800x350");

    window.resizeClient(designed);
    QTRY_COMPARE(window.clientArea().size(), designed);
    QTRY_COMPARE(stripDiffers(), 0);
}

void DesktopTest::smallScreenScrollsToTheAxisRow_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("down"); // a vertical bar too
    // The monitor's client area is narrower than its controls, and high
    // enough for them and a bar.
    QTest::newRow("console on 1024x768") << Program::Console << QSize(1024, 768) << 1 << true;
    QTest::newRow("monitor on 1024x768") << Program::Monitor << QSize(1024, 768) << 1 << false;
    QTest::newRow("console on 1920x1080 at scale 2") << Program::Console << QSize(1920, 1080) << 2 << true;
    QTest::newRow("monitor on 1920x1080 at scale 2") << Program::Monitor << QSize(1920, 1080) << 2 << false;
}

// On a screen too small for the window, the window fits the screen with
// scroll bars, and scrolling to the end shows the axis row's "kHz" whole.
void DesktopTest::smallScreenScrollsToTheAxisRow()
{
    QFETCH(Program, program);
    QFETCH(QSize, screen);
    QFETCH(int, scale);
    QFETCH(bool, down);
    QProcessEnvironment scaled;
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    ProgramOnDesktop started(screen, traitsOf(program).path, traitsOf(program).simulatorOptions, scaled);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    QVERIFY(QRect(QPoint(0, 0), screen).contains(window.frame()));

    QVERIFY2(plotThenStop(window, program, scale), "no plot from \"Автозапуск\"");

    // A bar along the bottom and, where the height is short too, one along
    // the right, each known by its arrows; the rest of the client area is
    // the view. (The corners of the client area are empty otherwise.)
    const QSize client = window.clientArea().size();
    const int bar = 16 * scale;
    const QImage before = window.grab();
    const QRect leftArrow(0, client.height() - bar, bar, bar);
    const QRect upArrow(client.width() - bar, 0, bar, bar);
    QVERIFY2(textIn(before, leftArrow).isValid(), "no horizontal scroll bar");
    QCOMPARE(textIn(before, upArrow).isValid(), down);
    const QSize view = client - QSize(down ? bar : 0, bar);
    // "kHz" ends the axis row at the right: at the end of the scroll its
    // text stands whole in the view's last columns. The bars' arrows, right
    // and then down, scroll twenty pixels a click: clicked a few times a
    // round (a loaded X server may drop a click), far more than the scroll
    // needs, until the text is there.
    const QRect lastColumns(view.width() - 40 * scale, 0, 40 * scale, view.height());
    const auto kHzShows = [&] { return textIn(window.grab(), lastColumns).width() >= 15 * scale; };
    for (int round = 0; round < 6 && !kHzShows(); ++round) {
        window.click({view.width() - bar / 2, client.height() - bar / 2}, 4);
        if (down)
            window.click({client.width() - bar / 2, view.height() - bar / 2}, 4);
        QThread::msleep(300);
    }
    QTRY_VERIFY_WITH_TIMEOUT(kHzShows(), 5000);
    const QRect kHz = textIn(window.grab(), lastColumns);
    QVERIFY2(kHz.height() >= 6 * scale && kHz.height() <= 14 * scale, "not one row of text");
    QVERIFY(kHz.right() < view.width() && kHz.bottom() < view.height());
    QVERIFY(textIn(before, QRect(kHz.topLeft(), kHz.size())).width() < kHz.width());
}

void DesktopTest::ctrlCPutsThePlotOnTheClipboard_data()
{
    closingByTheWindowManagerDuringAutostart_data();
}

// After "Стоп" the focus is on "Автозапуск"; Ctrl+C puts the plot on the X
// clipboard, where another program finds a PNG image.
void DesktopTest::ctrlCPutsThePlotOnTheClipboard()
{
    QFETCH(Program, program);
    ProgramOnDesktop started({1920, 1080}, traitsOf(program).path, traitsOf(program).simulatorOptions);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    QVERIFY2(plotThenStop(window, program), "no plot from \"Автозапуск\"");

    window.typeKeys(QStringLiteral("ctrl+c"));
    QByteArray formats;
    for (int attempt = 0; attempt < 25 && !formats.contains("image "); ++attempt) {
        QThread::msleep(200);
        formats = started.desktop().tool(QStringLiteral(DESKTOPHELPER_PATH), {QStringLiteral("clipboard")});
    }
    const QList<QByteArray> lines = formats.split('\n');
    QVERIFY2(lines.contains("image/png"), formats.constData());
    QVERIFY2(!lines.contains("text/plain"), formats.constData());
    QVERIFY2(formats.contains("image "), formats.constData());
}

// "Спектр в отдельном окне…" from the plot's menu; maximised by the window
// manager, the window draws the plot to its new size.
void DesktopTest::separatePlotFillsTheMaximisedWindow()
{
    const QSize screen(1366, 768);
    ProgramOnDesktop started(screen, traitsOf(Program::Monitor).path, traitsOf(Program::Monitor).simulatorOptions);
    QVERIFY2(started.failure().isEmpty(), qPrintable(started.failure()));
    DesktopProgram &window = started.window();
    QVERIFY2(plotThenStop(window, Program::Monitor), "no plot from \"Автозапуск\"");

    // The menu's entry lies fourth from its end: "О программе…", "Открыть
    // запись…", "Записать поток…", then "Спектр в отдельном окне…".
    window.rightClick(QPoint(500, 300));
    QThread::msleep(500);
    for (const char *key : {"Up", "Up", "Up", "Up", "Return"})
        window.typeKeys(QString::fromLatin1(key));
    QVERIFY2(window.turnToWindow(QStringLiteral("Спектр")), "no window \"Спектр\"");
    QVERIFY(window.waitUntilSettled().isEmpty());
    const QSize opened = window.clientArea().size();

    window.doubleClickTitleBar();
    QSize maximised;
    for (int attempt = 0; attempt < 50; ++attempt) {
        QThread::msleep(200);
        maximised = window.clientArea().size();
        if (maximised.width() > screen.width() - 40 && maximised.height() > opened.height() + 100)
            break;
    }
    QVERIFY2(maximised.width() > screen.width() - 40,
             qPrintable(QStringLiteral("%1x%2").arg(maximised.width()).arg(maximised.height())));
    QVERIFY(maximised.height() > opened.height() + 100);

    // The trace runs across the whole window, the grid's last line at its
    // right edge but the margin, both from top to bottom but the margins.
    QImage shot;
    int left = -1;
    int right = -1;
    for (int attempt = 0; attempt < 25; ++attempt) {
        QThread::msleep(200);
        shot = window.grab();
        left = right = -1;
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (pixel(shot, x, y) == Green) {
                    left = left < 0 ? x : left;
                    right = x;
                    break;
                }
        if (shot.size() == maximised && right > shot.width() - 40)
            break;
    }
    QCOMPARE(shot.size(), maximised);
    QVERIFY2(left >= 0 && left < 50, qPrintable(QString::number(left)));
    QVERIFY2(right > shot.width() - 40, qPrintable(QString::number(right)));
    int greyRows = 0;
    const int gridRight = shot.width() - 13; // the right margin
    for (int y = 0; y < shot.height(); ++y)
        greyRows += pixel(shot, gridRight, y) == Grey || pixel(shot, gridRight - 1, y) == Grey;
    QVERIFY2(greyRows > shot.height() / 2, qPrintable(QString::number(greyRows)));
}

QTEST_GUILESS_MAIN(DesktopTest)
#include "tst_desktop.moc"
