/*
 * Checks how the settings record travels between the window's controls and the receiver's four
 * payload digits, in both directions. Reading goes from a hand-built reply through fromReply,
 * decode and showSettings into a set of controls; writing goes from readSettingsControls through
 * encode to payloadDigits. The helpers afterConnect and writtenPayload wrap these two paths, and
 * the round-trip tests feed the result of the second into the first. The receiver type enters only
 * at showSettings and encode, so decode itself knows nothing of the model. The tests share
 * constants but no changing state.
 */
#include "protocol/CommandFrame.h"
#include "protocol/Reply.h"
#include "protocol/SettingsRecord.h"

#include "usertext/IntegerText.h"

#include <QTest>

using protocol::ControlsReading;
using protocol::ReceiverType;
using protocol::SettingsControls;
using protocol::SettingsRecord;

namespace {

// The four relay texts stand in the order of their codes, 0 to 3, which fill bits 0-1 of the first
// record byte.
const QString Reset = QStringLiteral("До сброса");
const QString TwoMinutes = QStringLiteral("На 2 минуты");
const QString ThreeSeconds = QStringLiteral("На 3 секунды");
const QString Trigger = QStringLiteral("Триггерный");

// Takes the fields in the order in which describe() prints them. The compiler cannot tell the
// neighbouring bools apart, so a swapped pair in a data row still builds and silently tests
// something else.
SettingsControls controls(const QString &relay, const QString &letter, bool tarvel, bool arming, bool silentAlarm,
                          const QString &interval, bool byPartitions)
{
    SettingsControls c;
    c.relayText = relay;
    c.letterText = letter;
    c.tarvelMode = tarvel;
    c.armingIndication = arming;
    c.silentAlarm = silentAlarm;
    c.intervalText = interval;
    c.byPartitions = byPartitions;
    return c;
}

// The controls as the window shows them before any connect.
SettingsControls initialControls()
{
    return controls(Reset, QStringLiteral("1"), false, false, false, QStringLiteral("60"), false);
}

// One line per control, so that a failed comparison names the control.
QString describe(const SettingsControls &c)
{
    return QStringLiteral("relay=%1 letter=%2 tarvel=%3 arming=%4 silentAlarm=%5 interval=%6 partitions=%7")
        .arg(c.relayText, c.letterText)
        .arg(c.tarvelMode)
        .arg(c.armingIndication)
        .arg(c.silentAlarm)
        .arg(c.intervalText)
        .arg(c.byPartitions);
}

// Builds the reply as it arrives on the line: 'M', the code 06, the digits, then CR LF. "2E0F"
// becomes nine characters.
protocol::Reply settingsReply(const QByteArray &digits)
{
    const QByteArray received = QByteArray("M06") + digits + "\r\n";
    // The block has a fixed size, so the received length goes to Reply beside it. std::copy checks
    // no bound: the digits and the five characters around them must fit the block.
    seriallink::RxBlock buffer{};
    std::copy(received.cbegin(), received.cend(), buffer.begin());
    return protocol::Reply(buffer, int(received.size()));
}

// What a connect to a receiver of `type` answering `digits` leaves in `shown`.
SettingsControls afterConnect(const QByteArray &digits, ReceiverType type, SettingsControls shown)
{
    const SettingsRecord record = SettingsRecord::fromReply(settingsReply(digits));
    // showSettings changes `shown` in place. It is this function's own copy, so the caller's
    // controls stay as they were, and a field the model does not report comes back with its old
    // value.
    protocol::showSettings(record.decode(), type, shown);
    return shown;
}

// The payload a write of `shown` to a receiver of `type` sends.
QByteArray writtenPayload(const SettingsControls &shown, ReceiverType type)
{
    const ControlsReading reading = protocol::readSettingsControls(shown);
    // Refused controls give an empty payload, which equals none of the expected payloads, so an
    // unexpected refusal fails the comparison.
    if (!reading.accepted())
        return {};
    return SettingsRecord::encode(reading.settings, type).payloadDigits();
}

} // namespace

class TestSettingsRecord : public QObject {
    Q_OBJECT

private slots:
    // QTest finds the rows of a test by its name plus "_data"; the two slots must be renamed
    // together.
    void connectSpreadsTheRecord_data();
    void connectSpreadsTheRecord();
    void writeEncodesTheControls_data();
    void writeEncodesTheControls();
    void writeFrameOfTriggerOnLetterTwo();
    void payloadIsHighDigitFirst();
    void everyWritableRecordReadsBackUnchanged();
    void intervalReadsBackAsWritten_data();
    void intervalReadsBackAsWritten();
    void controlsRoundTrip_data();
    void controlsRoundTrip();
    void letterOutsideOneToFourIsRefused_data();
    void letterOutsideOneToFourIsRefused();
    void letterThatIsNotANumberIsAnError_data();
    void letterThatIsNotANumberIsAnError();
};

// Each row starts from controls that differ from the expected ones where the reply should change
// them, so a field that is never read shows up. The first byte holds the relay code in bits 0-1,
// the letter less one in bits 2-3, the Tarvel mode in bit 4 and the arming indication in bit 5.
void TestSettingsRecord::connectSpreadsTheRecord_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<SettingsControls>("before");
    QTest::addColumn<SettingsControls>("after");

    const QString i40 = QStringLiteral("40");
    // 2Eh is 10 1110 in binary: relay code 2, letter 3 + 1 = 4, Tarvel off, arming on. The options
    // in 0Fh are not taken for this model, so the interval stays at 40.
    QTest::newRow("KM40A 2E0F: second byte ignored")
        << 8 << QByteArray("2E0F") << controls(Reset, "1", true, false, false, i40, false)
        << controls(ThreeSeconds, "4", false, true, false, i40, false);
    // The same digits on a KM40B: Tarvel stays on and arming stays off although 2Eh says the
    // opposite, while 0Fh now sets the silent alarm, interval code 3 ("20") and partitions.
    QTest::newRow("KM40B 2E0F: check boxes keep, options read")
        << 10 << QByteArray("2E0F") << controls(Reset, "1", true, false, false, i40, false)
        << controls(ThreeSeconds, "4", true, false, true, QStringLiteral("20"), true);
    QTest::newRow("KM40C 1D00") << 20 << QByteArray("1D00") << controls(Reset, "1", false, true, true, i40, true)
                                << controls(TwoMinutes, "4", true, false, true, i40, true);
    QTest::newRow("KM40B 0600: zones, 60 minutes")
        << 10 << QByteArray("0600") << controls(Reset, "1", false, false, true, QStringLiteral("20"), true)
        << controls(ThreeSeconds, "2", false, false, false, QStringLiteral("60"), false);
    QTest::newRow("KM40B 0302: 40 minutes")
        << 10 << QByteArray("0302") << initialControls() << controls(Trigger, "1", false, false, false, i40, false);
    QTest::newRow("KM40B 0004: 30 minutes") << 10 << QByteArray("0004") << initialControls()
                                            << controls(Reset, "1", false, false, false, QStringLiteral("30"), false);
    // C4h without bits 6-7 is 04h, relay code 0 and letter 2; F0h without bits 4-7 is 0, which
    // means 60 minutes and zones.
    QTest::newRow("unused bits 6-7 and 4-7 ignored")
        << 10 << QByteArray("C4F0") << initialControls()
        << controls(Reset, "2", false, false, false, QStringLiteral("60"), false);
    // "x2" reads as 02h: relay code 2, letter 1 and both check boxes cleared.
    QTest::newRow("non-digits read as 0")
        << 8 << QByteArray("x2?z") << controls(Trigger, "3", true, true, false, i40, false)
        << controls(ThreeSeconds, "1", false, false, false, i40, false);
}

void TestSettingsRecord::connectSpreadsTheRecord()
{
    QFETCH(int, type);
    QFETCH(QByteArray, digits);
    QFETCH(SettingsControls, before);
    QFETCH(SettingsControls, after);
    QCOMPARE(describe(afterConnect(digits, ReceiverType(std::uint8_t(type)), before)), describe(after));
}

// The second byte holds the silent alarm in bit 0, the interval code in bits 1-2 (0 to 3 for 60,
// 40, 30 and 20) and partitions in bit 3. Only a KM40B is sent these; for the other types the byte
// must be 00 whatever the controls show.
void TestSettingsRecord::writeEncodesTheControls_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<SettingsControls>("shown");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("KM40A trigger, letter 2")
        << 8 << controls(Trigger, "2", false, false, false, "60", false) << QByteArray("0700");
    QTest::newRow("KM40A options not sent")
        << 8 << controls(Reset, "1", false, false, true, "20", true) << QByteArray("0000");
    QTest::newRow("KM40C options not sent")
        << 20 << controls(TwoMinutes, "3", false, false, true, "30", true) << QByteArray("0900");
    QTest::newRow("before any connect options not sent")
        << 0 << controls(Reset, "1", false, false, true, "40", true) << QByteArray("0000");
    QTest::newRow("KM40B silent alarm, partitions, 60")
        << 10 << controls(Reset, "1", false, false, true, "60", true) << QByteArray("0009");
    // 1 for the silent alarm, code 1 shifted left once for 40 minutes and 8 for partitions: 1 + 2
    // + 8 = 0Bh.
    QTest::newRow("KM40B silent alarm, partitions, 40")
        << 10 << controls(Reset, "1", false, false, true, "40", true) << QByteArray("000B");
    QTest::newRow("KM40B silent alarm, partitions, 30")
        << 10 << controls(Reset, "1", false, false, true, "30", true) << QByteArray("000D");
    QTest::newRow("KM40B silent alarm, partitions, 20")
        << 10 << controls(Reset, "1", false, false, true, "20", true) << QByteArray("000F");
    QTest::newRow("KM40B zones, 20") << 10 << controls(Reset, "1", false, false, false, "20", false)
                                     << QByteArray("0006");
    // An interval that is not in the list gives code 0, the same as "60".
    QTest::newRow("KM40B unknown interval adds nothing")
        << 10 << controls(Reset, "1", false, false, false, "15", false) << QByteArray("0000");
    // Relay code 2, letter 4 as 3 shifted left twice, 10h and 20h: 2 + 12 + 16 + 32 = 3Eh. Both
    // check boxes are written for a KM40B too, although a connect does not read them back for it.
    QTest::newRow("Тарвел and arming indication for KM40A")
        << 8 << controls(ThreeSeconds, "4", true, true, false, "60", false) << QByteArray("3E00");
    QTest::newRow("Тарвел and arming indication for KM40B too")
        << 10 << controls(ThreeSeconds, "4", true, true, true, "20", true) << QByteArray("3E0F");
    // The relay text is matched with its case: the small first letter finds no entry, so the code
    // is 0 and only letter 3 remains, 2 shifted left twice = 08h.
    QTest::newRow("relay typed by hand") << 8
                                         << controls(QStringLiteral("триггерный"), "3", false, false, false, "60",
                                                     false)
                                         << QByteArray("0800");
    QTest::newRow("empty relay entry") << 8 << controls(QString(), "1", false, true, false, "60", false)
                                       << QByteArray("2000");
    QTest::newRow("letter with leading blank")
        << 8 << controls(Trigger, " 4", false, false, false, "60", false) << QByteArray("0F00");
}

void TestSettingsRecord::writeEncodesTheControls()
{
    QFETCH(int, type);
    QFETCH(SettingsControls, shown);
    QFETCH(QByteArray, payload);
    QCOMPARE(writtenPayload(shown, ReceiverType(std::uint8_t(type))), payload);
}

// Follows one write down to the bytes on the line: 'M', the command code 07, the record's digits
// 0700 and CR LF.
void TestSettingsRecord::writeFrameOfTriggerOnLetterTwo()
{
    const ControlsReading reading =
        protocol::readSettingsControls(controls(Trigger, "2", false, false, false, "60", false));
    QVERIFY(reading.accepted());
    const SettingsRecord record = SettingsRecord::encode(reading.settings, ReceiverType(ReceiverType::KM40A));
    QCOMPARE(int(record.SettingsByte1), 0x07);
    QCOMPARE(int(record.SettingsByte2), 0x00);
    const protocol::CommandFrame frame(protocol::CommandCode::WriteSettings, record.payloadDigits());
    QCOMPARE(frame.bytes(), QByteArray("M070700\r\n"));
}

void TestSettingsRecord::payloadIsHighDigitFirst()
{
    // The inner parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE((SettingsRecord{0x5C, 0xA0}.payloadDigits()), QByteArray("5CA0"));
    QCOMPARE((SettingsRecord{0x00, 0xFF}.payloadDigits()), QByteArray("00FF"));
}

void TestSettingsRecord::everyWritableRecordReadsBackUnchanged()
{
    // Every first byte the controls can produce (bits 6-7 stay 0), and for
    // the KM40B every second byte (bits 4-7 stay 0).
    for (int byte1 = 0; byte1 < 0x40; ++byte1) {
        for (int byte2 = 0; byte2 < 0x10; ++byte2) {
            const SettingsRecord record{std::uint8_t(byte1), std::uint8_t(byte2)};
            // The type has to be KM40B, because encode drops the second byte for the other models
            // and each record with a nonzero one would then differ.
            const SettingsRecord again = SettingsRecord::encode(record.decode(), ReceiverType(ReceiverType::KM40B));
            QVERIFY2(again == record, qPrintable(QStringLiteral("%1 %2").arg(byte1, 2, 16).arg(byte2, 2, 16)));
        }
    }
}

void TestSettingsRecord::intervalReadsBackAsWritten_data()
{
    QTest::addColumn<QString>("interval");
    // The rows come from the program's own list, so an interval added there is tested without a
    // change here.
    for (const QString &text : protocol::intervalTexts())
        QTest::newRow(qPrintable(text)) << text;
}

void TestSettingsRecord::intervalReadsBackAsWritten()
{
    QFETCH(QString, interval);
    const ReceiverType km40b(ReceiverType::KM40B);
    SettingsControls written = initialControls();
    written.intervalText = interval;

    SettingsControls other = initialControls();
    // The starting interval must differ from the written one; otherwise a connect that reads no
    // interval would pass as well.
    other.intervalText = interval == QLatin1String("60") ? QStringLiteral("20") : QStringLiteral("60");
    QCOMPARE(afterConnect(writtenPayload(written, km40b), km40b, other).intervalText, interval);
}

void TestSettingsRecord::controlsRoundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<SettingsControls>("shown");
    for (const int type : {8, 10, 20}) {
        // The UTF-8 text is kept in a variable because constData() points into it for all the rows
        // below.
        const QByteArray model = ReceiverType(std::uint8_t(type)).modelText().toUtf8();
        QTest::addRow("%s initial", model.constData()) << type << initialControls();
        QTest::addRow("%s all set", model.constData()) << type << controls(Trigger, "4", true, true, true, "20", true);
        QTest::addRow("%s mixed", model.constData())
            << type << controls(TwoMinutes, "3", false, true, true, "40", false);
        QTest::addRow("%s mixed 2", model.constData())
            << type << controls(ThreeSeconds, "2", true, false, false, "30", true);
    }
}

// The shown controls are also the starting state, so a field that the reading leaves alone passes
// here; connectSpreadsTheRecord, with its differing start, covers that case.
void TestSettingsRecord::controlsRoundTrip()
{
    // What is written reads back into the same controls; what a model does
    // not report keeps its state.
    QFETCH(int, type);
    QFETCH(SettingsControls, shown);
    // The braces matter: with parentheses this line would declare a function with a parameter
    // named type.
    const ReceiverType receiver{std::uint8_t(type)};
    QCOMPARE(describe(afterConnect(writtenPayload(shown, receiver), receiver, shown)), describe(shown));
}

void TestSettingsRecord::letterOutsideOneToFourIsRefused_data()
{
    QTest::addColumn<QString>("letter");
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("5") << QStringLiteral("5");
    QTest::newRow("-1") << QStringLiteral("-1");
    // 65 - 1 = 64, shifted left twice, is 256, whose low byte is 0, the bits of letter 1. The
    // range must therefore be checked before the letter is packed.
    QTest::newRow("65, which would wrap to letter 1") << QStringLiteral("65");
    // The '$' form counts as a number, so it is refused for its range and not as a text that is no
    // number.
    QTest::newRow("hexadecimal $10") << QStringLiteral("$10");
}

void TestSettingsRecord::letterOutsideOneToFourIsRefused()
{
    QFETCH(QString, letter);
    const ControlsReading reading =
        protocol::readSettingsControls(controls(Trigger, letter, false, false, false, "60", false));
    QCOMPARE(reading.outcome, ControlsReading::Outcome::LetterOutOfRange);
    QVERIFY(!reading.accepted());
    QCOMPARE(reading.message, QStringLiteral("Частотная литера должна быть от 1 до 4"));
}

void TestSettingsRecord::letterThatIsNotANumberIsAnError_data()
{
    QTest::addColumn<QString>("letter");
    QTest::newRow("empty entry") << QString();
    QTest::newRow("word") << QStringLiteral("abc");
    QTest::newRow("fraction") << QStringLiteral("1.5");
    QTest::newRow("Cyrillic") << QStringLiteral("два");
}

void TestSettingsRecord::letterThatIsNotANumberIsAnError()
{
    QFETCH(QString, letter);
    const ControlsReading reading =
        protocol::readSettingsControls(controls(Trigger, letter, false, false, false, "60", false));
    QCOMPARE(reading.outcome, ControlsReading::Outcome::NotANumber);
    QVERIFY(!reading.accepted());
    // The first comparison ties the message to the shared helper, the second pins its wording; an
    // empty entry shows as two quotes with nothing between them.
    QCOMPARE(reading.message, usertext::invalidIntegerMessage(letter));
    QCOMPARE(reading.message, QStringLiteral("'%1' is not a valid integer value").arg(letter));
}

// No application object is created; the tests use plain values and need neither widgets nor an
// event loop.
QTEST_APPLESS_MAIN(TestSettingsRecord)
#include "tst_settingsrecord.moc"
