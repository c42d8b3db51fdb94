// Port names and whole-number texts as the user types them.
//
// The input, read as UTF-8 and as Latin-1, is resolved with a ports directory
// and without one, parsed as a whole number, and typed into the port list of
// a port selection (with the ports directory pointing at an empty directory,
// so nothing on the machine is opened).

#include "seriallink/PortNames.h"
#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"
#include "usertext/IntegerText.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace {

using seriallink::resolvePortName;
using usertext::parseIntegerText;

// Aborts, because the fuzzer records an input as failing only when the process dies. The printed
// text can differ from the tested one: %s stops at the first NUL, and toUtf8() replaces lone
// surrogates.
[[noreturn]] void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "port name check failed: %s (text \"%s\")\n", what, text.toUtf8().constData());
    std::abort();
}

void check(bool holds, const char *what, const QString &text)
{
    if (!holds)
        fail(what, text);
}

// Set once in LLVMFuzzerInitialize and kept at file scope because an atexit handler takes no
// arguments.
QString emptyPortsDir;

// Runs at normal exit only; abort() skips atexit handlers, so a failed check leaves the directory
// behind. rmdir removes nothing but an empty directory.
void removeEmptyPortsDir()
{
    if (!emptyPortsDir.isEmpty())
        QDir().rmdir(emptyPortsDir);
}

// Compares with the ASCII range because QChar::isDigit() also takes digits of other scripts, which
// the table must refuse.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The fixed table: "COM" in any letter case and 1..64 without leading zeros.
std::optional<QString> expectedTableDevice(const QString &name)
{
    // "COM" plus one or two digits. This also makes the at(0) to at(3) accesses below valid.
    if (name.size() < 4 || name.size() > 5)
        return std::nullopt;
    const auto isLetter = [&name](int at, char upper) {
        return name.at(at) == QLatin1Char(upper) || name.at(at) == QLatin1Char(char(upper - 'A' + 'a'));
    };
    if (!isLetter(0, 'C') || !isLetter(1, 'O') || !isLetter(2, 'M'))
        return std::nullopt;
    int number = 0;
    for (const QChar c : name.mid(3)) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        // At most two digits get here, so the number stays at or below 99.
        number = number * 10 + (c.unicode() - '0');
    }
    // Refuses "COM0" as well as padded forms such as "COM07", which would otherwise pass as 7.
    if (name.at(3) == QLatin1Char('0'))
        return std::nullopt;
    // Each range restarts its device numbers at 0: COM16 is ttyACM15, COM17 is ttyUSB0, COM33 is
    // ttyS0 and COM64 is ttyS31.
    if (number >= 1 && number <= 16)
        return QStringLiteral("/dev/ttyACM%1").arg(number - 1);
    if (number >= 17 && number <= 32)
        return QStringLiteral("/dev/ttyUSB%1").arg(number - 17);
    if (number >= 33 && number <= 64)
        return QStringLiteral("/dev/ttyS%1").arg(number - 33);
    // 65 to 99 have the right shape but no device.
    return std::nullopt;
}

bool leavesItsDirectory(const QString &path)
{
    // Compares whole segments, so a file name like "a..b" passes while "/x/../y" does not.
    return path.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

void checkResolution(const QString &name)
{
    const std::optional<QString> device = resolvePortName(name, QString());
    const std::optional<QString> expected = expectedTableDevice(name);
    check(device == expected, "the fixed table maps a name it should not, or maps it wrongly", name);

    static const QString portsDir = QStringLiteral("/tmp/km40-ports");
    const std::optional<QString> inDir = resolvePortName(name, portsDir);
    // With a directory, any name that can be a single file name must resolve, "COM" or not; the
    // check below fails on a wrong refusal as much as on a wrong acceptance.
    const bool safe = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && name != QLatin1String(".") && name != QLatin1String("..");
    check(inDir.has_value() == safe, "a ports-directory name resolved or failed wrongly", name);
    if (!inDir)
        return;
    check(!leavesItsDirectory(*inDir), "resolved path holds a '..' segment", name);
    check(inDir->startsWith(portsDir + QLatin1Char('/')), "resolved path is outside the ports directory", name);
    const QString fileName = inDir->mid(portsDir.size() + 1);
    check(!fileName.isEmpty() && !fileName.contains(QLatin1Char('/')), "resolved into a subdirectory", name);
    // For example, "COM3" must give "/tmp/km40-ports/com3".
    check(fileName == name.toLower(), "ports-directory file is not the name in lower case", name);
}

// Blanks, sign, '$' or "0x", then up to 9 digits: no overflow to think of.
std::optional<int> referenceInteger(const QString &text, bool &decided)
{
    // Tells the two kinds of nullopt apart: while false the text was not judged, once true it is
    // no number.
    decided = false;
    qsizetype at = 0;
    while (at < text.size() && text.at(at) == QLatin1Char(' '))
        ++at;
    int sign = 1;
    // One sign at most, before the base prefix: "-$1F" is -31, while "- 5" fails at the blank in
    // the digit loop.
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
        sign = text.at(at++) == QLatin1Char('-') ? -1 : 1;
    int base = 10;
    if (at < text.size() && text.at(at) == QLatin1Char('$')) {
        base = 16;
        ++at;
    } else if (at + 1 < text.size() && text.at(at) == QLatin1Char('0')
               && (text.at(at + 1) == QLatin1Char('x') || text.at(at + 1) == QLatin1Char('X'))) {
        base = 16;
        at += 2;
    }
    const qsizetype digitCount = text.size() - at;
    // Nine decimal digits reach 999999999 and seven hexadecimal ones 268435455, so both fit an int
    // with either sign. Leading zeros count as digits here.
    if (digitCount > (base == 10 ? 9 : 7))
        return std::nullopt; // long numbers are left out of the comparison
    decided = true;
    // Nothing but blanks, a sign or a prefix, such as "-" or "0x", is no number.
    if (digitCount == 0)
        return std::nullopt;
    long long value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
    }
    return int(sign * value);
}

void checkInteger(const QString &text)
{
    const std::optional<int> parsed = parseIntegerText(text);
    bool decided = false;
    const std::optional<int> expected = referenceInteger(text, decided);
    if (decided)
        check(parsed == expected, "parseIntegerText disagrees with the reference", text);
    if (!parsed)
        check(!usertext::invalidIntegerMessage(text).isEmpty(), "empty conversion error", text);
}

// Holds the typed text in place of a real list widget, so selectPort can run without a window.
class TypedPortList : public seriallink::PortListView {
public:
    explicit TypedPortList(const QString &text)
        : text_(text)
    {}
    QString portText() const override { return text_; }
    void setPortText(const QString &text) override { text_ = text; }
    void deletePortItem(int) override {}
    void writeStatus(const QString &text) override { status_ = text; }
    void reportSelection(const QString &text, seriallink::StatusTone) override { status_ = text; }

private:
    QString text_;
    QString status_;
};

void checkSelection(const QString &text)
{
    seriallink::SerialPort port;
    TypedPortList view(text);
    const seriallink::SelectionResult result = seriallink::selectPort(port, view);
    using seriallink::SelectionOutcome;
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    if (text.size() < 4 || text.size() > 5) {
        check(result.outcome == SelectionOutcome::Ignored, "a text of the wrong length was not ignored", text);
        return;
    }
    check(result.numberText == text.mid(3), "number part is not the text from the fourth character", text);
    // The number part follows the integer syntax, not the table's: "COM$F" has the number text
    // "$F", which is 15, and so must get as far as a failed open.
    if (!parseIntegerText(result.numberText)) {
        check(result.outcome == SelectionOutcome::NotAnInteger, "no-number text went on to open", text);
        return;
    }
    // The ports directory is empty: nothing can open.
    check(result.outcome == SelectionOutcome::Failed, "a port opened in an empty ports directory", text);
    // A failure must leave handle, name and open state as in a port never opened.
    check(!port.isOpen() && port.handle() == -1 && port.portName().isEmpty(), "a failed selection left a port open",
          text);
}

void checkText(const QString &text)
{
    checkResolution(text);
    checkInteger(text);
    checkSelection(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // mkdtemp writes the final name over the X's, so it needs this writable copy. setenv copies
    // the value, which lets the array go out of scope afterwards.
    QByteArray dirTemplate = QDir::tempPath().toLocal8Bit() + "/km40-fuzz-ports.XXXXXX";
    if (!::mkdtemp(dirTemplate.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    emptyPortsDir = QString::fromLocal8Bit(dirTemplate);
    std::atexit(removeEmptyPortsDir);
    ::setenv(seriallink::PortsDirVariable, dirTemplate.constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    // Malformed UTF-8 turns into replacement characters here, whereas Latin-1 below maps each byte
    // to one character and so keeps every byte distinct.
    checkText(QString::fromUtf8(bytes, qsizetype(size)));
    checkText(QString::fromLatin1(bytes, qsizetype(size)));
    // Raw UTF-16, lone surrogates and NULs included.
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    // Copied rather than cast, since the input may not be aligned for QChar. An odd last byte is
    // dropped: five bytes give two units.
    std::memcpy(utf16.data(), data, std::size_t(utf16.size()) * sizeof(QChar));
    checkText(utf16);
    return 0;
}
