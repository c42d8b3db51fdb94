// km40ctl write's rules as one table against km40sim: each model with each
// option given or left out, the exit status, and the record the receiver
// keeps before and after (read back by a second km40ctl).
#include "tests/km40ctl/SimAndCtl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Runs km40ctl write against a fresh simulator for each table row and checks the exit status, the
// standard error text, the JSON result and the record the simulator holds afterwards. The _data
// method fills the table and the test method fetches its columns by name, so the two must agree on
// names and types. The record is read before and after the write through keptRecord, a separate
// km40ctl run, so the write's own report is never the sole evidence of what was stored.
class Km40ctlWriteTest : public QObject {
    Q_OBJECT

private slots:
    void writeFollowsTheModelsRules_data();
    void writeFollowsTheModelsRules();
};

namespace {

// Output that is not JSON, or has no record field, gives an empty string here instead of an error.
// Every row expects a non-empty record, so a failed read still fails the comparison in the caller.
QString keptRecord(const RunningSimulator &sim)
{
    const CtlResult read = runCtl(sim.portsDir(), {"read", "--json"});
    return QJsonDocument::fromJson(read.out).object().value("record").toString();
}

} // namespace

// The values of a row are streamed in the order the columns are added, so a new column needs a
// value at the same position in every row.
void Km40ctlWriteTest::writeFollowsTheModelsRules_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    // In the rows with exit status 2 this equals the record before: a refused write must leave the
    // receiver as it was.
    QTest::addColumn<QString>("after");
    // Only the beginning of the expected standard error text, so a message may go on after it.
    // Empty means that nothing at all may be printed there.
    QTest::addColumn<QString>("err");

    // 2E0F: relay three-seconds, letter 4, arming on, Тарвел off; KM40B
    // options silent alarm on, interval 20, by partitions.
    QTest::newRow("KM40B, arming and Тарвел left out")
        << "KM40B"
        << "2E0F" << QStringList{"--letter", "1"} << 2 << "2E0F"
        << "km40ctl: a KM40B needs --arming on|off and --tarvel on|off on every write";
    QTest::newRow("KM40B, Тарвел left out") << "KM40B"
                                            << "2E0F" << QStringList{"--letter", "1", "--arming", "on"} << 2 << "2E0F"
                                            << "km40ctl: a KM40B needs --arming on|off and --tarvel on|off";
    QTest::newRow("KM40B, arming left out") << "KM40B"
                                            << "2E0F" << QStringList{"--letter", "1", "--tarvel", "on"} << 2 << "2E0F"
                                            << "km40ctl: a KM40B needs --arming on|off and --tarvel on|off";
    // In the first byte, 2E becomes 32: letter 4 to letter 1 clears the bits 0C, giving 22, and
    // Тарвел on adds 10. The second byte stays 0F because none of its options are given.
    QTest::newRow("KM40B, both given") << "KM40B"
                                       << "2E0F" << QStringList{"--letter", "1", "--arming", "on", "--tarvel", "on"}
                                       << 0 << "320F"
                                       << "";
    // No letter is given, so its bits 0C stay. Trigger turns the low two bits from 2 to 3 and
    // arming off clears 20, so 2E becomes 0F; the three KM40B options together take the second
    // byte from 0F to 00.
    QTest::newRow("KM40B, every field") << "KM40B"
                                        << "2E0F" << QStringList{"--relay-mode", "trigger", "--arming",       "off",
                                                                 "--tarvel",     "off",     "--silent-alarm", "off",
                                                                 "--interval",   "60",      "--indication",   "zones"}
                                        << 0 << "0F00"
                                        << "";
    // Interval 40 changes the second byte from 0F to 0B, while silent alarm and indication, not
    // given, keep their bits.
    QTest::newRow("KM40B, console texts and the old --relay")
        << "KM40B"
        << "2E0F" << QStringList{"--relay", "Триггерный", "--arming", "on", "--tarvel", "off", "--interval", "40"} << 0
        << "2F0B"
        << "";
    QTest::newRow("KM40A, --interval") << "KM40A"
                                       << "2E00" << QStringList{"--interval", "60"} << 2 << "2E00"
                                       << "km40ctl: --interval does not apply to the KM40A";
    QTest::newRow("KM40A, --silent-alarm")
        << "KM40A"
        << "2E00" << QStringList{"--letter", "1", "--silent-alarm", "on"} << 2 << "2E00"
        << "km40ctl: --silent-alarm does not apply to the KM40A";
    QTest::newRow("KM40C, --indication") << "KM40C"
                                         << "2E00" << QStringList{"--indication", "zones"} << 2 << "2E00"
                                         << "km40ctl: --indication does not apply to the KM40C";
    // Unlike the KM40B, this model takes a write without arming and Тарвел: 2E becomes 22, only
    // the letter's bits cleared and arming's 20 still set.
    QTest::newRow("KM40A, arming and Тарвел kept as read") << "KM40A"
                                                           << "2E00" << QStringList{"--letter", "1"} << 0 << "2200"
                                                           << "";
    QTest::newRow("KM40C, Тарвел given") << "KM40C"
                                         << "2E00" << QStringList{"--tarvel", "on"} << 0 << "3E00"
                                         << "";
    QTest::newRow("KM40C, nothing given") << "KM40C"
                                          << "2E00" << QStringList{} << 0 << "2E00"
                                          << "";
}

void Km40ctlWriteTest::writeFollowsTheModelsRules()
{
    QFETCH(QString, model);
    QFETCH(QString, before);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, after);
    QFETCH(QString, err);

    RunningSimulator sim({"--model", model, "--settings", before});
    QVERIFY(sim.isReady());
    // Without this check a refused write could pass although the simulator never held the starting
    // record.
    QCOMPARE(keptRecord(sim), before);
    const CtlResult written = runCtl(sim.portsDir(), QStringList{"write", "--json"} + options);
    QCOMPARE(written.exitCode, exitCode);
    if (err.isEmpty())
        QVERIFY2(written.err.isEmpty(), written.err.constData());
    else
        QVERIFY2(QString::fromUtf8(written.err).startsWith(err), written.err.constData());
    // Read back whatever the exit status was, so a write that reports failure but still changes
    // the record is caught.
    QCOMPARE(keptRecord(sim), after);
    if (exitCode == 0) {
        // The result is the record as read back after the write.
        const QJsonObject json = QJsonDocument::fromJson(written.out).object();
        QCOMPARE(json.value("record").toString(), after);
        QCOMPARE(json.value("model").toString(), model);
        QCOMPARE(json.value("status").toString(), "Настройки записаны");
        QCOMPARE(json.value("statusCode").toString(), "written");
    } else {
        // A failure as one object: what went wrong and the exit status.
        const QJsonObject json = QJsonDocument::fromJson(written.out).object();
        QCOMPARE(json.value("exitCode").toInt(), exitCode);
        // Both kinds of refusal in the table, an option missing and an option that does not apply,
        // share this code. A row that fails for another reason would need a column of its own for
        // it.
        QCOMPARE(json.value("errorCode").toString(), "not-for-model");
        // The whole of standard error must be this one line, so the JSON error text and the
        // printed message cannot drift apart.
        QCOMPARE("km40ctl: " + json.value("error").toString() + "\n", QString::fromUtf8(written.err));
    }
}

QTEST_GUILESS_MAIN(Km40ctlWriteTest)
#include "tst_km40ctl_write.moc"
