// The floor of the programs' memory: a Qt Widgets application with one
// empty window, started the way the programs are.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1059, 554);
    window.show();
    return app.exec();
}
