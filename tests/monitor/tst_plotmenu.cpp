// Both windows carry the plot's export actions, window-wide, with their
// shortcuts, and do nothing while there is no plot yet.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <memory>

class PlotMenuTest : public QObject {
    Q_OBJECT

private slots:
    void windowHasTheExportActions_data();
    void windowHasTheExportActions();
};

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
        window = std::make_unique<rxpanel::TForm1>();
    else
        window = std::make_unique<monitor::TForm1>();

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

QTEST_MAIN(PlotMenuTest)
#include "tst_plotmenu.moc"
