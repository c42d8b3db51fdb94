#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;

namespace window {

// What the stream's note beside the sign of life tells: a recording of the
// stream under way, or a recording open for playback instead of the port.
struct StreamActivity {
    enum class Kind { None, Recording, Playback };
    Kind kind = Kind::None;
    qint64 ms = 0; // recorded so far, or where the playback stands
    qint64 bytes = 0; // recorded so far
    qint64 lengthMs = 0; // the length of the recording that plays
};

// The window's note of its recordings: while the stream is recorded, its
// time and size ("● 00:12:34, 8,1 МБ"), while a recording is open for
// playback, where it stands and its length ("▶ 00:03:10 / 01:12:00"). It is
// an ordinary text label, hidden while neither goes on, whose accessible name
// says the same in words for a screen reader.
class StreamNote : public QObject {
    Q_OBJECT

public:
    // How often the note follows the recording while it is shown.
    static constexpr int RefreshMs = 500;

    // `activity` says what goes on now; asked at every refresh.
    explicit StreamNote(std::function<StreamActivity()> activity, QObject *parent = nullptr);

    // The label the note is shown in, hidden until there is something to
    // tell. It keeps its designed right edge and is made as wide as the
    // widest of the note's texts.
    void attach(QLabel *label);
    // Shows at once what goes on now (a recording started or stopped, one
    // opened or closed); while the note is shown it follows by itself.
    void refresh();

    static QString text(const StreamActivity &activity);
    // The same for a screen reader, in words.
    static QString spokenText(const StreamActivity &activity);
    // "01:12:00": hours, minutes and seconds.
    static QString clockText(qint64 ms);
    // "8,1 МБ", "512 Б": bytes, or kilo-, mega- or gigabytes of 1024, with one decimal.
    static QString sizeText(qint64 bytes);

private:
    static constexpr int TextSlack = 2; // pixels, for a face that draws past its advance

    std::function<StreamActivity()> activity_;
    QTimer refreshTimer_;
    QLabel *label_ = nullptr;
};

} // namespace window
