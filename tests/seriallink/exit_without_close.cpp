// A program that ends without closing its port, for the lock file test:
// opens COM1 (by KM40_PORTS_DIR) and calls exit(); 1 if the port did not open.
#include "seriallink/SerialPort.h"

#include <cstdlib>

int main()
{
    static seriallink::SerialPort *neverClosed = new seriallink::SerialPort;
    std::exit(neverClosed->open(QStringLiteral("COM1")) == seriallink::OpenRefusal::None ? 0 : 1);
}
