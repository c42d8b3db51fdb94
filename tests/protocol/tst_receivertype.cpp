/*
 * Checks that an identify reply leads to the right receiver model. Two hex digits are placed in a
 * complete "M00" reply, Reply decodes them, and the resulting byte builds a ReceiverType whose
 * code, known flag and text are compared. Decoding and model lookup are thus checked as one path,
 * while a type built without a code stands for no receiver.
 */
#include "protocol/ReceiverType.h"
#include "protocol/Reply.h"

#include <QTest>

using protocol::ReceiverType;

class TestReceiverType : public QObject {
    Q_OBJECT

private slots:
    void modelFromIdentifyReply_data();
    void modelFromIdentifyReply();
    void noReceiverIdentifiedAtStart();
};

void TestReceiverType::modelFromIdentifyReply_data()
{
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("modelText");
    QTest::newRow("KM40A") << QByteArray("08") << 8 << true << QStringLiteral("Приемник KM40A");
    QTest::newRow("KM40B") << QByteArray("0A") << 10 << true << QStringLiteral("Приемник KM40B");
    // The digits are hexadecimal, so "14" is 1 * 16 + 4 = 20. The row "15" below is its unknown
    // neighbour 21.
    QTest::newRow("KM40C") << QByteArray("14") << 20 << true << QStringLiteral("Приемник KM40C");
    QTest::newRow("00") << QByteArray("00") << 0 << false << QStringLiteral("Тип не определен");
    QTest::newRow("09") << QByteArray("09") << 9 << false << QStringLiteral("Тип не определен");
    QTest::newRow("15") << QByteArray("15") << 21 << false << QStringLiteral("Тип не определен");
    // Lowercase 'a' decodes as 0, so the code becomes 0 and not the 10 of a KM40B.
    QTest::newRow("lowercase 0a") << QByteArray("0a") << 0 << false << QStringLiteral("Тип не определен");
    QTest::newRow("FF") << QByteArray("FF") << 255 << false << QStringLiteral("Тип не определен");
}

void TestReceiverType::modelFromIdentifyReply()
{
    QFETCH(QByteArray, digits);
    QFETCH(int, code);
    QFETCH(bool, known);
    QFETCH(QString, modelText);

    const QByteArray received = QByteArray("M00") + digits + "\r\n";
    seriallink::RxBlock buffer{};
    std::copy(received.cbegin(), received.cend(), buffer.begin());
    // The length tells Reply how many bytes of the buffer count, here 7: "M00", two digits, CR and
    // LF.
    const protocol::Reply reply(buffer, int(received.size()));

    const ReceiverType type(std::uint8_t(reply.value(protocol::Reply::DataStart, 2)));
    QCOMPARE(int(type.code()), code);
    QCOMPARE(type.isKnown(), known);
    QCOMPARE(type.modelText(), modelText);
}

void TestReceiverType::noReceiverIdentifiedAtStart()
{
    const ReceiverType type;
    QCOMPARE(int(type.code()), 0);
    QVERIFY(!type.isKnown());
    QVERIFY(!type.hasOptionsByte());
}

QTEST_APPLESS_MAIN(TestReceiverType)
#include "tst_receivertype.moc"
