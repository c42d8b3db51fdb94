/*
 * Turns a Windows error code into the system's message, as given or trimmed at its end, with
 * "error N" when no text is left.
 */
#include "usertext/WindowsErrorText.h"

#include <windows.h>

namespace usertext {

QString windowsErrorTextAsGiven(unsigned long code)
{
    wchar_t *text = nullptr;
    // The system allocates the buffer, hence the pointer's address. Inserts such as %1 stay as
    // they are, since no arguments are passed.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, DWORD(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString result = length > 0 && text ? QString::fromWCharArray(text, int(length)) : QString();
    ::LocalFree(text);
    return result;
}

QString windowsErrorText(unsigned long code)
{
    QString text = windowsErrorTextAsGiven(code);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("error %1").arg(code) : text;
}

} // namespace usertext
