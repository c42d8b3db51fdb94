// What the desktop tests need from a Qt client of the desktop under test:
//   desktophelper grab WINDOW FILE   saves what the window shows on screen
//   desktophelper cover X Y W H      shows a plain window there until ended
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 3 && arguments[0] == QLatin1String("grab")) {
        const WId window = arguments[1].toULongLong(nullptr, 0);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
        return !shot.isNull() && shot.save(arguments[2]) ? 0 : 1;
    }
    if (arguments.size() == 5 && arguments[0] == QLatin1String("cover")) {
        QWidget cover;
        cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        cover.setStyleSheet(QStringLiteral("background: #400040"));
        cover.setGeometry(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
        cover.show();
        return app.exec();
    }
    std::fprintf(stderr, "usage: desktophelper grab WINDOW FILE | cover X Y W H\n");
    return 2;
}
