// Both windows carry the plot's export actions, window-wide, with their
// shortcuts, and do nothing while there is no plot yet. An export that fails
// shows the system's reason and leaves the old file as it was.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WidgetQueries.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <memory>
#include <optional>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
};

void PlotMenuTest::initTestCase()
{
    // The system's texts in English, so that the rows can name them.
    std::setlocale(LC_MESSAGES, "C");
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

    QCOMPARE(offered, QStringList{name});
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

QTEST_MAIN(PlotMenuTest)
#include "tst_plotmenu.moc"
