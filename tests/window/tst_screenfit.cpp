/*
 * Checks where window::fitOnScreen places a window frame in a screen's available area: each row
 * gives a frame, an area and the expected top left corner, and only that corner is compared.
 */
#include "window/ScreenFit.h"

#include <QTest>

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void fitOnScreen_data();
    void fitOnScreen();
};

void ScreenFitTest::fitOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");

    const QRect fullHd(0, 0, 1920, 1080);
    const QRect console(416, 224, 1061, 579);
    const QRect monitor(46, 131, 1057, 470);
    QTest::newRow("console fits 1920x1080: designed place") << console << fullHd << QPoint(416, 224);
    QTest::newRow("monitor fits 1366x768: designed place") << monitor << QRect(0, 0, 1366, 768) << QPoint(46, 131);
    QTest::newRow("exactly fits at the right and bottom edges")
        << QRect(859, 501, 1061, 579) << fullHd << QPoint(859, 501);
    // The right edge would reach 416 + 1061 = 1477, so x becomes 1280 - 1061 = 219; the bottom,
    // 224 + 579 = 803, fits.
    QTest::newRow("console on 1280x1024: moved left only") << console << QRect(0, 0, 1280, 1024) << QPoint(219, 224);
    QTest::newRow("console on 1366x768: moved left and up") << console << QRect(0, 0, 1366, 768) << QPoint(305, 189);
    QTest::newRow("panel at the top: kept below it")
        << QRect(100, 10, 800, 600) << QRect(0, 32, 1920, 1048) << QPoint(100, 32);
    QTest::newRow("panel at the left: kept right of it")
        << QRect(0, 100, 800, 600) << QRect(64, 0, 1856, 1080) << QPoint(64, 100);
    // The left limit is the area's own edge, 1920, not 0.
    QTest::newRow("second screen to the right") << console << QRect(1920, 0, 1280, 1024) << QPoint(1920, 224);
    // Aligning the bottoms would give y = 1080 - 1160 = -80; the top edge takes precedence, so 80
    // pixels overhang below.
    QTest::newRow("taller than the screen: title bar at the top")
        << QRect(416, 224, 1061, 1160) << fullHd << QPoint(416, 0);
    QTest::newRow("wider and taller than the screen: top left corner in")
        << QRect(416, 224, 2122, 1160) << fullHd << QPoint(0, 0);
    QTest::newRow("above and left of the area: moved in") << QRect(-50, -20, 400, 300) << fullHd << QPoint(0, 0);
}

void ScreenFitTest::fitOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(window::fitOnScreen(frame, available), place);
}

// QRect and QPoint arithmetic needs no GUI application, so this runs without a display.
QTEST_GUILESS_MAIN(ScreenFitTest)
#include "tst_screenfit.moc"
