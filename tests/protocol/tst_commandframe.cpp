/*
 * Checks hex digit decoding in both directions and the exact bytes of command frames. decoder()
 * turns a character byte into its value and b_decoder() a value into its uppercase digit; input
 * outside their sets gives 0 or a '\0' byte. A frame is expected as 'M', two hex digits of command
 * code, the payload as given, then CR LF. Qt Test runs each slot that has a _data partner once for
 * each row that partner adds, and no state passes between tests.
 */
#include "protocol/CommandFrame.h"

#include <QTest>

using protocol::CommandCode;
using protocol::CommandFrame;

class TestCommandFrame : public QObject {
    Q_OBJECT

private slots:
    void decoderReadsOnlyUppercaseHexDigits();
    void decoderSpotValues_data();
    void decoderSpotValues();
    void bDecoderGivesUppercaseDigits();
    void bDecoderGivesZeroByteOutOfRange_data();
    void bDecoderGivesZeroByteOutOfRange();
    void frameOfEveryCommand_data();
    void frameOfEveryCommand();
};

void TestCommandFrame::decoderReadsOnlyUppercaseHexDigits()
{
    const QByteArray digits("0123456789ABCDEF");
    for (int byte = 0; byte < 256; ++byte) {
        // The position of a digit in the string is also its value, so 'A' at index 10 must decode
        // to 10. The other 240 bytes give -1 here and are expected as 0, so a result of 0 alone
        // does not tell '0' from a non-digit.
        const qsizetype position = digits.indexOf(char(byte));
        const int expected = position < 0 ? 0 : int(position);
        QVERIFY2(protocol::decoder(std::uint8_t(byte)) == expected,
                 qPrintable(QStringLiteral("byte %1").arg(byte, 2, 16, QLatin1Char('0'))));
    }
}

void TestCommandFrame::decoderSpotValues_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("value");
    QTest::newRow("'0'") << 0x30 << 0;
    QTest::newRow("'1'") << 0x31 << 1;
    QTest::newRow("'9'") << 0x39 << 9;
    QTest::newRow("'A'") << 0x41 << 10;
    QTest::newRow("'F'") << 0x46 << 15;
    QTest::newRow("lowercase 'a'") << 0x61 << 0;
    QTest::newRow("lowercase 'f'") << 0x66 << 0;
    // 0x3A follows '9' and 0x40 precedes 'A', so a range check off by one would show here as 10 or
    // 9 instead of 0.
    QTest::newRow("':' between digits and letters") << 0x3A << 0;
    QTest::newRow("'@' between digits and letters") << 0x40 << 0;
    QTest::newRow("'G'") << 0x47 << 0;
    QTest::newRow("00h") << 0x00 << 0;
    QTest::newRow("CR") << 0x0D << 0;
    QTest::newRow("FFh") << 0xFF << 0;
}

void TestCommandFrame::decoderSpotValues()
{
    QFETCH(int, byte);
    QFETCH(int, value);
    QCOMPARE(int(protocol::decoder(std::uint8_t(byte))), value);
}

void TestCommandFrame::bDecoderGivesUppercaseDigits()
{
    const QByteArray digits("0123456789ABCDEF");
    for (std::uint32_t value = 0; value < 16; ++value)
        QCOMPARE(protocol::b_decoder(value), digits.at(value));
}

void TestCommandFrame::bDecoderGivesZeroByteOutOfRange_data()
{
    QTest::addColumn<quint32>("value");
    QTest::newRow("16") << quint32(16);
    QTest::newRow("255") << quint32(255);
    QTest::newRow("65535") << quint32(65535);
    QTest::newRow("largest") << quint32(0xFFFFFFFFu);
}

void TestCommandFrame::bDecoderGivesZeroByteOutOfRange()
{
    QFETCH(quint32, value);
    // The result is the byte 0x00, not the digit '0' (0x30), so a caller can tell it from a real
    // digit.
    QCOMPARE(protocol::b_decoder(value), '\0');
}

void TestCommandFrame::frameOfEveryCommand_data()
{
    QTest::addColumn<CommandCode>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("identify") << CommandCode::Identify << QByteArray() << QByteArray("\x4D\x30\x30\x0D\x0A");
    QTest::newRow("read ADC code") << CommandCode::AdcRead << QByteArray() << QByteArray("\x4D\x30\x35\x0D\x0A");
    QTest::newRow("read settings") << CommandCode::ReadSettings << QByteArray() << QByteArray("\x4D\x30\x36\x0D\x0A");
    // The payload is already text and goes in unchanged between the code "07" and CR LF: 4 digits
    // make a frame of 9 bytes.
    QTest::newRow("write settings") << CommandCode::WriteSettings << QByteArray("5C0F")
                                    << QByteArray("\x4D\x30\x37\x35\x43\x30\x46\x0D\x0A");
    QTest::newRow("hardware test") << CommandCode::HardwareTest << QByteArray() << QByteArray("\x4D\x30\x39\x0D\x0A");
    QTest::newRow("jumper test") << CommandCode::JumperTest << QByteArray() << QByteArray("\x4D\x30\x41\x0D\x0A");
    QTest::newRow("analyzer mode") << CommandCode::AnalyzerMode << QByteArray() << QByteArray("\x4D\x30\x42\x0D\x0A");
}

void TestCommandFrame::frameOfEveryCommand()
{
    QFETCH(CommandCode, code);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, bytes);
    const CommandFrame frame(code, payload);
    QCOMPARE(frame.bytes(), bytes);
    QCOMPARE(frame.code(), code);
}

QTEST_APPLESS_MAIN(TestCommandFrame)
#include "tst_commandframe.moc"
