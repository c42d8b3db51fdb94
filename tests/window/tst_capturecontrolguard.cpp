// The controls a capture switches: each to its capturing state in the given
// order, and back in the same order once the capture has ended, with the
// keyboard focus of a switched-off button handed on as the order says.
#include "window/CaptureControlGuard.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using window::CaptureControlGuard;

class CaptureControlGuardTest : public QObject {
    Q_OBJECT

private slots:
    void switchesForTheCaptureAndBack();
    void focusMovesToTheControlSwitchedOnBeforeIt();
    void focusAfterwardsTakesItFromASwitchedOffControl_data();
    void focusAfterwardsTakesItFromASwitchedOffControl();
};

void CaptureControlGuardTest::switchesForTheCaptureAndBack()
{
    QWidget window;
    auto *autostart = new QPushButton(&window);
    auto *stop = new QPushButton(&window);
    auto *portList = new QPushButton(&window);
    stop->setEnabled(false);
    {
        const CaptureControlGuard capturing({{autostart, false}, {stop, true}, {portList, false}});
        QVERIFY(!autostart->isEnabled());
        QVERIFY(stop->isEnabled());
        QVERIFY(!portList->isEnabled());
    }
    QVERIFY(autostart->isEnabled());
    QVERIFY(!stop->isEnabled());
    QVERIFY(portList->isEnabled());
}

void CaptureControlGuardTest::focusMovesToTheControlSwitchedOnBeforeIt()
{
    // Focus order: autostart, other, stop. Switching stop on before
    // autostart off hands the focus to stop, not to the next in the chain.
    QWidget window;
    auto *autostart = new QPushButton(QStringLiteral("autostart"), &window);
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    auto *stop = new QPushButton(QStringLiteral("stop"), &window);
    QWidget::setTabOrder(autostart, stop);
    QWidget::setTabOrder(stop, other);
    stop->setEnabled(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    autostart->setFocus();
    {
        const CaptureControlGuard capturing({{stop, true}, {autostart, false}});
        QCOMPARE(QApplication::focusWidget(), stop);
    }
    QCOMPARE(QApplication::focusWidget(), other);
}

void CaptureControlGuardTest::focusAfterwardsTakesItFromASwitchedOffControl_data()
{
    QTest::addColumn<QString>("focusAtTheEnd");
    QTest::addColumn<QString>("focusAfterwards");

    // Focus order: autostart, stop, status (a focusable field between them,
    // where a chain walk lands), start. Stop hands the focus to autostart.
    QTest::newRow("on stop") << "stop"
                             << "autostart";
    QTest::newRow("on a control that stays") << "start"
                                             << "start";
}

void CaptureControlGuardTest::focusAfterwardsTakesItFromASwitchedOffControl()
{
    QFETCH(QString, focusAtTheEnd);
    QFETCH(QString, focusAfterwards);
    QWidget window;
    auto *autostart = new QPushButton(&window);
    auto *stop = new QPushButton(&window);
    auto *status = new QPushButton(&window);
    auto *start = new QPushButton(&window);
    for (auto [control, name] :
         {std::pair{autostart, "autostart"}, {stop, "stop"}, {status, "status"}, {start, "start"}})
        control->setObjectName(QString::fromLatin1(name));
    QWidget::setTabOrder(autostart, stop);
    QWidget::setTabOrder(stop, status);
    QWidget::setTabOrder(status, start);
    stop->setEnabled(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    autostart->setFocus();
    {
        const CaptureControlGuard capturing({{autostart, false}, {stop, true}}, autostart);
        window.findChild<QWidget *>(focusAtTheEnd)->setFocus();
    }
    QCOMPARE(QApplication::focusWidget()->objectName(), focusAfterwards);
    QVERIFY(autostart->isEnabled() && !stop->isEnabled());
}

QTEST_MAIN(CaptureControlGuardTest)
#include "tst_capturecontrolguard.moc"
