// Both windows carry the plot's export actions, window-wide, with their
// shortcuts, and do nothing while there is no plot yet. An export that fails
// shows the system's reason and leaves the old file as it was. Exports are
// offered with a dated name in the folder last used, which outlives the
// window, unless its settings file is no settings file; so are recordings of
// the stream, in a folder of their own; the picture and the
// CSV carry what the window plotted; the trace lies over the axis labels; the
// plot menu tells about the program. Qt's file dialogs pass over an odd
// settings file of their own as well.
#include "capture/SampleTable.h"
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FifoWatch.h"
#include "tests/support/FileContents.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PixelCounts.h"
#include "tests/support/PlotMenu.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WidgetQueries.h"
#include "window/AboutBox.h"
#include "window/ExportFolder.h"
#include "window/WindowDialogs.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Below the zero level by 158 pixels: the flat trace runs through the labels
// under the grid ("5" … "20", "kHz").
constexpr std::uint8_t ThroughTheLabels = 0x8A;
constexpr int ThroughTheLabelsY = 240 + 158;
constexpr std::uint8_t JumperByte = 0x5A;
constexpr std::uint8_t ButtonByte = 0x03;

// The monitor after one capture of a frame that streams `sample` everywhere.
void captureOnce(RecordingWindow<monitor::MonitorWindow> &form, FreePorts &free, std::uint8_t sample = 0x0A)
{
    form.discoverPorts();
    FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(JumperByte, ButtonByte, 512, sample));
    QTimer::singleShot(300, buttonNamed(form, "Button2"), &QPushButton::click);
    buttonNamed(form, "Button3")->click();
}

QAction *actionNamed(const QWidget &window, const QString &part)
{
    for (QAction *action : window.findChildren<QAction *>())
        if (action->text().contains(part))
            return action;
    return nullptr;
}

// What a settings file may be found to be instead.
enum class OddFile { Fifo, LinkToZero, LinkToPort, Sparse8GB, Folder, Ordinary };

// A zero device for a settings file to lead to. The suite often runs as
// root, where a writer that followed the link by mistake would replace
// /dev/zero itself (Qt's settings save through a temporary file beside the
// link's target): root gets a device node of the run's own instead.
QString zeroDevice()
{
    static const QString path = [] {
        static QTemporaryDir nodes;
        const QString node = nodes.filePath(QStringLiteral("zero"));
        if (::geteuid() == 0 && ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) == 0)
            return node;
        return QStringLiteral("/dev/zero");
    }();
    return path;
}

// Puts `kind` at `path`; `port` is the terminal a link to a port leads to.
bool makeOddFile(OddFile kind, const QString &path, const QString &port = QString())
{
    QFile::remove(path);
    switch (kind) {
    case OddFile::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case OddFile::LinkToZero:
        return QFile::link(zeroDevice(), path);
    case OddFile::LinkToPort:
        return QFile::link(port, path);
    case OddFile::Sparse8GB: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(qint64(8) << 30);
    }
    case OddFile::Folder:
        return QDir().mkpath(path);
    case OddFile::Ordinary: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[General]\n") > 0;
    }
    }
    return false;
}

// Whether `path` still holds what makeOddFile() put there.
bool isStillThere(OddFile kind, const QString &path, const QString &port = QString())
{
    const QFileInfo file(path);
    struct stat info {};
    switch (kind) {
    case OddFile::Fifo:
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    case OddFile::LinkToZero:
        return file.symLinkTarget() == zeroDevice();
    case OddFile::LinkToPort:
        return file.symLinkTarget() == port;
    case OddFile::Sparse8GB:
        return file.isFile() && file.size() == qint64(8) << 30;
    case OddFile::Folder:
        return file.isDir();
    case OddFile::Ordinary:
        return file.isFile();
    }
    return false;
}

// The most memory this process has held so far, in kilobytes.
long peakMemoryKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void removeOddFile(const QString &path)
{
    if (!QFile::remove(path))
        QDir(path).removeRecursively();
}

const QRegularExpression DatedName(QStringLiteral("^km40-spectrum-\\d{8}-\\d{6}\\.(png|csv)$"));
const QRegularExpression DatedRecording(QStringLiteral("^km40-stream-\\d{8}-\\d{6}\\.raw$"));

// Chooses the plot menu's entry `caption`; false when it is not there or disabled.
bool chooseEntry(window::SpectrumWindow &form, const QString &caption)
{
    bool chosen = false;
    withPlotMenu(form, [&](QMenu &menu) {
        if (QAction *entry = enabledEntry(menu, caption)) {
            entry->trigger();
            chosen = true;
        }
    });
    return chosen;
}

} // namespace

class PlotMenuTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowHasTheExportActions_data();
    void windowHasTheExportActions();
    void exportIsWholeOrShowsTheReason_data();
    void exportIsWholeOrShowsTheReason();
    void exportsCarryWhatThePlotShows();
    void traceLiesOverTheAxisLabels();
    void folderLastUsedIsOffered();
    void recordingsStartInTheFolderLastUsed();
    void folderIsRememberedWhateverItsName_data();
    void folderIsRememberedWhateverItsName();
    void oddFolderMemoryIsPassedOver_data();
    void oddFolderMemoryIsPassedOver();
    void qtDialogsPassOverOddSettings_data();
    void qtDialogsPassOverOddSettings();
    void aboutNamesProgramVersionQtAndGuide();
    void aboutFindsTheGuideWhereThePackagesPutIt_data();
    void aboutFindsTheGuideWhereThePackagesPutIt();
    void screenReaderSeesEveryEntryEveryTime_data();
    void screenReaderSeesEveryEntryEveryTime();

private:
    QTemporaryDir config_; // the folder memory of this run alone
};

void PlotMenuTest::initTestCase()
{
    // The system's texts in English, so that the rows can name them.
    std::setlocale(LC_MESSAGES, "C");
    // The folder memory goes to a folder of this run's own, fresh: Qt's test
    // location (~/.qttest) is one for every run of this test on the machine,
    // so that two checkouts testing at once offered each other's folders.
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QVERIFY(window::ExportFolder::defaultSettingsPath().startsWith(config_.path() + QLatin1Char('/')));
    QVERIFY(!QFile::exists(window::ExportFolder::defaultSettingsPath()));
}

void PlotMenuTest::windowHasTheExportActions_data()
{
    QTest::addColumn<bool>("console");
    QTest::newRow("console") << true;
    QTest::newRow("monitor") << false;
}

void PlotMenuTest::windowHasTheExportActions()
{
    QFETCH(bool, console);
    std::unique_ptr<QWidget> window;
    if (console)
        window = std::make_unique<rxpanel::ConsoleWindow>();
    else
        window = std::make_unique<monitor::MonitorWindow>();

    QStringList shortcuts;
    QAction *copy = nullptr;
    for (QAction *action : window->actions()) {
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        shortcuts << action->shortcut().toString();
        if (action->shortcut() == QKeySequence(QKeySequence::Copy))
            copy = action;
    }
    QCOMPARE(shortcuts, (QStringList{"Ctrl+S", "Ctrl+C", ""}));

    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    QVERIFY(copy);
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
}

void PlotMenuTest::exportIsWholeOrShowsTheReason_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("reason"); // empty: the export succeeds
    // Two names times three surfaces give six rows. The surface steers the setup, and the reason
    // is the tail of the message expected after the path.
    for (const char *name : {"spectrum.png", "spectrum.csv"}) {
        QTest::addRow("%s, replaced", name) << name << "folder"
                                            << "";
        QTest::addRow("%s, full disk", name) << name << "full disk"
                                             << "No space left on device";
        QTest::addRow("%s, folder missing", name) << name << "missing"
                                                  << "No such file or directory";
    }
}

void PlotMenuTest::exportIsWholeOrShowsTheReason()
{
    QFETCH(QString, name);
    QFETCH(QString, surface);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    std::optional<SmallDisk> disk;
    if (surface == QLatin1String("full disk")) {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root (CI runs as root)");
        disk.emplace(dir.path());
        QVERIFY(disk->mounted());
    }
    const QString path = dir.filePath(surface == QLatin1String("missing") ? QStringLiteral("missing/") + name : name);
    const QByteArray old("old contents\n");
    if (surface != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
    }
    if (disk)
        QVERIFY(disk->fillUp());
    const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    FreePorts free{"COM1"};
    RecordingWindow<monitor::MonitorWindow> form;
    form.discoverPorts();
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));
        QTimer::singleShot(300, buttonNamed(form, "Button2"), &QPushButton::click);
        buttonNamed(form, "Button3")->click();
    }
    QVERIFY(form.plot().hasPlot());
    form.saveFileName = path;
    const QStringList &offered = form.suggestedNames;
    const QStringList &errors = form.errors;

    const bool png = name.endsWith(QLatin1String(".png"));
    for (QAction *action : form.actions())
        if (action->text().contains(png ? QLatin1String("PNG") : QLatin1String("CSV")))
            action->trigger();

    QCOMPARE(offered.size(), 1);
    QVERIFY2(DatedName.match(QFileInfo(offered.front()).fileName()).hasMatch(), qPrintable(offered.front()));
    QVERIFY(offered.front().endsWith(name.right(4)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
    if (reason.isEmpty()) {
        QCOMPARE(errors, QStringList());
        const QByteArray written = contentsOf(path);
        if (png)
            QVERIFY(written.startsWith("\x89PNG\r\n\x1a\n") && written.endsWith("IEND\xae\x42\x60\x82"));
        else
            QVERIFY(written != old && written.endsWith('\n'));
        return;
    }
    QCOMPARE(errors, QStringList{path + QStringLiteral(": ") + reason});
    if (surface == QLatin1String("missing"))
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(contentsOf(path), old);
}

void PlotMenuTest::exportsCarryWhatThePlotShows()
{
    QTemporaryDir dir;
    FreePorts free{"COM1"};
    RecordingWindow<monitor::MonitorWindow> form;
    captureOnce(form, free, ThroughTheLabels);
    QVERIFY(form.plot().hasPlot());

    form.saveFileName = dir.filePath(QStringLiteral("plot.csv"));
    actionNamed(form, QStringLiteral("CSV"))->trigger();
    const QList<QByteArray> rows = contentsOf(form.saveFileName).split('\n');
    QCOMPARE(rows.size(), capture::SampleTable::SamplesPerFrame + 2);
    QCOMPARE(rows.front() + '\n', capture::SampleTable::headerLine());
    QCOMPARE(rows[1], QByteArray("1,1,0.046875,138,117,90,3,-39"));
    QCOMPARE(rows[510], QByteArray("1,510,23.906250,138,117,90,3,-39"));

    form.saveFileName = dir.filePath(QStringLiteral("plot.png"));
    actionNamed(form, QStringLiteral("PNG"))->trigger();
    QImage png;
    QVERIFY(png.load(form.saveFileName, "PNG"));
    QGuiApplication::clipboard()->clear();
    actionNamed(form, QStringLiteral("Копировать"))->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), png.size());
    QCOMPARE(form.errors, QStringList());

    // Grid and trace whole, the axis labels beside them, a caption on top:
    // wider than the grid, and shorter than the trace's full range.
    for (const QImage &image : {png, copied}) {
        QVERIFY(image.width() > plot::PlotGeometry::GridWidth + 40);
        QVERIFY(image.height() < 2 * plot::PlotGeometry::MaxHeight);
        QVERIFY(textPixels(image, QRect(0, 0, image.width(), 20)) > 50);
        QVERIFY(textPixels(image, QRect(0, 20, 40, image.height() - 20)) > 50);
    }
}

void PlotMenuTest::traceLiesOverTheAxisLabels()
{
    FreePorts free{"COM1"};
    RecordingWindow<monitor::MonitorWindow> form;
    captureOnce(form, free, ThroughTheLabels);
    const QImage shown = form.grab().toImage();

    for (const char *name : {"Label5", "Label6", "Label7", "Label8", "Label10", "Label12", "Label13"}) {
        const QLabel *label = labelNamed(form, name);
        QVERIFY(label->isVisibleTo(&form));
        const QRect rect = label->geometry();
        QVERIFY2(textPixels(shown, rect) >= 4, name);
        if (rect.contains(rect.left(), ThroughTheLabelsY)) {
            for (int x = rect.left(); x <= rect.right(); ++x)
                QCOMPARE(shown.pixel(x, ThroughTheLabelsY), plot::SpectrumPlot::TraceColour);
        }
    }
}

void PlotMenuTest::folderLastUsedIsOffered()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    QVERIFY(QDir().mkpath(first));
    {
        FreePorts free{"COM1"};
        RecordingWindow<monitor::MonitorWindow> form;
        captureOnce(form, free);
        form.saveFileName = QDir(first).filePath(QStringLiteral("a.csv"));
        actionNamed(form, QStringLiteral("CSV"))->trigger();
        form.saveFileName.clear(); // cancelled
        actionNamed(form, QStringLiteral("PNG"))->trigger();
        QCOMPARE(QFileInfo(form.suggestedNames.value(1)).absolutePath(), first);
    }

    // A window of the next run offers the same folder; once it is gone, the
    // home folder. A folder that cannot be remembered is no error.
    const QString settings = window::ExportFolder::defaultSettingsPath();
    FreePorts free{"COM1"};
    RecordingWindow<monitor::MonitorWindow> form;
    captureOnce(form, free);
    form.saveFileName = QDir(first).filePath(QStringLiteral("b.png"));
    actionNamed(form, QStringLiteral("PNG"))->trigger();
    QCOMPARE(QFileInfo(form.suggestedNames.value(0)).absolutePath(), first);
    QVERIFY(QFile::exists(form.saveFileName));

    QVERIFY(QDir(first).removeRecursively());
    QVERIFY(QFile::remove(settings) && QDir().mkpath(settings)); // a folder where the file should be
    form.saveFileName = dir.filePath(QStringLiteral("c.png"));
    actionNamed(form, QStringLiteral("PNG"))->trigger();
    QCOMPARE(QFileInfo(form.suggestedNames.value(1)).absolutePath(), QDir::homePath());
    QVERIFY(QFile::exists(form.saveFileName));
    QCOMPARE(form.errors, QStringList());
    QVERIFY(QDir(settings).removeRecursively());
}

// "Записать поток…" offers a dated name and "Открыть запись…" starts in the
// folder a recording was last recorded into or opened from, in the next run
// too; the plot's exports keep their own folder.
void PlotMenuTest::recordingsStartInTheFolderLastUsed()
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    const QString office = dir.filePath(QStringLiteral("office"));
    const QString plots = dir.filePath(QStringLiteral("plots"));
    for (const QString &folder : {site, office, plots})
        QVERIFY(QDir().mkpath(folder));
    const QString night = QDir(site).filePath(QStringLiteral("night.raw"));
    const auto offered = [](const QString &suggested, const QString &folder) {
        return QFileInfo(suggested).absolutePath() == folder
            && DatedRecording.match(QFileInfo(suggested).fileName()).hasMatch();
    };
    {
        FreePorts free{"COM1"};
        RecordingWindow<monitor::MonitorWindow> form;
        form.show();
        captureOnce(form, free);
        form.saveFileName = QDir(plots).filePath(QStringLiteral("a.png"));
        actionNamed(form, QStringLiteral("PNG"))->trigger();

        form.saveFileName = night;
        QVERIFY(chooseEntry(form, QStringLiteral("Записать поток…")));
        QVERIFY2(offered(form.suggestedNames.value(1), QDir::homePath()), qPrintable(form.suggestedNames.value(1)));
        QVERIFY(form.recordingStream());
        captureOnce(form, free);
        form.stopRecording();
        form.openFileName = night;
        QVERIFY(chooseEntry(form, QStringLiteral("Открыть запись…")));
        QCOMPARE(form.openFolders, QStringList{site});
        QVERIFY(form.recordingPlayer());
        QCOMPARE(form.errors, QStringList());
    }
    // The next run: both start where the last recording went; one opened
    // from elsewhere moves them there.
    RecordingWindow<monitor::MonitorWindow> form;
    form.show();
    QVERIFY(chooseEntry(form, QStringLiteral("Записать поток…"))); // cancelled
    QVERIFY2(offered(form.suggestedNames.value(0), site), qPrintable(form.suggestedNames.value(0)));
    const QString copy = QDir(office).filePath(QStringLiteral("copy.raw"));
    QVERIFY(QFile::copy(night, copy));
    form.openFileName = copy;
    QVERIFY(chooseEntry(form, QStringLiteral("Открыть запись…")));
    QCOMPARE(form.openFolders, QStringList{site});
    QVERIFY(form.recordingPlayer());
    form.closeRecording();
    form.openFileName.clear(); // cancelled
    QVERIFY(chooseEntry(form, QStringLiteral("Открыть запись…")));
    QVERIFY(chooseEntry(form, QStringLiteral("Записать поток…")));
    QCOMPARE(form.openFolders.value(1), office);
    QVERIFY2(offered(form.suggestedNames.value(1), office), qPrintable(form.suggestedNames.value(1)));
    QCOMPARE(window::ExportFolder().folder(), plots);
    QCOMPARE(form.errors, QStringList());
}

void PlotMenuTest::folderIsRememberedWhateverItsName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QStringLiteral("plots");
    QTest::newRow("Cyrillic and spaces") << QStringLiteral("Графики приемника 2");
    QTest::newRow("list and comment signs") << QStringLiteral("a, b; c = d # e");
    QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" \\ there\\");
    QTest::newRow("leading and trailing spaces") << QStringLiteral("  spaced  ");
    QTest::newRow("percent and at") << QStringLiteral("100% @home");
}

void PlotMenuTest::folderIsRememberedWhateverItsName()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString folder = dir.filePath(name);
    QVERIFY(QDir().mkpath(folder));
    const window::ExportFolder memory(dir.filePath(QStringLiteral("config/export.ini")));
    QVERIFY(memory.remember(QDir(folder).filePath(QStringLiteral("x.png"))));
    QCOMPARE(window::ExportFolder(dir.filePath(QStringLiteral("config/export.ini"))).folder(), folder);
}

void PlotMenuTest::oddFolderMemoryIsPassedOver_data()
{
    QTest::addColumn<OddFile>("kind");
    QTest::newRow("a FIFO") << OddFile::Fifo;
    QTest::newRow("a link to /dev/zero") << OddFile::LinkToZero;
    QTest::newRow("a link to a port") << OddFile::LinkToPort;
    QTest::newRow("a sparse file of 8 GB") << OddFile::Sparse8GB;
}

void PlotMenuTest::oddFolderMemoryIsPassedOver()
{
    QFETCH(OddFile, kind);
    const QString settings = window::ExportFolder::defaultSettingsPath();
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    sim::PtyLine port;
    QVERIFY(makeOddFile(kind, settings, port.slavePath()));
    const auto cleanUp = qScopeGuard([&settings] { removeOddFile(settings); });
    std::optional<FifoWatch> readers;
    if (kind == OddFile::Fifo)
        readers.emplace(QFile::encodeName(settings));

    // The save dialog opens at once, in the home folder, and the export is
    // made; the odd file is neither read nor written.
    QTemporaryDir dir;
    FreePorts free{"COM1"};
    RecordingWindow<monitor::MonitorWindow> form;
    captureOnce(form, free);
    form.saveFileName = dir.filePath(QStringLiteral("a.png"));
    const long memoryBefore = peakMemoryKb();
    actionNamed(form, QStringLiteral("PNG"))->trigger();
    QVERIFY2(peakMemoryKb() - memoryBefore < 256 * 1024, qPrintable(QString::number(peakMemoryKb() - memoryBefore)));
    QCOMPARE(QFileInfo(form.suggestedNames.value(0)).absolutePath(), QDir::homePath());
    QVERIFY(QFile::exists(form.saveFileName));
    QCOMPARE(form.errors, QStringList());
    if (readers)
        QCOMPARE(readers->readersSeen(), 0);
    if (kind == OddFile::Sparse8GB) {
        // Our own file, only too large to be one: replaced by one that is.
        QCOMPARE(window::ExportFolder().folder(), dir.path());
    } else {
        QVERIFY(isStillThere(kind, settings, port.slavePath()));
        QCOMPARE(port.receive(100), QByteArray());
    }
}

void PlotMenuTest::qtDialogsPassOverOddSettings_data()
{
    QTest::addColumn<QString>("name"); // in the user's configuration folder
    QTest::addColumn<OddFile>("kind");
    QTest::newRow("QtProject.conf a FIFO") << "QtProject.conf" << OddFile::Fifo;
    QTest::newRow("QtProject.conf of 8 GB") << "QtProject.conf" << OddFile::Sparse8GB;
    QTest::newRow("its lock a FIFO") << "QtProject.conf.lock" << OddFile::Fifo;
    QTest::newRow("its lock a folder") << "QtProject.conf.lock" << OddFile::Folder;
    // After the others: once the file is a settings file again, it is used.
    QTest::newRow("QtProject.conf an ordinary file") << "QtProject.conf" << OddFile::Ordinary;
}

void PlotMenuTest::qtDialogsPassOverOddSettings()
{
    QFETCH(QString, name);
    QFETCH(OddFile, kind);
    const QString qtSettings = config_.filePath(QStringLiteral("QtProject.conf"));
    const QString path = config_.filePath(name);
    QVERIFY(makeOddFile(kind, path));
    const auto cleanUp = qScopeGuard([&] {
        removeOddFile(path);
        QFile::remove(qtSettings);
    });
    std::optional<FifoWatch> readers;
    if (kind == OddFile::Fifo)
        readers.emplace(QFile::encodeName(path));

    // Qt's own dialog, as the windows open it: it shows, and closes.
    int shown = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&shown] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            ++shown;
            dialog->reject();
        }
    });
    closer.start(20);
    QWidget parent;
    std::optional<QString> answer;
    window::windowdialogs::chooseSaveFile(&parent, QStringLiteral("PNG"), config_.filePath(QStringLiteral("a.png")),
                                          QStringLiteral("PNG (*.png)"),
                                          [&answer](const QString &chosen) { answer = chosen; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, QString());
    QCOMPARE(shown, 1);
    if (readers)
        QCOMPARE(readers->readersSeen(), 0);
    QVERIFY(isStillThere(kind, path));
    // Qt's dialog remembers where it was only in a settings file.
    QCOMPARE(contentsOf(qtSettings).contains("[FileDialog]"), kind == OddFile::Ordinary);
}

void PlotMenuTest::aboutNamesProgramVersionQtAndGuide()
{
    FreePorts free{"COM1"};
    RecordingWindow<monitor::MonitorWindow> form;
    form.discoverPorts();
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));

    // Right click on the plot area, with or without a plot.
    QStringList entries;
    QString aboutText;
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions())
            entries << action->text();
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            aboutText = box->text();
            box->accept();
        });
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("О программе…"))
                action->trigger();
        menu->close();
    });
    const QPoint onThePlot = form.plot().area().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, onThePlot, form.mapToGlobal(onThePlot));
    QApplication::sendEvent(&form, &event);
    // Neither the menu nor the box holds the click: both are read from the event loop.
    QTRY_VERIFY(!aboutText.isEmpty());

    QVERIFY(entries.contains(QStringLiteral("О программе…")));
    QVERIFY2(aboutText.contains(QStringLiteral("9.8.7")), qPrintable(aboutText));
    QVERIFY(aboutText.contains(QString::fromLatin1(qVersion())));
    QVERIFY(aboutText.contains(QCoreApplication::applicationName()));
    QVERIFY(aboutText.contains(window::userGuidePath()));
    QVERIFY(window::userGuidePath().endsWith(QStringLiteral("/share/doc/km40-tools/user/README.md")));
}

void PlotMenuTest::aboutFindsTheGuideWhereThePackagesPutIt_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("guide"); // the file laid out under the tree, empty for none
    QTest::addColumn<QString>("expected");
    // The Windows installation and zip: the programs and docs\user side by side.
    QTest::newRow("beside the programs") << "KM40 Tools"
                                         << "KM40 Tools/docs/user/README.md"
                                         << "KM40 Tools/docs/user/README.md";
    // The Debian package's layout under any prefix.
    QTest::newRow("in the prefix") << "usr/bin"
                                   << "usr/share/doc/km40-tools/user/README.md"
                                   << "usr/share/doc/km40-tools/user/README.md";
    // A program run from a build tree names where the package puts it.
    QTest::newRow("not installed") << "build/monitor" << QString() << "/usr/share/doc/km40-tools/user/README.md";
}

void PlotMenuTest::aboutFindsTheGuideWhereThePackagesPutIt()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, guide);
    QFETCH(QString, expected);
    QTemporaryDir tree;
    QVERIFY(QDir(tree.path()).mkpath(programFolder));
    if (!guide.isEmpty()) {
        QVERIFY(QDir(tree.path()).mkpath(QFileInfo(guide).path()));
        QFile page(tree.filePath(guide));
        QVERIFY(page.open(QIODevice::WriteOnly));
    }
    const QString found = window::userGuidePath(tree.filePath(programFolder));
    const QString expectedPath = expected.startsWith(u'/') ? expected : tree.filePath(expected);
    QCOMPARE(QDir::fromNativeSeparators(found), expectedPath);
}

void PlotMenuTest::screenReaderSeesEveryEntryEveryTime_data()
{
    QTest::addColumn<bool>("console");
    QTest::addColumn<bool>("playing");
    QTest::newRow("console") << true << false;
    QTest::newRow("monitor") << false << false;
    // With the playback's entries and its submenu, made for each opening.
    QTest::newRow("console, a recording playing") << true << true;
    QTest::newRow("monitor, a recording playing") << false << true;
}

void PlotMenuTest::screenReaderSeesEveryEntryEveryTime()
{
    QFETCH(bool, console);
    QFETCH(bool, playing);
    FreePorts none;
    std::unique_ptr<window::SpectrumWindow> form;
    if (console)
        form = std::make_unique<RecordingWindow<rxpanel::ConsoleWindow>>();
    else
        form = std::make_unique<RecordingWindow<monitor::MonitorWindow>>();
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("stream.raw"));
    if (playing) {
        QVERIFY(recordingfiles::write(recording, recordingfiles::wholeFrames(3)));
        QVERIFY(form->openRecording(recording));
    }
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const qsizetype menusBefore = form->findChildren<QMenu *>().size();
    for (int opening = 1; opening <= 3; ++opening) {
        QStringList shown;
        QStringList read;
        withPlotMenu(*form, [&](QMenu &menu) {
            shown = shownEntries(menu);
            read = spokenEntries(menu);
        });
        QVERIFY2(shown.contains(QStringLiteral("Максимум")), qPrintable(shown.join(u',')));
        QCOMPARE(shown.contains(QStringLiteral("Закрыть запись")), playing);
        QCOMPARE(read, shown);
    }
    // What each opening made goes with the next one, once events have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form->findChildren<QMenu *>().size() <= menusBefore + 2);
}

QTEST_MAIN(PlotMenuTest)
#include "tst_plotmenu.moc"
