/*
 * Checks that command frames leave the port byte for byte and that answers come back with the
 * right length, confirmation and digits. A typical test purges, sends a frame, writes the answer
 * from the far end of the line and reads it into a Reply. The port's reply buffer outlives a read,
 * so some tests read twice on one port to see what an earlier answer leaves behind. The wire log
 * is caught by a message handler that writes through a file-wide pointer, set only while one
 * exchange runs.
 */
#include "protocol/CommandExchange.h"
#include "protocol/CommandFrame.h"

#include "tests/support/OpenedPort.h"

#include "seriallink/WireLog.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using protocol::CommandCode;
using protocol::CommandExchange;
using protocol::CommandFrame;
using protocol::Reply;

// The console's port opened on a pseudo-terminal; the test plays the receiver
// on the master side.
class TestCommandExchange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameGoesOnTheLineByteForByte_data();
    void frameGoesOnTheLineByteForByte();
    void replyIsReadBack();
    void purgeDiscardsWhatCameBeforeTheCommand();
    void silentReceiverAfterAGoodReplyIsNotConfirmed();
    void openJumperSecondReadLeavesOrReplacesTheLowDigit();
    void noPortOpenDeliversNothing();
    void wireLogShowsOneExchangeByteForByte();
    void wireLogIsOffByDefault();

private:
    // Runs one identify exchange and returns the wire log's lines it wrote.
    QStringList wireLogOfOneIdentify();

    // Lets bytes the receiver sent reach the port's input queue.
    static void letTheLineSettle() { QTest::qSleep(50); }

    std::unique_ptr<OpenedPort<seriallink::CommandPort>> opened_;
};

void TestCommandExchange::init()
{
    opened_ = std::make_unique<OpenedPort<seriallink::CommandPort>>();
    // Runs before every test and every data row, so no queued bytes or old reply carry over; a
    // failure here skips the test.
    QVERIFY(opened_->isOpen());
}

void TestCommandExchange::cleanup()
{
    // Released here because the assignment in init() would build the next port while this one
    // still existed.
    opened_.reset();
}

void TestCommandExchange::frameGoesOnTheLineByteForByte_data()
{
    QTest::addColumn<CommandCode>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("onTheLine");
    QTest::newRow("identify") << CommandCode::Identify << QByteArray() << QByteArray("M00\r\n");
    // The payload follows the two hex digits of the code directly: M, 07, 0700, then CR LF.
    QTest::newRow("write settings") << CommandCode::WriteSettings << QByteArray("0700") << QByteArray("M070700\r\n");
    QTest::newRow("analyzer mode") << CommandCode::AnalyzerMode << QByteArray() << QByteArray("M0B\r\n");
}

void TestCommandExchange::frameGoesOnTheLineByteForByte()
{
    QFETCH(CommandCode, code);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, onTheLine);

    CommandExchange exchange(opened_->port);
    exchange.purge();
    exchange.send(CommandFrame(code, payload));
    // Nothing more than the frame: wait past its length for stray bytes.
    QCOMPARE(opened_->line.receive(500, int(onTheLine.size()) + 1), onTheLine);
}

void TestCommandExchange::replyIsReadBack()
{
    CommandExchange exchange(opened_->port);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::ReadSettings));
    QCOMPARE(opened_->line.receive(1000, 5), QByteArray("M06\r\n"));
    opened_->line.send("M062E0F\r\n");
    exchange.pause(CommandExchange::ReplyPauseMs);

    const Reply reply = exchange.read();
    // The line end counts too: 3 characters of echoed command, 4 digits, CR and LF make 9.
    QCOMPARE(reply.delivered(), 9);
    QVERIFY(reply.confirmed());
    // Takes the start index and the number of hex digits: index 3 is the first after "M06", so
    // this reads "2E" and the next line "0F".
    QCOMPARE(reply.value(3, 2), 0x2Eu);
    QCOMPARE(reply.value(5, 2), 0x0Fu);
}

void TestCommandExchange::purgeDiscardsWhatCameBeforeTheCommand()
{
    CommandExchange exchange(opened_->port);
    opened_->line.send("stale bytes before the command");
    // The stale bytes have to be queued before the purge; arriving later, they would be read in
    // front of the reply.
    letTheLineSettle();

    exchange.purge();
    exchange.send(CommandFrame(CommandCode::AdcRead));
    QCOMPARE(opened_->line.receive(1000, 5), QByteArray("M05\r\n"));
    opened_->line.send("M0503E8\r\n");

    const Reply reply = exchange.read();
    QVERIFY(reply.confirmed());
    // The four digits are one hex number: 03E8 is 3 * 256 + 14 * 16 + 8 = 1000.
    QCOMPARE(reply.value(3, 4), 1000u);
}

void TestCommandExchange::silentReceiverAfterAGoodReplyIsNotConfirmed()
{
    CommandExchange exchange(opened_->port);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::Identify));
    opened_->line.send("M0014\r\n");
    const Reply answered = exchange.read();
    QVERIFY(answered.confirmed());
    QCOMPARE(answered.value(3, 2), 20u);

    exchange.purge();
    exchange.send(CommandFrame(CommandCode::Identify));
    const Reply silent = exchange.read();
    // The buffer still starts with a good reply, so confirmation and values must depend on how
    // many bytes this read delivered, not on what the buffer holds.
    QCOMPARE(silent.delivered(), 0);
    QCOMPARE(char(opened_->port.replyBuffer()[0]), 'M'); // the earlier reply is still there
    QVERIFY(!silent.confirmed());
    QCOMPARE(silent.value(3, 2), 0u);
}

void TestCommandExchange::openJumperSecondReadLeavesOrReplacesTheLowDigit()
{
    CommandExchange exchange(opened_->port);

    // The second read gets nothing: the low digit is the first reply's.
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::JumperTest));
    opened_->line.send("M0A14\r\n");
    const Reply first = exchange.read();
    QVERIFY(first.confirmed());
    QCOMPARE(int(first.digit(3)), 1);
    // Reads again with no new command in between, as nothing more was sent.
    const Reply second = exchange.read();
    QCOMPARE(second.delivered(), 0);
    // Where the second read delivered nothing, overlaying() falls back to the first reply: index 4
    // of "M0A14" is 4.
    QCOMPARE(int(second.overlaying(first).digit(4)), 4);

    // The second read gets a new block: the low digit is its index 4.
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::JumperTest));
    opened_->line.send("M0A00\r\n");
    const Reply again = exchange.read();
    QVERIFY(again.confirmed());
    // Written only after the first read has returned, or one read could take both blocks. Its five
    // bytes reach just to index 4, where B (11) replaces the 0 of "M0A00".
    opened_->line.send("....B");
    const Reply refill = exchange.read();
    QCOMPARE(int(refill.overlaying(again).digit(4)), 11);
}

void TestCommandExchange::noPortOpenDeliversNothing()
{
    CommandExchange exchange(opened_->port);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::Identify));
    opened_->line.send("M000A\r\n");
    // Leaves a confirmed reply behind, so the read after close() would show it if old bytes were
    // taken for new ones.
    QVERIFY(exchange.read().confirmed());

    opened_->port.close();
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::Identify));
    const Reply reply = exchange.read();
    QCOMPARE(reply.delivered(), 0);
    QVERIFY(!reply.confirmed());
}

namespace {

// A message handler is a plain function and cannot capture, so it finds its target list here; null
// means nothing is collected.
QStringList *capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // Compares the category's text, not its pointer. Messages of other categories are dropped
    // while this handler is installed.
    if (capturedLog && QByteArrayView(context.category) == "km40.wire")
        capturedLog->append(text);
}

} // namespace

QStringList TestCommandExchange::wireLogOfOneIdentify()
{
    QStringList lines;
    capturedLog = &lines;
    // Nothing between here and the restore may return early, or the handler would stay installed
    // with a pointer to a list that is gone.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    CommandExchange exchange(opened_->port);
    exchange.purge();
    exchange.send(CommandFrame(CommandCode::Identify));
    opened_->line.receive(1000, 5);
    opened_->line.send("M0014\r\n");
    // The reply itself is not needed; reading it is what produces the RX line.
    exchange.read();

    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    return lines;
}

void TestCommandExchange::wireLogShowsOneExchangeByteForByte()
{
    QLoggingCategory::setFilterRules(QStringLiteral("km40.wire.debug=true"));
    const QStringList lines = wireLogOfOneIdentify();
    // Cleared before the checks, since a failing one returns at once and would leave the log on
    // for wireLogIsOffByDefault().
    QLoggingCategory::setFilterRules(QString());

    // The time differs from run to run, so its form is checked and only the rest compared.
    const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (.*)$"));
    QStringList events;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = stamped.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        events << match.captured(1);
    }
    // Each transfer is one line, in hex and then as text, with CR and LF shown as dots.
    const QStringList expected{
        QStringLiteral("PURGE"),
        QStringLiteral("TX 4D 30 30 0D 0A | M00.."),
        QStringLiteral("RX 4D 30 30 31 34 0D 0A | M0014.."),
    };
    QCOMPARE(events, expected);
}

void TestCommandExchange::wireLogIsOffByDefault()
{
    QVERIFY(wireLogOfOneIdentify().isEmpty());
}

// No application object is created, so the exchange has to work without an event loop.
QTEST_APPLESS_MAIN(TestCommandExchange)
#include "tst_commandexchange.moc"
