// A program built on Qt's own serial port class, for the interplay test:
//   qserialport_holder DEVICE
// opens DEVICE through QSerialPort and prints "opened" or "refused: <error>";
// an open port is held until a line arrives on stdin (or stdin closes).
#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qserialport_holder DEVICE\n");
        return 2;
    }
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    if (!port.open(QIODevice::ReadWrite)) {
        std::printf("refused: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    std::printf("opened\n");
    std::fflush(stdout);
    char line[16];
    [[maybe_unused]] const char *ignored = std::fgets(line, sizeof line, stdin);
    port.close();
    return 0;
}
