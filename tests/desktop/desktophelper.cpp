// What the desktop tests need from a Qt client of the desktop under test:
//   desktophelper grab WINDOW FILE   saves what the window shows on screen
//   desktophelper cover X Y W H      shows a plain window there until ended
//   desktophelper clipboard          prints the clipboard's formats, one a
//                                    line, then "image WxH" for an image
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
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
    if (arguments.size() == 1 && arguments[0] == QLatin1String("clipboard")) {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        if (!data)
            return 1;
        for (const QString &format : data->formats())
            std::printf("%s\n", qPrintable(format));
        const QImage image = QGuiApplication::clipboard()->image();
        if (!image.isNull())
            std::printf("image %dx%d\n", image.width(), image.height());
        return 0;
    }
    std::fprintf(stderr, "usage: desktophelper grab WINDOW FILE | cover X Y W H | clipboard\n");
    return 2;
}
