// A program that ends without closing its port, for the lock file test:
// opens COM1 (by KM40_PORTS_DIR) and calls exit(); 1 if the port did not open.
#include "seriallink/SerialPort.h"

#include <cstdlib>

int main()
{
    static seriallink::SerialPort *neverClosed = new seriallink::SerialPort;
    neverClosed->setPortNumber(1);
    neverClosed->OpenPort(QStringLiteral("COM1"));
    std::exit(neverClosed->PortNumber() != 0 ? 0 : 1);
}
