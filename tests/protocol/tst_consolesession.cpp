// The console's command sequences without a window: a session on a real
// pseudo-terminal, a scripted receiver on its far side, and a view that
// writes down what the session told it, in order.
#include "protocol/ConsoleSession.h"

#include "tests/support/OpenedPort.h"
#include "tests/support/ScriptedReceiver.h"

#include <QMap>
#include <QTest>

#include <map>

using protocol::ConsoleButton;
using protocol::ConsoleGroup;
using protocol::ConsoleSession;
using protocol::SettingsControls;
using seriallink::StatusTone;
using Outcome = ConsoleSession::Outcome;

// Test table columns carry their values through Qt's meta-type system, which this makes the nested
// enum known to. The macro specialises a Qt template, so it has to stay outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(ConsoleSession::Outcome)

namespace {

// What the scripted receiver answers, by command code ("00", "06", ...): the
// data digits, or the whole reply when it starts with '!'; a missing code
// gets no reply.
using Answers = QMap<QByteArray, QByteArray>;

// Written as a whole log line, tone name included, because the tests compare complete lines. The
// trailing space is part of the expected text.
const QString NotConfirmed = QStringLiteral("Failure: Плата не подтверждает команду ");

// The enumerators' names, in their declared order.
const char *const ToneNames[] = {"Neutral", "Failure", "Warning", "Success"};
const char *const ButtonNames[] = {"Connect", "WriteSettings", "Analyzer", "Autostart", "Start"};
const char *const GroupNames[] = {"HardwareChecks", "Analyzer", "Km40bOptions"};

// Taking the array by reference lets Count be deduced. The enum value is used as the index without
// a range check, so a new enumerator needs its name at the same position in the table above.
template <typename Enum, std::size_t Count>
QString nameOf(Enum value, const char *const (&names)[Count])
{
    return QString::fromLatin1(names[std::size_t(value)]);
}

// Writes down every call, one line each ("buttons off", "Failure: <text>",
// "reading 1000", ...); the settings the session shows are kept.
class RecordingView : public protocol::ConsoleView {
public:
    // The tone goes in front of the text, so the right words in the wrong tone still make the log
    // differ.
    void showStatus(const QString &text, StatusTone tone) override
    {
        log << nameOf(tone, ToneNames) + QLatin1String(": ") + text;
    }
    void setCommandButtons(bool enabled) override { log << (enabled ? "buttons on" : "buttons off"); }
    void setButtonEnabled(ConsoleButton button, bool enabled) override
    {
        log << nameOf(button, ButtonNames) + (enabled ? " on" : " off");
    }
    void showModel(const QString &text) override { log << QLatin1String("model: ") + text; }
    // Hands back what the session last showed, or what a test has put into controls since. This is
    // how writeSettings() below plays the user's input.
    SettingsControls settingsControls() const override { return controls; }
    // Only the relay and letter texts reach the log; the remaining fields are just kept in
    // controls for the session to read back.
    void setSettingsControls(const SettingsControls &shown) override
    {
        controls = shown;
        log << QStringLiteral("settings: %1, %2").arg(shown.relayText, shown.letterText);
    }
    void setGroupVisible(ConsoleGroup group, bool visible) override
    {
        log << nameOf(group, GroupNames) + (visible ? " shown" : " hidden");
    }
    void reportInputError(const QString &text) override { log << QLatin1String("input error: ") + text; }
    void showCheckReading(std::uint32_t value) override { log << QStringLiteral("reading %1").arg(value); }

    QStringList log;
    // The values are matched by position, so they must follow the order SettingsControls expects.
    SettingsControls controls{
        QStringLiteral("До сброса"), QStringLiteral("1"), false, false, false, QStringLiteral("20"), false};
};

// A session on the port COM1, a pseudo-terminal whose far side the
// scripted receiver plays.
struct Session {
    // The handler captures this and looks into the member answers at each frame, so a test may add
    // answers after construction. It has to write this->answers because the constructor parameter
    // of the same name hides the member. The captured pointer also means that a Session must stay
    // where it was built.
    explicit Session(Answers answers)
        : answers(std::move(answers))
        , receiver(line.masterFd(), [this](const QByteArray &frame) {
            // Skips the 'M' and takes the two code digits: "M070700" gives "07".
            const QByteArray answer = this->answers.value(frame.mid(1, 2));
            // The text after '!' goes out as it stands, so a row can script a malformed reply:
            // "!N05\r\n" puts "N05\r\n" on the line.
            if (answer.startsWith('!'))
                return answer.mid(1);
            // value() returns an empty array both for a missing code and for a code with empty
            // data, and contains() tells them apart. Missing means silence, while "" means a reply
            // that confirms without data digits.
            if (!this->answers.contains(frame.mid(1, 2)))
                return QByteArray();
            return ScriptedReceiver::reply(frame, answer);
        })
    {}

    // Connects, then forgets what the connect put on the line and the view.
    bool connectFirst()
    {
        // Needs answers for "00" and "06" that lead to a known model, otherwise the result is
        // false. Clearing afterwards leaves only the next command's frames and calls to compare.
        const bool connected = session.connect() == Outcome::Done;
        receiver.clear();
        view.log.clear();
        return connected;
    }

    // Calls the session method a table row names. An unknown name makes at() throw instead of
    // letting the row pass without running anything. It does not connect first; a test that needs
    // a connected session calls connectFirst() itself.
    Outcome run(const QString &command)
    {
        static const std::map<QString, Outcome (ConsoleSession::*)()> commands{
            {QStringLiteral("connect"), &ConsoleSession::connect},
            {QStringLiteral("write"), &ConsoleSession::writeSettings},
            {QStringLiteral("analyzer"), &ConsoleSession::enterAnalyzerMode},
            {QStringLiteral("adc"), &ConsoleSession::readAdc},
            {QStringLiteral("closed jumpers"), &ConsoleSession::testClosedJumpers},
            {QStringLiteral("open jumpers"), &ConsoleSession::testOpenJumpers},
            {QStringLiteral("hardware"), &ConsoleSession::testHardware},
        };
        return (session.*commands.at(command))();
    }

    // The order of these members matters, as C++ initialises them in order of declaration. The
    // answers and the opened port come before the receiver, which uses both, and the port and the
    // view come before the session that is built on them. Destruction runs in reverse, so the
    // session goes while its port and view still exist.
    Answers answers;
    OpenedPort<seriallink::CommandPort> opened;
    // This and the next member refer into opened, so they are valid only as long as it lives and
    // must follow it.
    seriallink::CommandPort &port = opened.port;
    sim::PtyLine &line = opened.line;
    ScriptedReceiver receiver;
    RecordingView view;
    ConsoleSession session{port, view};
};

} // namespace

class ConsoleSessionTest : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void writeSettings_data();
    void writeSettings();
    void openJumperTestTakesTheLowDigitAfterOneMoreRead_data();
    void openJumperTestTakesTheLowDigitAfterOneMoreRead();
    void lineGoneAwayIsNotConfirmed_data();
    void lineGoneAwayIsNotConfirmed();
};

void ConsoleSessionTest::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("log");

    // Common start of every connect row: the buttons go off twice before the outcome shows, and
    // all these rows also expect "M00" twice on the wire, even when the first answer is good.
    const QStringList connectStart{"buttons off", "buttons off"};
    const QStringList unconfirmed{"buttons off", NotConfirmed, "buttons on"};
    // "0A" is 10, the code of the KM40B, and the four digits for "06" are the settings. This model
    // hides the analyzer group and shows the Km40bOptions group.
    QTest::newRow("connect KM40B") << "connect" << Answers{{"00", "0A"}, {"06", "2E0F"}}
                                   << QByteArray("M00\r\nM00\r\nM06\r\n") << Outcome::Done
                                   << connectStart + QStringList{"buttons on",
                                                                 "model: Приемник KM40B",
                                                                 "settings: На 3 секунды, 4",
                                                                 "Neutral: Приемник подключен, настройки считаны ",
                                                                 "buttons on",
                                                                 "Analyzer hidden",
                                                                 "Km40bOptions shown"};
    // The KM40A also hides the analyzer group, but no line for Km40bOptions is expected. All-zero
    // settings digits show letter 1, the lowest of the accepted letters.
    QTest::newRow("connect KM40A") << "connect" << Answers{{"00", "08"}, {"06", "0000"}}
                                   << QByteArray("M00\r\nM00\r\nM06\r\n") << Outcome::Done
                                   << connectStart + QStringList{"buttons on",
                                                                 "model: Приемник KM40A",
                                                                 "settings: До сброса, 1",
                                                                 "Neutral: Приемник подключен, настройки считаны ",
                                                                 "buttons on",
                                                                 "Analyzer hidden"};
    // The reply is confirmed but 9 is no known model, so the connect stops before the settings are
    // read and no "M06" is on the wire. The buttons have come back on by then.
    QTest::newRow("connect unknown model")
        << "connect" << Answers{{"00", "09"}, {"06", "0000"}} << QByteArray("M00\r\nM00\r\n") << Outcome::UnknownModel
        << connectStart + QStringList{"buttons on", "model: Тип не определен"};
    // The reply starts with 'N' instead of 'M', so its digits "0A" do not count although they name
    // a known model. Only the Connect button comes back, since without a receiver there is nothing
    // else to command.
    QTest::newRow("connect not confirmed")
        << "connect" << Answers{{"00", "!N000A\r\n"}} << QByteArray("M00\r\nM00\r\n") << Outcome::NotConfirmed
        << connectStart + QStringList{"Failure: Плата не подтверждает команду подключения", "Connect on"};
    // Silence has to end exactly like a wrong reply: same frames, same status, same outcome.
    QTest::newRow("connect silent") << "connect" << Answers{} << QByteArray("M00\r\nM00\r\n") << Outcome::NotConfirmed
                                    << connectStart
            + QStringList{"Failure: Плата не подтверждает команду подключения", "Connect on"};
    // Identification succeeds, then the settings reply starts with 'X'. Its digits are not shown,
    // the model text stays, and the whole set of buttons comes back on, unlike after a failed
    // identification.
    QTest::newRow("connect, settings not confirmed")
        << "connect" << Answers{{"00", "08"}, {"06", "!X062E0F\r\n"}} << QByteArray("M00\r\nM00\r\nM06\r\n")
        << Outcome::NotConfirmed
        << connectStart + QStringList{"buttons on", "model: Приемник KM40A", NotConfirmed, "buttons on"};

    // The reply only confirms and carries no data. On success the buttons are set one by one
    // instead of by a common "buttons on", because writing settings and entering the mode again
    // must stay off.
    QTest::newRow("analyzer mode") << "analyzer" << Answers{{"0B", ""}} << QByteArray("M0B\r\n") << Outcome::Done
                                   << QStringList{"buttons off",    "Neutral: Режим анализатора включен",
                                                  "Connect on",     "Autostart on",
                                                  "Start on",       "WriteSettings off",
                                                  "Analyzer shown", "HardwareChecks hidden",
                                                  "Analyzer off"};
    QTest::newRow("analyzer mode not confirmed")
        << "analyzer" << Answers{{"0B", "!N0B\r\n"}} << QByteArray("M0B\r\n") << Outcome::NotConfirmed << unconfirmed;

    // Expected log of a check that got a confirmed reply: the reading comes before the verdict,
    // and it is shown for a faulty result too.
    const auto check = [](const QString &reading, const QString &status) {
        return QStringList{"buttons off", reading, status, "buttons on"};
    };
    // Four hex digits, highest first: 03E8 is 3 * 256 + 14 * 16 + 8 = 1000.
    QTest::newRow("ADC 03E8") << "adc" << Answers{{"05", "03E8"}} << QByteArray("M05\r\n") << Outcome::Done
                              << check("reading 1000", "Neutral: Код АЦП считан");
    QTest::newRow("ADC FFFF") << "adc" << Answers{{"05", "FFFF"}} << QByteArray("M05\r\n") << Outcome::Done
                              << check("reading 65535", "Neutral: Код АЦП считан");
    QTest::newRow("ADC 0000") << "adc" << Answers{{"05", "0000"}} << QByteArray("M05\r\n") << Outcome::Done
                              << check("reading 0", "Neutral: Код АЦП считан");
    // Without a confirmed reply there is no reading line at all, so a failed read cannot be taken
    // for a reading of 0.
    QTest::newRow("ADC not confirmed") << "adc" << Answers{{"05", "!N05\r\n"}} << QByteArray("M05\r\n")
                                       << Outcome::NotConfirmed << unconfirmed;
    // The closed jumper rows turn on the two lowest bits. 3 (011) and 7 (111) have both set and
    // pass, whatever bit 2 holds; 2 (010) lacks bit 0 and is a fault, with the value repeated in
    // the status.
    QTest::newRow("closed 03") << "closed jumpers" << Answers{{"0A", "03"}} << QByteArray("M0A\r\n") << Outcome::Done
                               << check("reading 3", "Neutral: Тест успешно пройден");
    QTest::newRow("closed 07") << "closed jumpers" << Answers{{"0A", "07"}} << QByteArray("M0A\r\n") << Outcome::Done
                               << check("reading 7", "Neutral: Тест успешно пройден");
    QTest::newRow("closed 02") << "closed jumpers" << Answers{{"0A", "02"}} << QByteArray("M0A\r\n") << Outcome::Faulty
                               << check("reading 2", "Failure: Неисправность 2");
    QTest::newRow("closed, silent") << "closed jumpers" << Answers{} << QByteArray("M0A\r\n") << Outcome::NotConfirmed
                                    << unconfirmed;
    // The open jumper rows use the same command 0A but want the low bits clear: 0 (000) and 4
    // (100) pass, 1 (001) is a fault.
    QTest::newRow("open 00") << "open jumpers" << Answers{{"0A", "00"}} << QByteArray("M0A\r\n") << Outcome::Done
                             << check("reading 0", "Neutral: Тест успешно пройден");
    QTest::newRow("open 04") << "open jumpers" << Answers{{"0A", "04"}} << QByteArray("M0A\r\n") << Outcome::Done
                             << check("reading 4", "Neutral: Тест успешно пройден");
    QTest::newRow("open 01") << "open jumpers" << Answers{{"0A", "01"}} << QByteArray("M0A\r\n") << Outcome::Faulty
                             << check("reading 1", "Failure: Неисправность 1");
    // The digits "00" would pass this test, but the leading 'N' makes the reply unconfirmed before
    // they are looked at.
    QTest::newRow("open, not confirmed") << "open jumpers" << Answers{{"0A", "!N0A00\r\n"}} << QByteArray("M0A\r\n")
                                         << Outcome::NotConfirmed << unconfirmed;
    QTest::newRow("hardware") << "hardware" << Answers{{"09", ""}} << QByteArray("M09\r\n") << Outcome::Done
                              << QStringList{"buttons off", "Neutral: Тест аппаратуры", "buttons on"};
    QTest::newRow("hardware not confirmed")
        << "hardware" << Answers{{"09", "!N09\r\n"}} << QByteArray("M09\r\n") << Outcome::NotConfirmed << unconfirmed;
}

void ConsoleSessionTest::commands()
{
    QFETCH(QString, command);
    QFETCH(Answers, answers);
    QFETCH(QByteArray, wire);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, log);

    // Each row gets a fresh session and port, with no connect beforehand, so the log and the wire
    // hold the named command's work and nothing else.
    Session console(answers);
    QCOMPARE(console.run(command), outcome);
    QCOMPARE(console.view.log, log);
    QCOMPARE(console.receiver.received(), wire);
}

void ConsoleSessionTest::writeSettings_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("log");

    // The frame is the code "07" followed by four settings digits, "0700", built from the controls
    // that writeSettings() fills in.
    QTest::newRow("letter 2") << "2" << true << QByteArray("M070700\r\n") << Outcome::Done
                              << QStringList{"Neutral: Настройки записаны ", "buttons on"};
    // Here the receiver has no answer for "07". The frame is still sent, but the log ends with the
    // failure and has no "buttons on".
    QTest::newRow("not confirmed") << "2" << false << QByteArray("M070700\r\n") << Outcome::NotConfirmed
                                   << QStringList{NotConfirmed};
    // 5 and 0 are the nearest values outside 1 to 4. Both are refused before a frame is sent,
    // which the empty wire shows.
    QTest::newRow("letter 5") << "5" << true << QByteArray() << Outcome::Refused
                              << QStringList{"Failure: Частотная литера должна быть от 1 до 4"};
    QTest::newRow("letter 0") << "0" << true << QByteArray() << Outcome::Refused
                              << QStringList{"Failure: Частотная литера должна быть от 1 до 4"};
    // Text that is no integer goes to reportInputError() instead of the status line, and again
    // nothing is sent. The empty text is treated the same way and not as a default letter.
    QTest::newRow("letters") << "x" << true << QByteArray() << Outcome::Refused
                             << QStringList{"input error: 'x' is not a valid integer value"};
    QTest::newRow("empty") << "" << true << QByteArray() << Outcome::Refused
                           << QStringList{"input error: '' is not a valid integer value"};
}

void ConsoleSessionTest::writeSettings()
{
    QFETCH(QString, letter);
    QFETCH(bool, confirmed);
    QFETCH(QByteArray, wire);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, log);

    // The connect uses up "00" and "06", so "07" is the only answer that varies between the rows.
    Session console(Answers{{"00", "08"}, {"06", "0000"}});
    if (confirmed)
        console.answers.insert("07", "");
    QVERIFY(console.connectFirst());

    // Must come after the connect, which shows the settings it read and so overwrites controls;
    // set earlier, the row's letter would be replaced by 1.
    console.view.controls.relayText = QStringLiteral("Триггерный");
    console.view.controls.letterText = letter;
    QCOMPARE(console.session.writeSettings(), outcome);
    QCOMPARE(console.view.log, log);
    QCOMPARE(console.receiver.received(), wire);
}

void ConsoleSessionTest::openJumperTestTakesTheLowDigitAfterOneMoreRead_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("later"); // what arrives during the second read
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("reading");

    // "14" is 1 * 16 + 4 = 20. Nothing arrives in the second read, so the 4 of the first reply
    // stays, and its two low bits are clear.
    QTest::newRow("nothing more: the first reply's digit")
        << QByteArray("14") << QByteArray() << Outcome::Done << "reading 20";
    // The first reply's high digit 0 is kept, while the low digit comes from index 4 of the new
    // block: 'B' is 11. The value 11 (1011) has its low bits set, so a reply that would have
    // passed turns into a fault.
    QTest::newRow("a new block: its index 4")
        << QByteArray("00") << QByteArray("....B") << Outcome::Faulty << "reading 11";
    // Two bytes cover indexes 0 and 1 only, so index 4 still belongs to the first reply: "13" is 1
    // * 16 + 3 = 19, a fault.
    QTest::newRow("a short block: the first reply's digit")
        << QByteArray("13") << QByteArray("..") << Outcome::Faulty << "reading 19";
}

void ConsoleSessionTest::openJumperTestTakesTheLowDigitAfterOneMoreRead()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, later);
    QFETCH(Outcome, outcome);
    QFETCH(QString, reading);

    Session console(Answers{{"0A", data}});
    // The later block is on the line as soon as the first read is over.
    int reads = 0;
    // The tap runs once for each read, including one that brings nothing, as the count of 2
    // expected below for the first row shows. Sending on the first call only puts the block in
    // front of the second read and no other.
    console.port.setReceiveTap([&](QByteArrayView) {
        if (++reads == 1 && !later.isEmpty())
            console.line.send(later);
    });
    const Outcome result = console.session.testOpenJumpers();

    QCOMPARE(reads, 2);
    QCOMPARE(result, outcome);
    // Entry 0 is "buttons off", so the reading is entry 1. value() gives an empty string if the
    // log is shorter, which makes a mismatch instead of an access out of range.
    QCOMPARE(console.view.log.value(1), reading);
}

void ConsoleSessionTest::lineGoneAwayIsNotConfirmed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    // The connect has a status text of its own; the other commands here share NotConfirmed.
    QTest::newRow("connect") << "connect"
                             << "Failure: Плата не подтверждает команду подключения";
    QTest::newRow("write") << "write" << NotConfirmed;
    QTest::newRow("analyzer") << "analyzer" << NotConfirmed;
    QTest::newRow("ADC") << "adc" << NotConfirmed;
    QTest::newRow("open jumpers") << "open jumpers" << NotConfirmed;
}

void ConsoleSessionTest::lineGoneAwayIsNotConfirmed()
{
    QFETCH(QString, command);
    QFETCH(QString, status);

    // Every command in the table has a good answer scripted, so an unconfirmed outcome can only
    // come from the lost line.
    Session console(Answers{{"00", "08"}, {"06", "0000"}, {"07", ""}, {"0B", ""}, {"05", "03E8"}, {"0A", "00"}});
    QVERIFY(console.connectFirst());
    // Has to follow the connect, so that the line is lost under a session that was already
    // working.
    console.line.hangUp();

    QCOMPARE(console.run(command), Outcome::NotConfirmed);
    // Looks for the status anywhere in the log, because the lines around it differ from command to
    // command.
    QVERIFY(console.view.log.contains(status));
    QVERIFY(console.port.lineLost());
}

QTEST_GUILESS_MAIN(ConsoleSessionTest)
#include "tst_consolesession.moc"
