// The monitor's automatic scroll bars: none at the designed size, the bars
// that a smaller window needs, and scrolling that moves controls and plot.
#include "monitor/MonitorWindow.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PlotPixels.h"
#include "tests/support/WidgetQueries.h"
#include "window/AutoScrollBars.h"
#include "window/FramePlacement.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using monitor::MonitorWindow;

namespace {

// The designed place of every control directly in the window.
QList<QPair<QWidget *, QPoint>> placesOf(MonitorWindow &form)
{
    // Only direct children are taken: a nested control's pos() counts from its own parent and
    // stays the same when the window scrolls. The scroll bars are left out because they follow the
    // client size, not the design.
    QList<QPair<QWidget *, QPoint>> places;
    for (QWidget *control : form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QScrollBar *>(control))
            places << qMakePair(control, control->pos());
    return places;
}

// Shows the window, then gives it a client size as the user would by
// dragging its frame, once the window is in its place with its designed
// outer size.
void showAt(MonitorWindow &form, QSize client)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *placement = form.findChild<window::FramePlacement *>();
    QVERIFY(placement);
    QTRY_VERIFY(!placement->isWatching());
    form.resize(client);
    // Later checks compare the bars' edges with this size, so the window must really have been
    // given it.
    QCOMPARE(form.size(), client);
}

} // namespace

// Each test builds its own window, so no scroll position carries over from one to the next.
class MonitorScrollTest : public QObject {
    Q_OBJECT

private slots:
    void barsAppearOnlyWhenTheControlsDoNotFit_data();
    void barsAppearOnlyWhenTheControlsDoNotFit();
    void scrollingMovesControlsAndPlotTogether();
    void growingBackShowsTheDesignedLayout();
};

void MonitorScrollTest::barsAppearOnlyWhenTheControlsDoNotFit_data()
{
    // `client` is the size to give the window; `across` and `down` say whether the horizontal and
    // the vertical bar must show.
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("down");

    // The extent is copied out of a temporary window, which is gone after this statement.
    const QSize extent = MonitorWindow().scrollBars()->extent();
    QTest::newRow("designed client area") << MonitorWindow::StandardClientSize << false << false;
    QTest::newRow("openbox's client area") << QSize(1055, 445) << false << false;
    QTest::newRow("exactly the controls") << extent << false << false;
    // A knock-on case: the missing column calls for the horizontal bar, which takes height from a
    // client exactly as high as the controls, so the vertical bar is needed too.
    QTest::newRow("one pixel too narrow: both") << extent - QSize(1, 0) << true << true;
    // The "kHz" label starts at x 1016, beyond 800, while 600 rows hold the controls and the
    // horizontal bar.
    QTest::newRow("narrow, tall enough for a bar too") << QSize(800, 600) << true << false;
    // The same label starts at y 392, below 300, while 1200 columns leave room for the vertical
    // bar.
    QTest::newRow("low, wide enough for a bar too") << QSize(1200, 300) << false << true;
    QTest::newRow("small") << QSize(600, 300) << true << true;
}

void MonitorScrollTest::barsAppearOnlyWhenTheControlsDoNotFit()
{
    QFETCH(QSize, client);
    QFETCH(bool, across);
    QFETCH(bool, down);
    MonitorWindow form;
    // Taken before the window is shown, so the comparison below would notice a control shifted by
    // showing, resizing or the bars.
    const auto designed = placesOf(form);
    showAt(form, client);
    const window::AutoScrollBars *bars = form.scrollBars();
    // isVisible() is true only inside a shown window, so these checks have to follow showAt().
    QCOMPARE(bars->horizontal()->isVisible(), across);
    QCOMPARE(bars->vertical()->isVisible(), down);
    // Not scrolled yet: every control stands in its designed place.
    for (const auto &[control, place] : designed)
        QCOMPARE(control->pos(), place);
    // bottom() is the last row inside the bar, hence the minus one: in a client 300 high the bar
    // ends at row 299.
    if (across)
        QCOMPARE(bars->horizontal()->geometry().bottom(), client.height() - 1);
    if (down)
        QCOMPARE(bars->vertical()->geometry().right(), client.width() - 1);
}

void MonitorScrollTest::scrollingMovesControlsAndPlotTogether()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    showAt(form, {600, 300});
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));
        // The stop is queued first, because the click on "Button3" returns only after the run has
        // ended.
        QTimer::singleShot(300, buttonNamed(form, "Button2"), &QPushButton::click);
        buttonNamed(form, "Button3")->click();
    }
    QVERIFY(form.plot().hasPlot());
    const int gridTop = form.plot().geometry().gridTop();
    // The alpha bits are forced on so that only the colour is compared.
    QCOMPARE(form.grab().toImage().pixel(300, gridTop) | 0xFF000000u, Grey);

    const window::AutoScrollBars *bars = form.scrollBars();
    bars->vertical()->setValue(bars->vertical()->maximum());
    bars->horizontal()->setValue(50);
    // 50 lies inside the horizontal range, so the bar keeps it unclamped and the offset can be
    // compared exactly.
    const QPoint offset(50, bars->vertical()->maximum());
    QCOMPARE(bars->offset(), offset);
    // Controls may leave the client area: Panel2 goes from x 47 to 47 - 50 = -3.
    QCOMPARE(controlOf<QFrame>(form, "Panel2")->pos(), QPoint(47, 16) - offset);
    QCOMPARE(groupBoxNamed(form, "GroupBox1")->pos(), QPoint(328, 8) - offset);
    auto *kHz = form.findChild<QLabel *>(QStringLiteral("Label10"));
    QCOMPARE(kHz->pos(), QPoint(1016, 392) - offset);
    // The grid's top line moved up with the labels; the bars stay at the edges.
    const QImage shot = form.grab().toImage();
    // Column 300 now shows what stood in column 350, still on the grid's top line.
    QCOMPARE(shot.pixel(300, gridTop - offset.y()) | 0xFF000000u, Grey);
    QCOMPARE(bars->vertical()->geometry().right(), form.width() - 1);
    QCOMPARE(bars->horizontal()->geometry().bottom(), form.height() - 1);
}

void MonitorScrollTest::growingBackShowsTheDesignedLayout()
{
    MonitorWindow form;
    showAt(form, {500, 200});
    const window::AutoScrollBars *bars = form.scrollBars();
    bars->horizontal()->setValue(bars->horizontal()->maximum());
    bars->vertical()->setValue(bars->vertical()->maximum());
    // Proves that the window was scrolled; without it the checks below could pass with nothing to
    // undo.
    QVERIFY(controlOf<QFrame>(form, "Panel2")->pos() != QPoint(47, 16));

    // Only the size changes here: the offset has to return to zero without the test touching the
    // bars.
    form.resize(MonitorWindow::StandardClientSize);
    QCOMPARE(bars->offset(), QPoint(0, 0));
    QVERIFY(!bars->horizontal()->isVisible() && !bars->vertical()->isVisible());
    QCOMPARE(controlOf<QFrame>(form, "Panel2")->pos(), QPoint(47, 16));
    QCOMPARE(groupBoxNamed(form, "GroupBox1")->pos(), QPoint(328, 8));
    // This place counts from GroupBox1, so it shows that the box's contents did not shift within
    // it.
    QCOMPARE(buttonNamed(form, "Button3")->pos(), QPoint(144, 40));
}

QTEST_MAIN(MonitorScrollTest)
#include "tst_monitorscroll.moc"
