#pragma once

#include "plot/SpectrumPlot.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/RecordingWindow.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Where a test records what either window captures and plays it back: the
// window, its messages recorded, on a free COM1 it has found; the
// recording's path in a folder of its own.
//
// No Q_OBJECT: moc reads no class templates.
template <typename Window>
struct WindowRecording {
    WindowRecording() { form.discoverPorts(); }

    // Captures `count` times through `capture`, `msApart` between them,
    // capture n while the receiver streams frame n alone: the plot after each.
    template <typename Capture>
    QList<QImage> captureOwnFrames(int count, int msApart, Capture capture)
    {
        QList<QImage> plots;
        for (int n = 0; n < count; ++n) {
            if (n > 0 && msApart > 0)
                QTest::qWait(msApart);
            FrameStreamer receiver(ports.line("COM1").masterFd(), recordingfiles::frame(n, 700));
            capture();
            receiver.stop();
            plots << form.plot().layer();
        }
        return plots;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.raw"));
    FreePorts ports{"COM1"};
    RecordingWindow<Window> form;
};
