/*
 * Drives a PortListBox on its own and counts its userChangedText signals, to separate changes made
 * by the program from those made by the user. The quiet setters must raise nothing, even once the
 * field loses focus, while typing and picking from the list must be reported. In most tests the
 * spy is attached after the setup calls, so only the step under test is counted. The last test
 * checks the tooltips instead.
 */
#include "tests/support/PortsDir.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using window::PortListBox;

class PortListBoxTest : public QObject {
    Q_OBJECT

private slots:
    void programChangesRaiseNothing();
    void programChangeStaysOnLeavingTheField_data();
    void programChangeStaysOnLeavingTheField();
    void eachTypedCharacterIsAChange();
    void pickingAnotherItemIsOneChange();
    void pickingTheShownItemIsAChangeToo();
    void itemsShowTheirDevice();
};

namespace {
// Row r holds COM(r+1), so row 3 is COM4; a count of 0 gives an empty list.
QStringList comItems(int count)
{
    QStringList items;
    for (int n = 1; n <= count; ++n)
        items << QStringLiteral("COM%1").arg(n);
    return items;
}
// What a user does: open the drop-down list and click an item.
void pick(PortListBox &box, int row)
{
    box.show();
    pickEntry(box, row);
}

} // namespace

void PortListBoxTest::programChangesRaiseNothing()
{
    PortListBox box;
    QSignalSpy changes(&box, &PortListBox::userChangedText);
    box.setPortItems(comItems(5));
    box.setTextQuietly(QStringLiteral("COM3"));
    // Row 2 is COM3, the name in the field: its item goes but the text must stay. Row 40 does not
    // exist and must be ignored, which leaves 5 - 1 = 4 items.
    box.removeItemQuietly(2);
    box.removeItemQuietly(40);
    QCOMPARE(box.currentText(), QStringLiteral("COM3"));
    QCOMPARE(box.count(), 4);
    QCOMPARE(changes.count(), 0);
}

void PortListBoxTest::programChangeStaysOnLeavingTheField_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("text set") << "text";
    QTest::newRow("item put in before it") << "insert";
    QTest::newRow("item taken out before it") << "remove";
}

// A text the program put into the field names an item other than the
// current one: leaving the field (a click elsewhere, the window going) must
// not turn it into the user's pick of that item.
void PortListBoxTest::programChangeStaysOnLeavingTheField()
{
    QFETCH(QString, change);
    QWidget window;
    // The parent window owns both widgets and deletes them when it goes out of scope.
    auto *box = new PortListBox(&window);
    auto *elsewhere = new QLineEdit(&window);
    elsewhere->move(0, 40);
    box->setPortItems(comItems(5));
    box->setTextQuietly(QStringLiteral("COM1"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->lineEdit()->setFocus();
    QSignalSpy changes(box, &PortListBox::userChangedText);
    if (change == "text") {
        box->setTextQuietly(QStringLiteral("COM4"));
    } else if (change == "insert") {
        box->setTextQuietly(QStringLiteral("COM3"));
        box->insertItemQuietly(0, QStringLiteral("COM9"));
    } else {
        // COM3 moves from row 2 to row 1 when row 0 goes; in the insert case it moves from row 2
        // to row 3.
        box->setTextQuietly(QStringLiteral("COM3"));
        box->removeItemQuietly(0);
    }
    elsewhere->setFocus();
    // Lets events still queued by the focus change arrive before the signals are counted.
    QCoreApplication::processEvents();
    QCOMPARE(changes.count(), 0);
}

void PortListBoxTest::eachTypedCharacterIsAChange()
{
    PortListBox box;
    box.setPortItems(comItems(12));
    box.setTextQuietly(QString());
    box.show();
    QSignalSpy changes(&box, &PortListBox::userChangedText);
    QTest::keyClicks(box.lineEdit(), QStringLiteral("COM12"));
    // Five characters need at least five signals; more are tolerated. After the fourth the text is
    // COM1, itself an item, and typing must still carry on to COM12.
    QVERIFY(changes.count() >= 5);
    QCOMPARE(box.currentText(), QStringLiteral("COM12"));
}

void PortListBoxTest::pickingAnotherItemIsOneChange()
{
    PortListBox box;
    box.setPortItems(comItems(5));
    box.setTextQuietly(QStringLiteral("COM1"));
    QSignalSpy changes(&box, &PortListBox::userChangedText);
    QStringList seen;
    connect(&box, &PortListBox::userChangedText, &box, [&] { seen << box.currentText(); });

    pick(box, 3);
    // Comparing the whole list proves two things: one signal came, and the box already showed COM4
    // when it was raised.
    QCOMPARE(seen, QStringList{QStringLiteral("COM4")});
}

void PortListBoxTest::pickingTheShownItemIsAChangeToo()
{
    PortListBox box;
    box.setPortItems(comItems(5));
    // Makes row 2 current as well as shown, so the pick changes neither index nor text and must
    // still be reported.
    box.setCurrentIndex(2);
    box.setTextQuietly(QStringLiteral("COM3"));
    QSignalSpy changes(&box, &PortListBox::userChangedText);

    pick(box, 2);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(box.currentText(), QStringLiteral("COM3"));
}

void PortListBoxTest::itemsShowTheirDevice()
{
    PortsDir dir;
    PortListBox box;
    // The third entry has no name, so row 2 must have no tooltip, while COM2 in row 1 gets the
    // lower-case device path.
    box.setPortItems(comItems(2) + QStringList{QString()});
    QCOMPARE(box.itemData(1, Qt::ToolTipRole).toString(),
             QStringLiteral("Устройство: ") + dir.path() + QStringLiteral("/com2"));
    QVERIFY(box.itemData(2, Qt::ToolTipRole).toString().isEmpty());
}

QTEST_MAIN(PortListBoxTest)
#include "tst_portlistbox.moc"
