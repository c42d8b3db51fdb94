// Recordings of the stream in the window: the plot's menu records what the
// port delivers, and plays a recording into the captures instead of the port.
#include "window/SpectrumWindow.h"

#include "capture/PlaybackTime.h"
#include "capture/RecordingPlayer.h"
#include "capture/StreamRecorder.h"
#include "seriallink/SerialPort.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

namespace spectrum {

namespace {
const QString RecordCaption = QStringLiteral("Записать поток…");
const QString OpenCaption = QStringLiteral("Открыть запись…");
const QString GoToTimeCaption = QStringLiteral("Перейти к времени…");
const QString RecordingFilter = QStringLiteral("Запись потока (*.raw);;Все файлы (*)");
} // namespace

void SpectrumWindow::Receive()
{
    const DataFlowNote::Run run(dataFlow_);
    if (player_)
        captures_.receive(*player_);
    else
        captures_.receive(capturePort());
}

void SpectrumWindow::captureUntilStopped()
{
    const DataFlowNote::Run run(dataFlow_);
    if (player_)
        captures_.untilStopped(*player_);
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

QString SpectrumWindow::askPlaybackTime(const QString &caption, const QString &label, const QString &current)
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, caption, label, QLineEdit::Normal, current, &ok);
    return ok ? text : QString();
}

void SpectrumWindow::goToRecordingTime()
{
    if (!player_)
        return;
    const qint64 lengthMs = player_->msAt(player_->size());
    const QString typed = askPlaybackTime(
        GoToTimeCaption,
        QStringLiteral("Время от начала записи (мин:сек), длина записи %1:").arg(playbacktime::format(lengthMs)),
        playbacktime::format(player_->msAt(player_->position())));
    if (typed.isNull() || !player_)
        return;
    const std::optional<qint64> ms = playbacktime::parse(typed);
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
                   .arg(QFileInfo(player_->path()).fileName(), playbacktime::format(std::min(*ms, lengthMs))),
               seriallink::StatusTone::Neutral);
}

bool SpectrumWindow::recordingStream() const
{
    return recorder_ != nullptr;
}

bool SpectrumWindow::startRecording(const QString &path)
{
    auto recorder = std::make_unique<StreamRecorder>();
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
    return true;
}

void SpectrumWindow::stopRecording()
{
    if (!recorder_)
        return;
    capturePort().setReceiveTap({});
    std::unique_ptr<StreamRecorder> recorder = std::move(recorder_);
    if (!recorder->stop())
        showMessageBox(MessageKind::Error,
                       QStringLiteral("Запись потока остановлена: %1. Записанное до этого сохранено.")
                           .arg(recorder->errorString()));
}

void SpectrumWindow::recordingWriteFailed()
{
    stopRecording();
}

bool SpectrumWindow::openRecording(const QString &path)
{
    QString error;
    std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    if (!player) {
        showMessageBox(MessageKind::Error, error);
        return false;
    }
    capturePort().close();
    player_ = std::move(player);
    pendingSeekMs_.reset();
    player_->setEndHandler([this] { recordingEnded(); });
    setPortText(QFileInfo(path).fileName());
    return true;
}

void SpectrumWindow::recordingEnded()
{
    capture().stop();
    showStatus(QStringLiteral("Запись «%1» воспроизведена до конца").arg(QFileInfo(player_->path()).fileName()),
               seriallink::StatusTone::Neutral);
}

void SpectrumWindow::closeRecording()
{
    if (!player_)
        return;
    capture().stop();
    player_.reset();
    setPortText(QString());
}

void SpectrumWindow::addRecordingEntries(QMenu &menu)
{
    menu.addSeparator();
    const bool idle = capturesRunning() == 0;
    if (recorder_) {
        menu.addAction(QStringLiteral("Остановить запись"), this, &SpectrumWindow::stopRecording);
    } else {
        QAction *record = menu.addAction(RecordCaption, this, [this] {
            const QString path = chooseSaveFile(RecordCaption, QStringLiteral("stream.raw"), RecordingFilter);
            if (!path.isEmpty())
                startRecording(path);
        });
        record->setEnabled(!player_);
    }
    // Not between the captures of "Автозапуск" either: its loop goes on
    // with the port or the player it started on.
    const auto mayOpen = [this] { return capturesRunning() == 0 && !capturingUntilStopped() && !recorder_; };
    QAction *open = menu.addAction(OpenCaption, this, [this, mayOpen] {
        const QString path = chooseOpenFile(OpenCaption, RecordingFilter);
        if (!path.isEmpty() && mayOpen())
            openRecording(path);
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

} // namespace spectrum
