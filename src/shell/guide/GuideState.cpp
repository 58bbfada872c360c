/*
 * Turns the channel list and the short guides into a time grid and schedules reminders from it.
 * onStart() must come first: it fixes the window that the geometry is measured from, then starts
 * loadChannels(), which on success starts loadProgrammes() to fill m_programmes group by group.
 * These loads are coroutines that can outlive the object, so each holds a QPointer and checks it
 * after a wait before touching members. Reminders run in a free coroutine that does not use the
 * guide object.
 */
#include "shell/guide/GuideState.h"

#include "core/log/AppLog.h"
#include "core/sources/PlaylistClient.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"
#include "playback/notifications/NotificationService.h"
#include "shell/live/LiveCatalog.h"

#include <QPointer>
#include <QRect>

#include <algorithm>
#include <cstdio>

namespace {

const QString logTag = QStringLiteral("guide");

// The local time on the day of base, shifted by whole days, at hour (which may lie outside 0..23) and minute.
QDateTime localAt(const QDateTime& base, int hour, int minute)
{
    // Integer division truncates towards zero, so negative hours need their own formula to round
    // down: hour -6 gives -(29 / 24) = -1 day and 18:00, while hour 26 gives 1 day and 02:00.
    const int dayShift = hour >= 0 ? hour / 24 : -((23 - hour) / 24);
    const int hourOfDay = hour - dayShift * 24;
    return QDateTime(base.date().addDays(dayShift), QTime(hourOfDay, minute), base.timeSpec());
}

QString clockText(const QDateTime& time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// A string hash that stays the same from run to run (31 × h + each UTF-16 unit, 32-bit), so a reminder set
// twice for one programme gets the same id.
qint32 stableHash(const QString& text)
{
    // Unsigned, so that overflow wraps instead of being undefined; "ab" gives 97 × 31 + 98 = 3105.
    quint32 hash = 0;
    for (const QChar unit : text)
        hash = hash * 31 + unit.unicode();
    return qint32(hash);
}

} // namespace

GuideState::GuideState(Services services, std::shared_ptr<PlaylistClient> client, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_client(std::move(client))
{
}

GuideState::~GuideState() = default;

QDateTime GuideState::windowStartFor(const QDateTime& now)
{
    // At 14:20 the window opens at 08:00; at 03:10 the hour is -3, which localAt() turns into
    // 21:00 the day before.
    return localAt(now.toLocalTime(), now.toLocalTime().time().hour() - 6, 0);
}

QDateTime GuideState::windowEndFor(const QDateTime& now)
{
    return localAt(now.toLocalTime(), now.toLocalTime().time().hour() + 6, 30);
}

void GuideState::onStart()
{
    // One reading of the clock serves both edges, and the window is set before loading starts
    // because blocks are measured from it.
    m_now = m_services.clock.now().toLocalTime();
    m_windowStart = windowStartFor(m_now);
    m_windowEnd = windowEndFor(m_now);
    spawn(loadChannels(), logTag);
}

QDateTime GuideState::currentTime() const
{
    return m_services.clock.now().toLocalTime();
}

QList<QDateTime> GuideState::timeSlots() const
{
    QList<QDateTime> times;
    // The end is excluded: 08:00 to 20:30 gives 25 slots, the last at 20:00, when the clocks do
    // not change in between.
    for (QDateTime t = m_windowStart; t < m_windowEnd; t = t.addSecs(slotMinutes * 60))
        times.append(t);
    return times;
}

void GuideState::setZoom(qreal zoom)
{
    m_zoom = std::max<qreal>(1, zoom);
}

int GuideState::rowPixels() const
{
    return qRound(rowHeight * m_zoom);
}

int GuideState::headerPixels() const
{
    return qRound(headerHeight * m_zoom);
}

int GuideState::slotPixels() const
{
    // Rounded on its own, so adding up slots can drift from xOf(): at zoom 1.33 a slot is 160
    // pixels, yet the tenth slot boundary lies at 1596, not 1600.
    return qRound(slotWidth * m_zoom);
}

int GuideState::xOf(const QDateTime& time) const
{
    // Whole minutes, truncated towards zero.
    const qint64 minutes = m_windowStart.msecsTo(time) / 60'000;
    return qRound(minutes * pixelsPerMinute * m_zoom);
}

std::optional<QRect> GuideState::blockOf(const EpgProgram& program) const
{
    // A programme that ends exactly at the window's start, or starts exactly at its end, counts as
    // outside.
    if (!(program.end > m_windowStart && program.start < m_windowEnd))
        return std::nullopt;
    const int left = std::max(0, xOf(program.start));
    // The full length, even when the start was moved up to the window's edge.
    const qint64 minutes = program.start.msecsTo(program.end) / 60'000;
    const int width = std::max<int>(2, qRound(minutes * pixelsPerMinute * m_zoom));
    return QRect(left, 0, width, rowPixels());
}

QList<std::optional<QRect>> GuideState::rowBlocks(const EpgProgramList& programs) const
{
    // Stays index for index with programs, with empty entries for those outside the window; drawn
    // holds the indices of the rest, so sorting it leaves the result's order alone.
    QList<std::optional<QRect>> blocks;
    blocks.reserve(programs.size());
    QList<qsizetype> drawn;
    for (qsizetype i = 0; i < programs.size(); ++i) {
        blocks.append(blockOf(programs.at(i)));
        if (blocks.last())
            drawn.append(i);
    }
    // In the order of the day, whatever order the list came in; the same start goes shortest first.
    std::stable_sort(drawn.begin(), drawn.end(), [&](qsizetype a, qsizetype b) {
        const EpgProgram& first = programs.at(a);
        const EpgProgram& second = programs.at(b);
        return first.start != second.start ? first.start < second.start : first.end < second.end;
    });
    // At zoom 1, blocks of 480 to 720 and 600 to 720 become 480 to 600 and 600 to 720. If both
    // start at 480, the shorter keeps 480 to 500 and the longer runs from 500 to its own end.
    const int squeezed = qRound(5 * pixelsPerMinute * m_zoom);
    int previousRight = 0;
    for (qsizetype at = 0; at < drawn.size(); ++at) {
        QRect& block = *blocks[drawn.at(at)];
        const int left = std::max(block.left(), previousRight);
        // A programme shorter than five minutes keeps its own width as the minimum instead of
        // being widened.
        const int least = std::min(block.width(), squeezed);
        // Measured from the original left, so a block pushed along still ends at its own end
        // unless that would leave less than the minimum.
        int right = std::max(block.left() + block.width(), left + least);
        if (at + 1 < drawn.size()) {
            // The next block has not been adjusted yet, so this is still its true start.
            const int nextStart = blocks.at(drawn.at(at + 1))->left();
            if (nextStart < right)
                right = std::max(nextStart, left + least);
        }
        // QRect::setLeft() keeps the right edge and so changes the width; the width has to be set
        // after it.
        block.setLeft(left);
        block.setWidth(right - left);
        previousRight = right;
    }
    return blocks;
}

QCoro::Task<> GuideState::loadChannels()
{
    QPointer self(this);
    LiveChannelList channels;
    try {
        auto reading = loadAllLiveChannels(m_services.database);
        channels = co_await std::move(reading);
        // The provider is asked just when the database gave nothing, and the local copy of the
        // pointer keeps the client alive through the wait even if the guide goes away.
        if (channels.isEmpty() && self && m_client) {
            std::shared_ptr<PlaylistClient> client = m_client;
            auto asking = client->getLiveStreams();
            channels = co_await std::move(asking);
        }
    } catch (const std::exception& error) {
        AppLog::log(logTag, QStringLiteral("channels not loaded: ") + AppException::messageOf(error));
        if (self) {
            m_loading = false;
            Q_EMIT channelsChanged();
        }
        co_return;
    }
    if (!self)
        co_return;
    m_channels = std::move(channels);
    m_loading = false;
    Q_EMIT channelsChanged();
    spawn(loadProgrammes(), logTag);
}

QCoro::Task<> GuideState::loadProgrammes()
{
    QPointer self(this);
    // A copy, so the indices stay valid across the waits whatever happens to m_channels.
    const LiveChannelList channels = m_channels;
    for (qsizetype start = 0; start < channels.size(); start += fetchGroupSize) {
        if (!self)
            co_return;
        // QCoro tasks start running when they are created, so filling the group puts its requests
        // under way together and the loop below merely collects them. Twelve channels go as 5, 5
        // and 2, with one signal after each group.
        std::vector<QCoro::Task<>> group;
        for (qsizetype i = start; i < std::min(channels.size(), start + fetchGroupSize); ++i)
            group.push_back(loadChannelProgrammes(channels.at(i).streamId));
        for (auto& fetch : group)
            co_await std::move(fetch);
        if (self)
            Q_EMIT programmesChanged();
    }
}

QCoro::Task<> GuideState::loadChannelProgrammes(qint64 streamId)
{
    // A channel that already has an entry is not asked again, and that includes one whose request
    // failed, since the failure is stored as an empty list.
    if (m_programmes.contains(streamId) || !m_client)
        co_return;
    QPointer self(this);
    std::shared_ptr<PlaylistClient> client = m_client;
    EpgProgramList programmes;
    try {
        auto asking = client->getShortEpg(streamId, programmesPerChannel);
        programmes = co_await std::move(asking);
    } catch (const std::exception&) {
        // A channel whose guide fails shows an empty row.
    }
    if (self)
        m_programmes.insert(streamId, programmes);
}

const EpgProgramList* GuideState::programmesOf(qint64 streamId) const
{
    const auto found = m_programmes.constFind(streamId);
    // Null means not arrived, an empty list means arrived with nothing. The pointer leads into the
    // hash, so a later insert may invalidate it; don't keep it across a wait.
    return found == m_programmes.constEnd() ? nullptr : &found.value();
}

QString GuideState::reminderKey(qint64 streamId, const EpgProgram& program)
{
    return QString::number(streamId) + QLatin1Char('_') + QString::number(program.start.toMSecsSinceEpoch());
}

int GuideState::reminderId(const EpgProgram& program, const QString& key)
{
    const QString source = program.id.isEmpty() ? key : program.id;
    // Widened to 64 bits before abs() because the lowest 32-bit value has no positive counterpart:
    // -2147483648 gives 83648.
    return int(std::abs(qint64(stableHash(source))) % 100'000);
}

void GuideState::setReminder(const EpgProgram& program, const LiveChannel& channel)
{
    const QString key = reminderKey(channel.streamId, program);
    const int id = reminderId(program, key);
    // The spawned wait gets its texts by value and refers to the notification service and the
    // clock, so those two must outlive it; the guide need not.
    spawn(scheduleEpgReminder(
              m_services.notifications, m_services.clock, channel.shownName(), id, program.title, program.start),
        logTag);
    // Recorded at once, without waiting for the notification, so hasReminder() is already true
    // when programmesChanged() makes the view look again.
    m_reminderKeys.insert(key);
    Q_EMIT programmesChanged();
    Q_EMIT messageShown(
        QStringLiteral("Reminder set for \"") + program.title + QStringLiteral("\" at ") + program.timeRangeLabel(),
        std::chrono::seconds(2));
}

QCoro::Task<> scheduleEpgReminder(
    NotificationService& notifications, Clock& clock, QString channelName, int id, QString title, QDateTime start)
{
    auto initializing = notifications.ensureInitialized();
    co_await std::move(initializing);
    const NotificationService::Channel channel = NotificationService::epgReminders();
    const QString heading = QStringLiteral("Starting Soon: ") + title;
    // Read after the initialisation, so the time that took is not added to the delay.
    const qint64 nowMs = clock.nowMs();
    const qint64 remindAtMs = start.toMSecsSinceEpoch() - std::chrono::milliseconds(GuideState::reminderLead).count();
    // For a 20:00 start, 19:50 is past the 19:45 mark and notifies at once, while 20:00 or later
    // shows nothing. Exactly 19:45 goes on below with a delay of zero.
    if (remindAtMs < nowMs) {
        // Too late for the fifteen minutes: say it now, unless the programme has begun.
        if (start.toMSecsSinceEpoch() > nowMs) {
            auto showing
                = notifications.show(channelName + QStringLiteral(" - starts at ") + clockText(start.toLocalTime()),
                    channel.id, channel.name, id, heading);
            co_await std::move(showing);
        }
        co_return;
    }
    const qint64 delayMs = remindAtMs - nowMs;
    std::fprintf(stderr, "Scheduled EPG reminder #%d for \"%s\" in %lldm\n", id, qPrintable(title),
        static_cast<long long>(delayMs / 60'000));
    // Set at 18:00 for a 20:00 start, this sleeps 105 minutes.
    auto waiting = clock.sleep(std::chrono::milliseconds(delayMs));
    co_await std::move(waiting);
    auto showing = notifications.show(
        channelName + QStringLiteral(" - starts in 15 minutes"), channel.id, channel.name, id, heading);
    co_await std::move(showing);
}
