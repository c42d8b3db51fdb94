// A test plan and a test report as km40ctl test reads them, from any text:
// either the text is taken, or it is refused with a position that lies
// within it ("plan.json:LINE:COLUMN: ..."). A plan taken begins with its one
// identify step and names each step once; a report taken keeps every
// attempt when it is written again.
//
// Input: byte 0 chooses the reader (even: the plan, odd: the report); the
// rest is the file's text. A plan's references all read as one flat trace.

#include "km40ctl/TestPlanReader.h"
#include "km40ctl/TestReport.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_test_plan: %s\n", what);
    std::abort();
}

QByteArray flatTrace()
{
    QByteArray csv("index,level\n");
    for (int k = 1; k <= 510; ++k)
        csv += QByteArray::number(k) + ",-20\n";
    return csv;
}

// The error's position lies within the text: a line it has, a column up to
// one past that line's characters.
void checkPosition(const QString &error, const QByteArray &text, const QString &file)
{
    static const QRegularExpression position(QStringLiteral("^(.*?):(\\d+):(\\d+): "));
    const QRegularExpressionMatch match = position.match(error);
    if (!match.hasMatch() || match.captured(1) != file)
        fail("an error without its file, line and column");
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    const int line = match.captured(2).toInt();
    const int column = match.captured(3).toInt();
    if (line < 1 || line > lines.size() || column < 1 || column > lines.at(line - 1).size() + 1)
        fail("an error's position outside the text");
}

void readPlan(const QByteArray &text)
{
    const km40ctl::TestPlanReader::FileLoader load = [](const QString &, QString &) {
        return std::optional<QByteArray>(flatTrace());
    };
    QString error;
    const std::optional<km40ctl::TestPlan> plan = km40ctl::TestPlanReader::parse(text, "plan.json", load, error);
    if (!plan) {
        checkPosition(error, text, QStringLiteral("plan.json"));
        return;
    }
    if (plan->steps.isEmpty() || plan->steps.first().kind != km40ctl::StepKind::Identify)
        fail("a plan taken that does not begin with identify");
    QSet<QString> names;
    for (const km40ctl::PlanStep &step : plan->steps) {
        if (step.name.isEmpty() || names.contains(step.name))
            fail("a step without a name of its own");
        names.insert(step.name);
        if (step.kind == km40ctl::StepKind::Spectrum && !step.spectrum.maskLevels.empty()
            && step.spectrum.maskLevels.size() != 510)
            fail("a mask that does not cover every sample");
    }
}

void readReport(const QByteArray &text)
{
    QString error;
    std::optional<km40ctl::TestReport> report = km40ctl::TestReport::parse(text, "r.json", error);
    if (!report) {
        checkPosition(error, text, QStringLiteral("r.json"));
        return;
    }
    qsizetype attempts = 0;
    for (const km40ctl::TestReport::Unit &unit : report->units())
        attempts += unit.attempts.size();
    QString again;
    const std::optional<km40ctl::TestReport> written = km40ctl::TestReport::parse(report->toJson(), "r.json", again);
    if (!written)
        fail("a report taken that does not read back once written");
    qsizetype kept = 0;
    for (const km40ctl::TestReport::Unit &unit : written->units())
        kept += unit.attempts.size();
    if (kept != attempts)
        fail("attempts lost when a report is written again");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        readPlan(text);
    else
        readReport(text);
    return 0;
}
