// Recordings of the stream in the window: the plot's menu records what the
// port delivers, and plays a recording into the captures instead of the port.
#include "window/SpectrumWindow.h"

#include "capture/PlaybackTime.h"
#include "capture/RecordingIndex.h"
#include "capture/RecordingOpening.h"
#include "capture/RecordingPlayer.h"
#include "capture/StreamRecorder.h"
#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/SerialPort.h"
#include "window/ExportFolder.h"
#include "window/ScanProgress.h"
#include "window/WindowDialogs.h"

#include <QActionGroup>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

namespace window {

namespace {
const QString RecordCaption = QStringLiteral("Записать поток…");
const QString OpenCaption = QStringLiteral("Открыть запись…");
const QString GoToTimeCaption = QStringLiteral("Перейти к времени…");
const QString RecordingFilter = QStringLiteral("Запись потока (*.raw);;Все файлы (*)");

// What the user is told of a recording that did not end whole at its path:
// where what was recorded is now, or why it is lost. Never "saved" for what
// is not there.
QString stoppedRecordingText(const capture::StoppedRecording &stopped)
{
    using Place = capture::StoppedRecording::Place;
    QStringList sentences;
    if (!stopped.cutShort.isEmpty())
        sentences << QStringLiteral("Запись потока остановлена: %1.").arg(stopped.cutShort);
    const QString recorded =
        stopped.cutShort.isEmpty() ? QStringLiteral("Записанное") : QStringLiteral("Записанное до этого");
    switch (stopped.place) {
    case Place::Target:
        sentences << QStringLiteral("%1 сохранено в «%2».").arg(recorded, stopped.path);
        break;
    case Place::MovedFolder:
        sentences << QStringLiteral("Папку записи переместили во время записи. %1 сохранено в «%2».")
                         .arg(recorded, stopped.path);
        break;
    case Place::OwnName:
        sentences << QStringLiteral("Сохранить запись как «%1» не удалось: %2. %3 сохранено под именем «%4».")
                         .arg(stopped.target, stopped.failure, recorded, stopped.path);
        break;
    case Place::Temporary:
        sentences << QStringLiteral("Сохранить запись как «%1» не удалось: %2. %3 осталось во временном файле «%4».")
                         .arg(stopped.target, stopped.failure, recorded, stopped.path);
        return sentences.join(u' ');
    case Place::Lost:
        sentences << QStringLiteral("%1 потеряно: %2.").arg(recorded, stopped.failure);
        return sentences.join(u' ');
    }
    if (stopped.indexPath.isEmpty())
        sentences << QStringLiteral("Индекс записи не сохранен: %1. Запись воспроизводится без него.")
                         .arg(stopped.indexFailure);
    else if (stopped.indexPath != capture::recordingindex::pathFor(stopped.path))
        sentences << QStringLiteral("Индекс записи сохранен в «%1».").arg(stopped.indexPath);
    return sentences.join(u' ');
}
} // namespace

void SpectrumWindow::Receive()
{
    const DataFlowNote::Run run(dataFlow_);
    // The player outlives a port picked meanwhile, which ends its playback.
    if (const std::shared_ptr<capture::RecordingPlayer> player = player_)
        captures_.receive(*player);
    else
        captures_.receive(capturePort());
}

void SpectrumWindow::captureUntilStopped()
{
    const DataFlowNote::Run run(dataFlow_);
    if (const std::shared_ptr<capture::RecordingPlayer> player = player_)
        captures_.untilStopped(*player);
    else
        captures_.untilStopped(capturePort());
}

void SpectrumWindow::purged()
{
    if (recorder_)
        recorder_->captureBegins();
    if (player_ && pendingSeekMs_) {
        // The player has just moved on for this capture: it starts at the
        // time the user went to instead.
        player_->seekToMs(*pendingSeekMs_);
        player_->purge();
    }
    pendingSeekMs_.reset();
}

void SpectrumWindow::askPlaybackTime(const QString &caption, const QString &label, const QString &current,
                                     DialogAnswer typed)
{
    windowdialogs::askText(this, caption, label, current, std::move(typed));
}

void SpectrumWindow::goToRecordingTime()
{
    if (!player_)
        return;
    const qint64 lengthMs = player_->msAt(player_->size());
    askPlaybackTime(GoToTimeCaption,
                    QStringLiteral("Время от начала записи (мин:сек), длина записи %1:")
                        .arg(capture::playbacktime::format(lengthMs)),
                    capture::playbacktime::format(player_->msAt(player_->position())),
                    [this](const QString &typed) { goToTypedTime(typed); });
}

// The answer comes once the user is done: the recording may have closed, or
// another opened, meanwhile.
void SpectrumWindow::goToTypedTime(const QString &typed)
{
    if (typed.isNull() || !player_)
        return;
    const qint64 lengthMs = player_->msAt(player_->size());
    const std::optional<qint64> ms = capture::playbacktime::parse(typed);
    if (!ms) {
        showMessageBox(MessageKind::Error,
                       QStringLiteral("«%1» — не время. Введите минуты и секунды, например 12:30.").arg(typed));
        return;
    }
    if (capturesRunning() > 0) {
        pendingSeekMs_ = *ms;
    } else {
        pendingSeekMs_.reset();
        player_->seekToMs(*ms);
    }
    showStatus(QStringLiteral("Запись «%1»: переход к %2")
                   .arg(QFileInfo(player_->path()).fileName(), capture::playbacktime::format(std::min(*ms, lengthMs))),
               seriallink::StatusTone::Neutral);
}

bool SpectrumWindow::recordingStream() const
{
    return recorder_ != nullptr;
}

bool SpectrumWindow::startRecording(const QString &path)
{
    auto recorder = std::make_unique<capture::StreamRecorder>();
    if (!recorder->start(path)) {
        showMessageBox(MessageKind::Error, recorder->errorString());
        return false;
    }
    recorder_ = std::move(recorder);
    capturePort().setReceiveTap([this](QByteArrayView bytes) {
        // The tap runs inside a read: the failure is handled once it is over.
        if (recorder_ && !recorder_->append(bytes))
            QTimer::singleShot(0, this, &SpectrumWindow::recordingWriteFailed);
    });
    streamNote_.refresh();
    return true;
}

void SpectrumWindow::stopRecording()
{
    if (const QString outcome = finishRecording(); !outcome.isEmpty())
        showMessageBox(MessageKind::Error, outcome);
}

QString SpectrumWindow::finishRecording()
{
    if (!recorder_)
        return {};
    capturePort().setReceiveTap({});
    return keepRecording();
}

QString SpectrumWindow::keepRecording()
{
    const std::unique_ptr<capture::StreamRecorder> recorder = std::move(recorder_);
    streamNote_.refresh();
    return recorder->stop() ? QString() : stoppedRecordingText(recorder->stopped());
}

void SpectrumWindow::recordingWriteFailed()
{
    stopRecording();
}

bool SpectrumWindow::openRecording(const QString &path)
{
    if (openingRecording_)
        return false;
    openingRecording_ = true;
    const auto opened = qScopeGuard([this] { openingRecording_ = false; });
    const QString name = QFileInfo(path).fileName();
    // A large recording is scanned with the window's events let run: the
    // user may cancel, or the window close, meanwhile.
    capture::RecordingOpening opening(path);
    {
        const bool closedBefore = closed_;
        ScanProgress progress(*this, QStringLiteral("Открывается запись «%1»…").arg(name));
        while (opening.step()) {
            const bool cancelled = !progress.advance(opening.progress(), opening.total());
            if (closed_ != closedBefore)
                return false;
            if (cancelled) {
                showStatus(QStringLiteral("Открытие записи «%1» отменено").arg(name), seriallink::StatusTone::Neutral);
                return false;
            }
        }
    }
    QString error;
    QString note;
    std::unique_ptr<capture::RecordingPlayer> player = opening.take(error, note);
    if (!player) {
        showMessageBox(MessageKind::Error, error);
        return false;
    }
    const bool wasPlaying = player_ != nullptr;
    if (!wasPlaying) {
        returnPortChosen_ = capturePort().isOpen() || !awaitedPort_.isEmpty();
        returnPort_ = capturePort().isOpen() ? capturePort().portName() : portText();
    }
    capturePort().close();
    player_ = std::move(player);
    pendingSeekMs_.reset();
    player_->setEndHandler([this, playing = player_.get()] {
        // A player that a pick of a port retired ends nothing more.
        if (player_.get() == playing)
            recordingEnded();
    });
    setPortText(name);
    // No port is open and no receiver known: the window says what it shows.
    forgetReceiver();
    if (!wasPlaying)
        playbackChanged(true);
    streamNote_.refresh();
    showStatus(QStringLiteral("Открыта запись «%1»").arg(name), seriallink::StatusTone::Neutral);
    if (!note.isEmpty())
        showMessageBox(MessageKind::Warning, note);
    return true;
}

void SpectrumWindow::recordingEnded()
{
    capture().stop();
    showStatus(QStringLiteral("Запись «%1» воспроизведена до конца").arg(QFileInfo(player_->path()).fileName()),
               seriallink::StatusTone::Neutral);
}

void SpectrumWindow::endPlayback()
{
    if (!player_)
        return;
    capture().stop();
    player_.reset();
    playbackChanged(false);
    streamNote_.refresh();
}

// Back to the port as a pick of it goes: the port open before the recording,
// or the one the list named then. Where it does not open, the status line
// says that no port is open, and the window waits for the port the user had
// chosen, or, where none was, for one plugged in.
void SpectrumWindow::closeRecording()
{
    if (!player_)
        return;
    endPlayback();
    setPortText(returnPort_);
    const PortInUse inUse(*this);
    seriallink::selectPort(capturePort(), *this);
    if (capturePort().isOpen()) {
        awaitedPort_.clear();
        arrivals_.forget();
        return;
    }
    showStatus(QStringLiteral("COM порт не подключен"), seriallink::StatusTone::Failure);
    if (returnPortChosen_)
        awaitedPort_ = returnPort_;
    else
        openAwaitedPort(seriallink::DeviceHolderSnapshot::take());
}

StreamActivity SpectrumWindow::streamActivity() const
{
    if (recorder_)
        return {StreamActivity::Kind::Recording, recorder_->elapsedMs(), recorder_->bytesRecorded(), 0};
    if (player_)
        return {StreamActivity::Kind::Playback, player_->msAt(player_->position()), 0, player_->msAt(player_->size())};
    return {};
}

void SpectrumWindow::addRecordingEntries(QMenu &menu)
{
    menu.addSeparator();
    const bool idle = capturesRunning() == 0;
    if (recorder_) {
        menu.addAction(QStringLiteral("Остановить запись"), this, &SpectrumWindow::stopRecording);
    } else {
        QAction *record = menu.addAction(RecordCaption, this, [this] {
            const QString suggested =
                QDir(ExportFolder::forRecordings().folder())
                    .filePath(capture::StreamRecorder::suggestedFileName(QDateTime::currentDateTime()));
            chooseSaveFile(RecordCaption, suggested, RecordingFilter, [this](const QString &path) {
                if (path.isEmpty())
                    return;
                ExportFolder::forRecordings().remember(path);
                // Chosen while captures went on: a playback may have begun meanwhile.
                if (!recorder_ && !player_)
                    startRecording(path);
            });
        });
        record->setEnabled(!player_);
    }
    // Not between the captures of "Автозапуск" either: its loop goes on
    // with the port or the player it started on.
    const auto mayOpen = [this] {
        return capturesRunning() == 0 && !capturingUntilStopped() && !recorder_ && !openingRecording_;
    };
    QAction *open = menu.addAction(OpenCaption, this, [this, mayOpen] {
        chooseOpenFile(OpenCaption, ExportFolder::forRecordings().folder(), RecordingFilter,
                       [this, mayOpen](const QString &path) {
                           if (path.isEmpty())
                               return;
                           ExportFolder::forRecordings().remember(path);
                           if (mayOpen())
                               openRecording(path);
                       });
    });
    open->setEnabled(mayOpen());
    if (!player_)
        return;

    QMenu *speeds = menu.addMenu(QStringLiteral("Скорость воспроизведения"));
    auto *group = new QActionGroup(speeds);
    const QList<std::pair<QString, int>> choices = {{QStringLiteral("1× (скорость линии)"), 1},
                                                    {QStringLiteral("2×"), 2},
                                                    {QStringLiteral("5×"), 5},
                                                    {QStringLiteral("10×"), 10},
                                                    {QStringLiteral("Как можно быстрее"), 0}};
    for (const auto &[caption, factor] : choices) {
        QAction *speed = speeds->addAction(caption, this, [this, factor = factor] {
            if (player_)
                player_->setSpeed(factor);
        });
        speed->setCheckable(true);
        speed->setChecked(player_->speed() == factor);
        group->addAction(speed);
    }
    menu.addAction(GoToTimeCaption, this, &SpectrumWindow::goToRecordingTime);
    QAction *pause = menu.addAction(QStringLiteral("Пауза"), this, [this](bool paused) {
        if (player_)
            player_->setPaused(paused);
    });
    pause->setCheckable(true);
    pause->setChecked(player_->paused());
    QAction *close = menu.addAction(QStringLiteral("Закрыть запись"), this, &SpectrumWindow::closeRecording);
    close->setEnabled(idle);
}

} // namespace window
