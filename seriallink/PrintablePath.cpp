#include "seriallink/PrintablePath.h"

#include <QDir>
#include <QList>

namespace seriallink {

namespace {

QString hexEscape(uint value)
{
    return QStringLiteral("\\x%1").arg(value, 2, 16, QLatin1Char('0'));
}

// The length of the valid UTF-8 sequence at `at`, or 0.
qsizetype utf8SequenceAt(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&bytes](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = byte(at);
    qsizetype length;
    uint value;
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 could only begin overlong forms, and leads above 0xf4 only values past
    // U+10FFFF, so they are refused along with stray continuation bytes.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: e2 82 ac goes 0x2, 0x82, 0x20ac.
        value = (value << 6) | (byte(at + i) & 0x3f);
    }
    // A value that fits a shorter form is overlong: e0 80 af yields 0x2f, below 0x800, and is
    // rejected.
    const uint smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0; // overlong, past Unicode, or a surrogate
    return length;
}

// How `code` is shown where it would act on the terminal instead of being
// read: control characters (C0, DEL, C1) and the marks that turn text
// around or break the line; empty for every other character.
QString terminalEscape(char32_t code)
{
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
        return hexEscape(code);
    if ((code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) || code == 0x2028 || code == 0x2029)
        return QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
    return QString();
}

} // namespace

QString printablePath(const QByteArray &path)
{
    QString printable;
    printable.reserve(path.size());
    for (qsizetype at = 0; at < path.size();) {
        const qsizetype length = utf8SequenceAt(path, at);
        if (length == 0) {
            printable += hexEscape(uchar(path.at(at)));
            ++at;
            continue;
        }
        const QString character = QString::fromUtf8(path.constData() + at, length);
        const char32_t code = character.toUcs4().value(0);
        if (const QString escape = terminalEscape(code); !escape.isEmpty())
            printable += escape;
        else if (code == U'\\' && QDir::separator() != QLatin1Char('\\')) // on Windows it only separates folders
            printable += QStringLiteral("\\\\");
        else
            printable += character;
        at += length;
    }
    return printable;
}

QString printableLine(const QString &text)
{
    QString printable;
    printable.reserve(text.size());
    for (const char32_t code : text.toUcs4()) {
        if (const QString escape = terminalEscape(code); !escape.isEmpty())
            printable += escape;
        else
            printable += QString::fromUcs4(&code, 1);
    }
    return printable;
}

} // namespace seriallink
