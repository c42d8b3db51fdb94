/*
 * Checks how a reply is read from a receive buffer that is reused and may hold bytes of earlier
 * commands. A Reply pairs the buffer with the number of bytes the latest read delivered;
 * confirmation and digit values may depend only on bytes within that number. The helpers build
 * such buffers by laying one read over another, and most cases put misleading old bytes behind the
 * new ones. The last test joins two reads, the way the open jumper check takes its low digit.
 */
#include "protocol/Reply.h"

#include <QTest>

using protocol::Reply;
using seriallink::RxBlock;

namespace {

// Lays the bytes of a read over the start of the buffer, as a read does.
void lay(RxBlock &buffer, const QByteArray &read)
{
    // Only as many bytes as the read holds are replaced, so older ones stay behind it. The read
    // must fit into the buffer, as nothing here checks its length.
    for (qsizetype i = 0; i < read.size(); ++i)
        buffer[std::size_t(i)] = std::uint8_t(read.at(i));
}

// The receive buffer after an earlier read left `earlier` in it and the
// latest read delivered `latest` over its start.
RxBlock bufferWith(const QByteArray &latest, const QByteArray &earlier = {})
{
    RxBlock buffer{};
    // The earlier read must go first, or its bytes would cover the latest ones.
    lay(buffer, earlier);
    lay(buffer, latest);
    return buffer;
}

Reply replyOf(const QByteArray &latest, const QByteArray &earlier = {})
{
    // Only the length of the latest read is passed on, so what is left of the earlier one is in
    // the buffer but does not count as delivered.
    return Reply(bufferWith(latest, earlier), int(latest.size()));
}

} // namespace

class TestReply : public QObject {
    Q_OBJECT

private slots:
    void acknowledgement_data();
    void acknowledgement();
    void emptyReadAfterAGoodReplyIsNotConfirmed();
    void replyValues_data();
    void replyValues();
    void positionsTheReadDidNotDeliverDecodeAsZero();
    void negativeCountDeliversNothing();
    void openJumperLowDigit_data();
    void openJumperLowDigit();
};

void TestReply::acknowledgement_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("reply with data") << QByteArray("M000A\r\n") << true;
    QTest::newRow("'M' alone") << QByteArray("M") << true;
    // The explicit length 5 is needed because the zero byte would otherwise end the text. The
    // literal is split because "0A" straight after \x00 would be read as part of the escape.
    QTest::newRow("indexes 1 and 2 are not examined") << QByteArray("M\xFF\x00"
                                                                    "0A",
                                                                    5)
                                                      << true;
    QTest::newRow("lowercase 'm'") << QByteArray("m000A\r\n") << false;
    // The 'M' counts only at index 0; it is not searched for further on.
    QTest::newRow("stray LF before the 'M'") << QByteArray("\nM000A\r\n") << false;
    QTest::newRow("data without the 'M'") << QByteArray("X000A\r\n") << false;
}

void TestReply::acknowledgement()
{
    QFETCH(QByteArray, received);
    QFETCH(bool, confirmed);
    QCOMPARE(replyOf(received).confirmed(), confirmed);
}

void TestReply::emptyReadAfterAGoodReplyIsNotConfirmed()
{
    // The buffer still holds the previous command's confirmed reply.
    const Reply silent(bufferWith({}, QByteArray("M0014\r\n")), 0);
    // Makes sure the old 'M' really is in the buffer, so that the refusal below comes from the
    // count of 0.
    QCOMPARE(char(silent.buffer()[0]), 'M');
    QVERIFY(!silent.confirmed());
    QCOMPARE(silent.value(3, 2), 0u);
}

void TestReply::replyValues_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("value");
    QTest::newRow("type KM40B") << QByteArray("M000A\r\n") << 3 << 2 << quint32(10);
    QTest::newRow("type KM40C") << QByteArray("M0014\r\n") << 3 << 2 << quint32(20);
    QTest::newRow("ADC 1000") << QByteArray("M0503E8\r\n") << 3 << 4 << quint32(1000);
    QTest::newRow("ADC largest") << QByteArray("M05FFFF\r\n") << 3 << 4 << quint32(65535);
    QTest::newRow("ADC zero") << QByteArray("M050000\r\n") << 3 << 4 << quint32(0);
    // Indexes 3 and 4 hold the first settings byte "2E", so the second one starts at 5: "0F" is
    // 15.
    QTest::newRow("settings byte 2") << QByteArray("M062E0F\r\n") << 5 << 2 << quint32(0x0F);
    // A non-digit keeps its place and counts as 0: 'z', 'A', ':', 'G' read as 0, 10, 0, 0, which
    // gives 0x0A00.
    QTest::newRow("non-digits count as 0") << QByteArray("M05zA:G\r\n") << 3 << 4 << quint32(0x0A00);
    QTest::newRow("indexes 1 and 2 do not count") << QByteArray("MFF03E8") << 3 << 4 << quint32(1000);
}

void TestReply::replyValues()
{
    QFETCH(QByteArray, received);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(quint32, value);
    const Reply reply = replyOf(received);
    QVERIFY(reply.confirmed());
    QCOMPARE(reply.value(first, count), value);
}

void TestReply::positionsTheReadDidNotDeliverDecodeAsZero()
{
    // A short reply "M05" over the digits of an older ADC reply.
    const Reply reply = replyOf(QByteArray("M05"), QByteArray("M05FFFF\r\n"));
    QVERIFY(reply.confirmed());
    QCOMPARE(reply.buffer()[3], std::uint8_t('F'));
    QCOMPARE(reply.value(3, 4), 0u);

    const Reply partial = replyOf(QByteArray("M0512"), QByteArray("M05FFFF\r\n"));
    // Indexes 3 and 4 were delivered, 5 and 6 still hold an old 'F' and count as 0. The digits
    // keep their weight, so the value is 0x1200 and not 0x12.
    QCOMPARE(partial.value(3, 4), 0x1200u);
    // Positions before the start or far past the delivered bytes give 0 as well.
    QCOMPARE(int(partial.digit(-1)), 0);
    QCOMPARE(int(partial.digit(300)), 0);
}

void TestReply::negativeCountDeliversNothing()
{
    // A count of -1 is taken as 0 delivered bytes, so the 'M' in the buffer confirms nothing.
    const Reply reply(bufferWith(QByteArray("M000A")), -1);
    QCOMPARE(reply.delivered(), 0);
    QVERIFY(!reply.confirmed());
}

void TestReply::openJumperLowDigit_data()
{
    // The first read answers the jumper test; the second read comes before
    // the low digit is taken and lays its bytes over the first reply.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("highDigit");
    QTest::addColumn<int>("lowDigit");
    QTest::newRow("second read delivers nothing") << QByteArray("M0A01\r\n") << QByteArray() << 0 << 1;
    QTest::newRow("second read delivers a new block") << QByteArray("M0A01\r\n") << QByteArray("xxxx7yy") << 0 << 7;
    // The second read does reach index 4, so its '?' decides and decodes as 0; the 3 of the first
    // reply is not used instead.
    QTest::newRow("new block holds a non-digit there") << QByteArray("M0A03\r\n") << QByteArray("xxxx?") << 0 << 0;
    // CR LF replace indexes 0 and 1 only, so the low digit is still the first reply's 'C', 12.
    QTest::newRow("second read shorter than index 4") << QByteArray("M0A1C\r\n") << QByteArray("\r\n") << 1 << 12;
    // "M0A2" ends at index 3, so index 4 holds only the stale 'F', which must give 0 and not 15.
    QTest::newRow("neither read delivered index 4") << QByteArray("M0A2") << QByteArray() << 2 << 0;
}

void TestReply::openJumperLowDigit()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, highDigit);
    QFETCH(int, lowDigit);

    // A stale digit from an older command sits at index 4 in every case.
    RxBlock buffer = bufferWith(QByteArray("M0AFF\r\n"));
    lay(buffer, first);
    const Reply firstRead(buffer, int(first.size()));
    QVERIFY(firstRead.confirmed());
    QCOMPARE(int(firstRead.digit(3)), highDigit);

    lay(buffer, second);
    const Reply secondRead(buffer, int(second.size()));
    // Index 4 comes from the second read if that reached it, otherwise from the first read, and is
    // 0 if neither did.
    QCOMPARE(int(secondRead.overlaying(firstRead).digit(4)), lowDigit);
}

QTEST_APPLESS_MAIN(TestReply)
#include "tst_reply.moc"
