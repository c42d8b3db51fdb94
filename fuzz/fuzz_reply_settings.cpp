// Reply decoding and the settings record fed arbitrary reads and control texts.
//
// Input: one byte, a signed adjustment of the delivered count; then the bytes
// of the read, laid over the receive buffer from index 0 (at most 256; the
// rest of the buffer holds an older reply). The count handed to Reply is the
// number of bytes laid plus the adjustment, so it can be negative, fall
// short of the bytes present (stale positions) or exceed them. The same
// bytes, decoded as UTF-8 and split at line feeds, are the relay, letter and
// interval texts of the settings controls.

#include "protocol/CommandFrame.h"
#include "protocol/ReceiverType.h"
#include "protocol/Reply.h"
#include "protocol/SettingsRecord.h"
#include "seriallink/SerialPort.h"
#include "usertext/IntegerText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using protocol::ControlsReading;
using protocol::ReceiverSettings;
using protocol::ReceiverType;
using protocol::Reply;
using protocol::SettingsControls;
using protocol::SettingsRecord;
using seriallink::RxBlock;
using seriallink::RxBufferSize;

// abort() ends the process, so the fuzzer keeps the input that broke the check.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "reply/settings check failed: %s\n", what);
    std::abort();
}

// Unlike assert(), this check stays in builds that define NDEBUG.
void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

// The digit value of an uppercase hexadecimal character; 0 for anything else.
std::uint8_t hexValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return std::uint8_t(c - '0');
    // 'F' gives 70 - 65 + 10 = 15, while a lowercase 'f' falls through to 0.
    if (c >= 'A' && c <= 'F')
        return std::uint8_t(c - 'A' + 10);
    return 0;
}

// Works out from the raw buffer and the unclipped count what the accessors must return, and
// compares them one by one. Call it with the same bytes the reply was built from.
void checkReply(const Reply &reply, const RxBlock &buffer, int requested)
{
    // A request of -3 must count as 0 delivered, and one of 261 as 256.
    const int expectedDelivered = std::clamp(requested, 0, RxBufferSize);
    check(reply.delivered() == expectedDelivered, "delivered count not clipped to 0..256");
    // With nothing delivered, an 'M' left in the buffer by the older reply must not confirm.
    check(reply.confirmed() == (expectedDelivered >= 1 && buffer[0] == 'M'), "confirmed() disagrees");
    // Three positions on either side of the buffer are asked for as well; they must read as 0, not
    // touch memory outside it.
    for (int index = -3; index < RxBufferSize + 3; ++index) {
        // Positions from the delivered count on still hold stale bytes, so a hexadecimal character
        // there must count as 0 too.
        const std::uint8_t expected =
            index >= 0 && index < expectedDelivered ? hexValue(buffer[std::size_t(index)]) : 0;
        check(reply.digit(index) == expected, "digit() disagrees with the bytes delivered");
    }
    // The starts cover a value that begins before the buffer, one that runs over its end and one
    // wholly past it.
    for (int first : {-2, 0, Reply::DataStart, RxBufferSize - 3, RxBufferSize}) {
        // Eight digits of four bits fill the 32-bit result exactly, so no count here overflows it;
        // a count of 0 must give 0.
        for (int count = 0; count <= 8; ++count) {
            std::uint32_t expected = 0;
            // The first digit is the highest: digits 1 and A give 1 * 16 + 10 = 26.
            for (int k = 0; k < count; ++k)
                expected = expected * 16 + reply.digit(first + k);
            check(reply.value(first, count) == expected, "value() disagrees with its digits");
        }
    }
}

// The settings expected after a trip through the record for this type: without an options byte,
// the three fields it carries come back as off or 0, and the others are kept.
ReceiverSettings normalised(const ReceiverSettings &settings, ReceiverType type)
{
    ReceiverSettings expected = settings;
    if (!type.hasOptionsByte()) {
        expected.silentAlarm = false;
        expected.linkCheckInterval = 0;
        expected.byPartitions = false;
    }
    return expected;
}

// Takes one reply through each form the settings can have: record, decoded settings, payload
// digits, the record encoded again for several types, and the controls. Bytes that are not
// hexadecimal still make a record, because digit() reads them as 0.
void checkRecord(const Reply &reply)
{
    const SettingsRecord record = SettingsRecord::fromReply(reply);
    check(record.SettingsByte1 == reply.value(Reply::DataStart, 2), "SettingsByte1 is not digits 3-4");
    check(record.SettingsByte2 == reply.value(Reply::DataStart + 2, 2), "SettingsByte2 is not digits 5-6");

    const ReceiverSettings settings = record.decode();
    check(settings.relayMode <= 3, "relay mode code above 3");
    check(settings.frequencyLetter >= protocol::FirstFrequencyLetter
              && settings.frequencyLetter <= protocol::LastFrequencyLetter,
          "decoded letter outside 1..4");
    check(settings.linkCheckInterval <= 3, "interval code above 3");

    // The digits written for the record read back as the same record.
    const QByteArray payload = record.payloadDigits();
    check(payload.size() == 4, "payload is not four digits");
    RxBlock echoed{};
    // The three characters in front put the payload at positions 3 to 6, where fromReply() looks
    // for it; the frame is 3 + 4 + 2 = 9 bytes long.
    const QByteArray frame = QByteArrayLiteral("M06") + payload + QByteArrayLiteral("\r\n");
    std::memcpy(echoed.data(), frame.constData(), std::size_t(frame.size()));
    check(SettingsRecord::fromReply(Reply(echoed, int(frame.size()))) == record, "payload digits do not read back");

    // The last code is taken from the reply's own bytes, so types other than the named ones are
    // tried as well.
    for (std::uint8_t code : {std::uint8_t(0), ReceiverType::KM40A, ReceiverType::KM40B, ReceiverType::KM40C,
                              std::uint8_t(reply.buffer()[1])}) {
        const ReceiverType type(code);
        const SettingsRecord encoded = SettingsRecord::encode(settings, type);
        // The top two bits are not part of the settings and are lost on the way: 0xFF comes back
        // as 0x3F.
        check(encoded.SettingsByte1 == (record.SettingsByte1 & 0x3F), "defined bits of byte 1 do not survive");
        // Of byte 2 the low four bits survive, so 0xFF becomes 0x0F, or 0 for a type without the
        // options byte.
        check(encoded.SettingsByte2 == (type.hasOptionsByte() ? (record.SettingsByte2 & 0x0F) : 0),
              "byte 2 wrong for the type");
        check(encoded.decode() == normalised(settings, type), "decode(encode(s)) != s");

        // What the controls show reads back as what was shown.
        SettingsControls controls;
        controls.intervalText = QStringLiteral("60");
        protocol::showSettings(settings, type, controls);
        const ControlsReading reading = protocol::readSettingsControls(controls);
        check(reading.accepted(), "shown settings are not accepted back");
        check(reading.settings.relayMode == settings.relayMode, "relay mode lost through the controls");
        check(reading.settings.frequencyLetter == settings.frequencyLetter, "letter lost through the controls");
        // These two fields are compared just for types that report them; for the others no round
        // trip is asked for.
        if (type.reportsIndicationBits()) {
            check(reading.settings.tarvelMode == settings.tarvelMode, "Tarvel mode lost through the controls");
            check(reading.settings.armingIndication == settings.armingIndication,
                  "arming indication lost through the controls");
        }
        if (type.hasOptionsByte()) {
            check(reading.settings.silentAlarm == settings.silentAlarm
                      && reading.settings.linkCheckInterval == settings.linkCheckInterval
                      && reading.settings.byPartitions == settings.byPartitions,
                  "KM40B options lost through the controls");
        }
    }
}

// Sets the controls straight from the input, so texts that showSettings() would not write are read
// too.
void checkControls(const QStringList &texts, std::uint8_t flags)
{
    SettingsControls controls;
    // value() gives an empty string for an index the list lacks, so input with fewer than three
    // lines is still usable: "a", line feed, "2" leaves the interval text empty.
    controls.relayText = texts.value(0);
    controls.letterText = texts.value(1);
    controls.intervalText = texts.value(2);
    controls.tarvelMode = flags & 0x01;
    controls.armingIndication = flags & 0x02;
    controls.silentAlarm = flags & 0x04;
    controls.byPartitions = flags & 0x08;

    const ControlsReading reading = protocol::readSettingsControls(controls);
    // Parsed here independently of the reading, to judge whether its outcome is the right one.
    const std::optional<int> letter = usertext::parseIntegerText(controls.letterText);
    switch (reading.outcome) {
    case ControlsReading::Outcome::NotANumber:
        check(!letter, "a number was refused as no number");
        check(reading.message == usertext::invalidIntegerMessage(controls.letterText), "wrong conversion error text");
        return;
    case ControlsReading::Outcome::LetterOutOfRange:
        // Letters such as 0 and 5 belong here; text that is no number must have taken the case
        // above.
        check(letter && (*letter < 1 || *letter > 4), "a letter 1..4 was refused");
        check(!reading.message.isEmpty(), "out-of-range letter without a message");
        return;
    case ControlsReading::Outcome::Accepted:
        break;
    }
    // check() does not return on failure, so the lines below may dereference letter.
    check(letter && *letter >= 1 && *letter <= 4, "a letter outside 1..4 was accepted");
    const ReceiverSettings &settings = reading.settings;
    check(settings.frequencyLetter == *letter, "accepted letter changed");
    check(settings.relayMode <= 3 && settings.linkCheckInterval <= 3, "code out of range");
    // The expected codes come from the protocol's own mapping functions, so this finds a text that
    // was mixed up or skipped, not an error in the mapping itself.
    check(settings.relayMode == protocol::relayModeCode(controls.relayText), "relay text mapped wrongly");
    check(settings.linkCheckInterval == protocol::intervalCode(controls.intervalText), "interval text mapped wrongly");
    check(settings.tarvelMode == controls.tarvelMode && settings.armingIndication == controls.armingIndication
              && settings.silentAlarm == controls.silentAlarm && settings.byPartitions == controls.byPartitions,
          "check boxes not copied");

    // Accepted settings go on the line and come back unchanged from a KM40B.
    const SettingsRecord record = SettingsRecord::encode(settings, ReceiverType(ReceiverType::KM40B));
    // Equality without normalised() needs a type whose options byte carries the alarm, interval
    // and partition fields.
    check(record.decode() == settings, "accepted settings do not survive the record");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The byte is read as signed: 0xFB is -5, so nine bytes laid are announced as four and the
    // other five count as stale.
    const int adjustment = static_cast<std::int8_t>(data[0]);
    const std::uint8_t *read = data + 1;
    const std::size_t readSize = size - 1;
    // Bytes past the buffer's 256 are not lost to the test: the control texts below are cut from
    // the whole read.
    const std::size_t laid = std::min(readSize, std::size_t(RxBufferSize));

    static const char olderReply[] = "M06FFFF\r\n";
    RxBlock buffer{};
    // The terminating zero is left out, so nine bytes are copied.
    std::memcpy(buffer.data(), olderReply, sizeof olderReply - 1);
    // Laid second, over the start of the older reply: a read of "M0" leaves "6FFFF" and the line
    // end behind it.
    std::memcpy(buffer.data(), read, laid);

    // Lies between -128 and 256 + 127 = 383, so both ends of the clipping are reached.
    const int requested = int(laid) + adjustment;
    const Reply reply(buffer, requested);
    checkReply(reply, buffer, requested);
    checkRecord(reply);

    // A second read of the same command over this one.
    const Reply later(reply.buffer(), -adjustment);
    // Both reads share one buffer, so the overlay must equal a single read of the longer count.
    // With nine bytes laid and an adjustment of -5, they deliver 4 and 5, and the overlay 5.
    const Reply overlaid = later.overlaying(reply);
    check(overlaid.delivered() == std::max(reply.delivered(), later.delivered()), "overlay lost a read");
    checkReply(overlaid, buffer, overlaid.delivered());

    const QStringList texts =
        QString::fromUtf8(reinterpret_cast<const char *>(read), qsizetype(readSize)).split(QLatin1Char('\n'));
    // The adjustment byte serves a second time here, its low four bits as the check boxes.
    checkControls(texts, data[0]);
    return 0;
}
