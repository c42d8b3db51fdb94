/*
 * Shows in a label how far a recording or a playback has come, asking the given function for the
 * activity at each refresh. attach() has to come first, as refresh() does nothing without a label.
 * The refresh timer runs only while there is something to show: the owner calls refresh() when an
 * activity begins, and the tick that finds none hides the label and stops the timer.
 */
#include "window/StreamNote.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>

namespace window {

namespace {

QLocale russian()
{
    QLocale locale(QLocale::Russian, QLocale::Russia);
    // Numbers from 1000 to 1023 can occur before the unit changes; they are written without a
    // thousands separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

StreamNote::StreamNote(std::function<StreamActivity()> activity, QObject *parent)
    : QObject(parent)
    , activity_(std::move(activity))
{
    refreshTimer_.setInterval(RefreshMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &StreamNote::refresh);
}

void StreamNote::attach(QLabel *label)
{
    label_ = label;
    // As wide as its widest text, ending where its designed box ends: it
    // stands left of the sign of life, which begins there.
    constexpr qint64 Longest = ((99 * 60 + 59) * 60 + 59) * 1000;
    // Measured with the label's own font over the longest text of both kinds, 99:59:59 with 1023,0
    // МБ and 99:59:59 twice, so the label need not be resized as the numbers grow.
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const StreamActivity &activity :
         {StreamActivity{StreamActivity::Kind::Recording, Longest, qint64(1023) << 20, 0},
          StreamActivity{StreamActivity::Kind::Playback, Longest, 0, Longest}}) {
        const QString shown = text(activity);
        // The drawn glyphs can reach beyond the advance width, so the larger of the two measures
        // is kept.
        widest = std::max({widest, metrics.horizontalAdvance(shown), metrics.boundingRect(shown).width()});
    }
    const int right = label->geometry().right();
    const int width = widest + 2 * label->margin() + TextSlack;
    // QRect::right() is the last pixel inside, hence the + 1: with right at 199 and a width of
    // 120, x becomes 80 and the label covers 80 to 199.
    label->setGeometry(right + 1 - width, label->y(), width, label->height());
    refresh();
}

void StreamNote::refresh()
{
    if (!label_)
        return;
    const StreamActivity activity = activity_();
    const QString shown = text(activity);
    if (label_->text() != shown)
        label_->setText(shown);
    label_->setAccessibleName(spokenText(activity));
    label_->setVisible(!shown.isEmpty());
    // start() on a running timer would begin its interval again, so it is called only for a
    // stopped one.
    if (shown.isEmpty())
        refreshTimer_.stop();
    else if (!refreshTimer_.isActive())
        refreshTimer_.start();
}

QString StreamNote::text(const StreamActivity &activity)
{
    switch (activity.kind) {
    case StreamActivity::Kind::Recording:
        return QStringLiteral("● %1, %2").arg(clockText(activity.ms), sizeText(activity.bytes));
    case StreamActivity::Kind::Playback:
        return QStringLiteral("▶ %1 / %2").arg(clockText(activity.ms), clockText(activity.lengthMs));
    case StreamActivity::Kind::None:
        break;
    }
    return QString();
}

QString StreamNote::spokenText(const StreamActivity &activity)
{
    switch (activity.kind) {
    case StreamActivity::Kind::Recording:
        return QStringLiteral("Идет запись потока: %1, %2").arg(clockText(activity.ms), sizeText(activity.bytes));
    case StreamActivity::Kind::Playback:
        return QStringLiteral("Воспроизведение записи: %1 из %2")
            .arg(clockText(activity.ms), clockText(activity.lengthMs));
    case StreamActivity::Kind::None:
        break;
    }
    return QString();
}

QString StreamNote::clockText(qint64 ms)
{
    // Part seconds are dropped and a negative time reads as zero: 3725999 ms gives 3725 s, shown
    // as 01:02:05. Hours do not wrap at 24, and from 100 on take a third digit.
    const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString StreamNote::sizeText(qint64 bytes)
{
    static const std::array<QString, 4> units = {QStringLiteral("Б"), QStringLiteral("КБ"), QStringLiteral("МБ"),
                                                 QStringLiteral("ГБ")};
    if (bytes < 1024)
        return QStringLiteral("%1 %2").arg(std::max<qint64>(bytes, 0)).arg(units[0]);
    // At least 1024 here, so the loop divides at least once: 1536 bytes become 1,5 КБ, and 1048570
    // bytes, 1023,99 КБ, go one step further to 1,0 МБ. ГБ is the last unit, and larger sizes stay
    // in it.
    double value = double(bytes);
    std::size_t unit = 0;
    // 1023,95 КБ and more reads as 1,0 МБ, never as "1024,0 КБ".
    while (unit + 1 < units.size() && value >= 1023.95) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(russian().toString(value, 'f', 1), units[unit]);
}

} // namespace window
