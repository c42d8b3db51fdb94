// km40ctl against scripted receivers on a pseudo-terminal: the hardware
// checks' bytes on the wire and their results, and the answers km40sim never
// gives (a settings read refused after a good identify, a receiver that does
// not keep what was written).
#include "tests/km40ctl/SimAndCtl.h"

#include "sim/PtyLine.h"
#include "tests/support/PortsDir.h"
#include "tests/support/ScriptedReceiver.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

// Runs km40ctl as a child process against a pseudo-terminal whose far end answers from a table, so
// that the bytes it sends and what it makes of the answers can both be checked. A data row pairs a
// table of answers with a command, the frames the command must put on the wire, its exit status
// and its two outputs. ScriptedPort turns the table into a live port in a folder of its own, and
// commandOnTheWire points km40ctl at that folder. The other two tests look at the wire log and at
// how a port listing prints a hostile folder name.
class Km40ctlScriptedTest : public QObject {
    Q_OBJECT

private slots:
    void commandOnTheWire_data();
    void commandOnTheWire();
    void verboseLogsTheWire();
    void portsEscapeControlCharacters();
};

namespace {

// What the receiver answers by command code ("00", "06"...): the data
// digits, or the whole reply when it starts with '!'; no entry: no reply.
using Answers = QMap<QByteArray, QByteArray>;

// A receiver on COM1 of its own port folder, answering from `answers`.
struct ScriptedPort {
    // The handler given to the receiver captures `this`, so a ScriptedPort has to stay where it
    // was built. Whether the link worked is kept in `linked` for the test to check, as a
    // constructor cannot use QVERIFY.
    explicit ScriptedPort(Answers given)
        : answers(std::move(given))
        , receiver(line.masterFd(), [this](const QByteArray &frame) {
            // The two characters after the leading letter: "M05\r\n" gives "05".
            const QByteArray code = frame.mid(1, 2);
            // A missing entry and an empty one differ: without "09" the receiver stays silent,
            // while {"09", ""} gets a reply that carries no data.
            if (!answers.contains(code))
                return QByteArray();
            const QByteArray answer = answers.value(code);
            // "!N06\r\n" goes out as "N06\r\n", which lets a row send a refusal or a malformed
            // reply. "03E8" to the frame "M05\r\n" is built into a reply that starts "M0503E8".
            return answer.startsWith('!') ? answer.mid(1) : ScriptedReceiver::reply(frame, answer);
        })
    {
        linked = line.linkAs(ports.path(), QStringLiteral("COM1"));
    }

    // The order of these members matters: they are built from the top down and destroyed from the
    // bottom up. The receiver uses the line's descriptor and reads the answers, so it comes after
    // both and goes before them.
    Answers answers;
    PortsDir ports;
    sim::PtyLine line;
    ScriptedReceiver receiver;
    bool linked = false;
};

} // namespace

void Km40ctlScriptedTest::commandOnTheWire_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QByteArray identify = "M00\r\n";
    const QByteArray readSettings = "M06\r\n";
    // 03E8 is hexadecimal for 1000.
    QTest::newRow("adc") << Answers{{"05", "03E8"}} << QStringList{"adc"} << QList<QByteArray>{"M05\r\n"} << 0
                         << "port: COM1\nadc: 1000\n"
                         << "";
    QTest::newRow("adc, not confirmed") << Answers{} << QStringList{"adc"} << QList<QByteArray>{"M05\r\n"} << 1 << ""
                                        << "km40ctl: COM1: no reply to the ADC read command (05h): the receiver is "
                                           "silent\n";
    QTest::newRow("adc, answered otherwise")
        << Answers{{"05", "!\x81\x05\r\n"}} << QStringList{"adc"} << QList<QByteArray>{"M05\r\n"} << 1 << ""
        << "km40ctl: COM1: the receiver answered the ADC read command (05h) with 81h where 'M' belongs\n";
    // Both tests get the same answer. 03 has the bits of J0 and J1 set, which reads as closed:
    // right for the first test, wrong for the second, so the run exits 1 with both results
    // printed.
    QTest::newRow("jumper-test, closed passes, open fails")
        << Answers{{"0A", "03"}} << QStringList{"jumper-test"} << QList<QByteArray>{"M0A\r\n", "M0A\r\n"} << 1
        << "port: COM1\nclosedJumpersTest: pass\nclosedJumpersBits: 00000011\nopenJumpersTest: fail\n"
           "openJumpersBits: 00000011\nopenJumpersDiffering: J0 J1\n"
        << "km40ctl: COM1: the open-jumper test failed: J0 and J1 read closed, open expected (jumper byte "
           "00000011)\n";
    QTest::newRow("jumper-test as JSON") << Answers{{"0A", "!M0A03\r\n"}} << QStringList{"jumper-test", "--json"}
                                         << QList<QByteArray>{"M0A\r\n", "M0A\r\n"} << 1
                                         << "\"closedJumpersTest\": \"pass\""
                                         << "km40ctl: COM1: the open-jumper test failed";
    // 07 has a bit set above those of J0 and J1, and the closed test still passes: that bit is
    // shown but not judged.
    QTest::newRow("jumper-test --closed: one test")
        << Answers{{"0A", "07"}} << QStringList{"jumper-test", "--closed"} << QList<QByteArray>{"M0A\r\n"} << 0
        << "port: COM1\nclosedJumpersTest: pass\nclosedJumpersBits: 00000111\n"
        << "";
    QTest::newRow("jumper-test --open: one test")
        << Answers{{"0A", "02"}} << QStringList{"jumper-test", "--open"} << QList<QByteArray>{"M0A\r\n"} << 1
        << "port: COM1\nopenJumpersTest: fail\nopenJumpersBits: 00000010\nopenJumpersDiffering: J1\n"
        << "km40ctl: COM1: the open-jumper test failed: J1 reads closed, open expected (jumper byte 00000010)\n";
    // The options come in the other order than the tests run: closed is still first on the wire
    // and in the output.
    QTest::newRow("jumper-test --closed --open: both")
        << Answers{{"0A", "00"}} << QStringList{"jumper-test", "--open", "--closed"}
        << QList<QByteArray>{"M0A\r\n", "M0A\r\n"} << 1
        << "port: COM1\nclosedJumpersTest: fail\nclosedJumpersBits: 00000000\nclosedJumpersDiffering: J0 J1\n"
           "openJumpersTest: pass\nopenJumpersBits: 00000000\n"
        << "km40ctl: COM1: the closed-jumper test failed: J0 and J1 read open, closed expected (jumper byte "
           "00000000)\n";
    QTest::newRow("jumper-test, not confirmed")
        << Answers{{"0A", "!N0A03\r\n"}} << QStringList{"jumper-test", "--closed"} << QList<QByteArray>{"M0A\r\n"} << 1
        << ""
        << "km40ctl: COM1: the receiver refused the jumper test command (0Ah): it answered 'N'\n";
    QTest::newRow("self-test") << Answers{{"09", ""}} << QStringList{"self-test"} << QList<QByteArray>{"M09\r\n"} << 0
                               << "port: COM1\nselfTest: pass\nstatus: Тест аппаратуры\nstatusCode: hardware-test\n"
                               << "";
    // The identify frame goes out twice before the settings are read. What it found is still
    // printed when the read after it is refused.
    QTest::newRow("identify, settings read refused")
        << Answers{{"00", "0A"}, {"06", "!N06\r\n"}} << QStringList{"identify"}
        << QList<QByteArray>{identify, identify, readSettings} << 1 << "port: COM1\nmodel: KM40B\ntypeCode: 10\n"
        << "km40ctl: COM1: the receiver refused the read settings command (06h): it answered 'N'\n";
    // The one named field is changed in the record just read: 2E00 becomes 2200, and the other
    // bits go back as they were.
    QTest::newRow("write, not confirmed")
        << Answers{{"00", "08"}, {"06", "2E00"}} << QStringList{"write", "--letter", "1"}
        << QList<QByteArray>{identify, identify, readSettings, "M072200\r\n"} << 1 << ""
        << "km40ctl: COM1: no reply to the write settings command (07h): the receiver is silent\n";
    // After a confirmed write the receiver is identified and read again. The table still answers
    // 2E00, so the letter is reported as not kept.
    QTest::newRow("write, a field not kept")
        << Answers{{"00", "08"}, {"06", "2E00"}, {"07", ""}} << QStringList{"write", "--letter", "1"}
        << QList<QByteArray>{identify, identify, readSettings, "M072200\r\n", identify, identify, readSettings} << 1
        << ""
        << "km40ctl: COM1: the receiver keeps other values than written in: letter (record 2E00, 2200 written)\n";
    // Type code 0A is a KM40B. The frames end with the settings read: no M07 may follow.
    QTest::newRow("write, KM40B refused before anything is written")
        << Answers{{"00", "0A"}, {"06", "2E0F"}} << QStringList{"write", "--letter", "1"}
        << QList<QByteArray>{identify, identify, readSettings} << 2 << ""
        << "km40ctl: a KM40B needs --arming on|off and --tarvel on|off";
}

void Km40ctlScriptedTest::commandOnTheWire()
{
    QFETCH(Answers, answers);
    QFETCH(QStringList, command);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    ScriptedPort port(answers);
    QVERIFY(port.linked);
    const CtlResult result = runCtl(port.ports.path(), command);
    // The whole list is compared, so a frame too many, too few or out of order fails the row.
    QCOMPARE(port.receiver.frames(), frames);
    QCOMPARE(result.exitCode, exitCode);
    // A leading quotation mark tells a piece of JSON, which is searched for; other text has to
    // match the whole output.
    if (out.startsWith('"'))
        QVERIFY2(result.out.contains(out.toUtf8()), result.out.constData());
    else
        QCOMPARE(QString::fromUtf8(result.out), out);
    // An empty expectation needs its own check, since every text starts with an empty one.
    if (err.isEmpty())
        QVERIFY2(result.err.isEmpty(), result.err.constData());
    else
        QVERIFY2(QString::fromUtf8(result.err).startsWith(err), result.err.constData());
}

void Km40ctlScriptedTest::verboseLogsTheWire()
{
    ScriptedPort port(Answers{{"05", "03E8"}});
    QVERIFY(port.linked);
    // -q silences the result as well as the messages; the exit status is then all a caller gets.
    const CtlResult quiet = runCtl(port.ports.path(), {"adc", "-q"});
    QCOMPARE(quiet.exitCode, 0);
    QVERIFY(quiet.out.isEmpty());
    QVERIFY(quiet.err.isEmpty());

    const CtlResult logged = runCtl(port.ports.path(), {"adc", "-v"});
    QCOMPARE(logged.exitCode, 0);
    // The five bytes are "M05" with carriage return and line feed, which the text column shows as
    // dots.
    QVERIFY2(logged.err.contains("TX 4D 30 35 0D 0A | M05.."), logged.err.constData());
    QVERIFY2(logged.err.contains("RX 4D 30 35 30 33 45 38"), logged.err.constData());
}

void Km40ctlScriptedTest::portsEscapeControlCharacters()
{
    // A ports folder whose name would drive the terminal if printed as it is.
    QTemporaryDir dir(QDir::tempPath() + "/km40\x1b[2J\nXXXXXX");
    QVERIFY(dir.isValid());
    sim::PtyLine line;
    QVERIFY(line.linkAs(dir.path(), "COM1"));
    // Stops before the XXXXXX of the template, which QTemporaryDir replaces with characters of its
    // own choosing.
    const QString shown = "km40\\x1b[2J\\x0a";
    const CtlResult text = runCtl(dir.path(), {"ports"});
    QCOMPARE(text.exitCode, 0);
    QVERIFY2(QString::fromUtf8(text.out).contains(shown), text.out.constData());
    // Line feeds are not checked for here, as the listing has its own line ends.
    QVERIFY(!text.out.contains('\x1b'));
    // JSON could carry any text; it names the device the same way.
    const CtlResult json = runCtl(dir.path(), {"ports", "--json"});
    const QJsonArray ports = QJsonDocument::fromJson(json.out).object().value("ports").toArray();
    QCOMPARE(ports.size(), 1);
    // The JSON is already parsed at this point, so the backslashes belong to the name itself and
    // are not JSON's escapes.
    QVERIFY(ports.first().toObject().value("device").toString().contains(shown));
}

QTEST_GUILESS_MAIN(Km40ctlScriptedTest)
#include "tst_km40ctl_scripted.moc"
