#pragma once

#include "core/records/EpgProgram.h"
#include "core/records/LiveChannel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>
#include <memory>

class CatalogDatabase;
class Clock;
class NotificationService;
class PlaylistClient;

// The state of the programme guide: every live channel (from the catalog database, or the provider when the
// database has none), each channel's short guide fetched five channels at a time, and a time window of twelve
// and a half hours around the moment the screen opened, on a scale of four units per minute (a unit is a pixel of
// a 1280x720 window; the grid sets the zoom that turns units into its window's pixels). Reminders set
// from it notify fifteen minutes before a programme starts, for as long as the process runs.
class GuideState : public QObject
{
    Q_OBJECT
public:
    static constexpr int pixelsPerMinute = 4;
    static constexpr int slotMinutes = 30;
    static constexpr int slotWidth = slotMinutes * pixelsPerMinute;
    static constexpr int rowHeight = 56;
    static constexpr int headerHeight = 40;
    static constexpr int programmesPerChannel = 20;
    static constexpr int fetchGroupSize = 5;
    static constexpr std::chrono::minutes reminderLead { 15 };

    struct Services
    {
        CatalogDatabase& database;
        Clock& clock;
        NotificationService& notifications;
    };

    GuideState(Services services, std::shared_ptr<PlaylistClient> client, QObject* parent = nullptr);
    ~GuideState() override;

    // Fixes now and the window, and starts loading the channels (and then their programmes).
    void onStart();

    // The window around a moment: from (hour - 6):00 to (hour + 6):30 local time, across days as the calendar
    // goes.
    static QDateTime windowStartFor(const QDateTime& now);
    static QDateTime windowEndFor(const QDateTime& now);

    // The moment the screen opened: where the present-time line stands.
    const QDateTime& now() const { return m_now; }
    // The present moment, for what is airing and what is still to come.
    QDateTime currentTime() const;
    const QDateTime& windowStart() const { return m_windowStart; }
    const QDateTime& windowEnd() const { return m_windowEnd; }
    // The start of every half-hour slot before the window's end.
    QList<QDateTime> timeSlots() const;
    // Pixels per unit of the geometry below (at least 1): the window's scale, set by the view that draws it.
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }
    // The geometry in pixels at the zoom: a channel's row, the time header, a half-hour slot.
    int rowPixels() const;
    int headerPixels() const;
    int slotPixels() const;
    // Where a moment lies on the programme area: whole minutes from the window's start, times four, in pixels at
    // the zoom.
    int xOf(const QDateTime& time) const;
    int areaWidth() const { return xOf(m_windowEnd); }
    // The block of a programme: from max(0, x of its start), as wide as its whole minutes times four (at least
    // 2) at the zoom, a row high; none when it ends before the window or starts after it.
    std::optional<QRect> blockOf(const EpgProgram& program) const;
    // The blocks of one channel's programmes, index for index, as its row draws them. Providers' guides overlap
    // (a programme listed as starting before the previous one ends): the later programme wins its start, so an
    // earlier block ends where the next begins, and no block covers another. A block squeezed to nothing keeps
    // five minutes' width, pushing the next along, so that every programme stays in sight and in the arrows' walk.
    QList<std::optional<QRect>> rowBlocks(const EpgProgramList& programs) const;

    QCoro::Task<> loadChannels();
    QCoro::Task<> loadProgrammes();
    QCoro::Task<> loadChannelProgrammes(qint64 streamId);

    bool loading() const { return m_loading; }
    const LiveChannelList& channels() const { return m_channels; }
    // The programmes of a channel; none while they have not arrived.
    const EpgProgramList* programmesOf(qint64 streamId) const;

    static QString reminderKey(qint64 streamId, const EpgProgram& program);
    bool hasReminder(const QString& key) const { return m_reminderKeys.contains(key); }
    // "Reminder set for ..." is shown; the notification follows fifteen minutes before the start.
    void setReminder(const EpgProgram& program, const LiveChannel& channel);
    // 0 to 99,999, the same for the same programme.
    static int reminderId(const EpgProgram& program, const QString& key);

Q_SIGNALS:
    void channelsChanged();
    void programmesChanged();
    void messageShown(const QString& text, std::chrono::milliseconds duration);

private:
    Services m_services;
    std::shared_ptr<PlaylistClient> m_client;
    LiveChannelList m_channels;
    QHash<qint64, EpgProgramList> m_programmes;
    QSet<QString> m_reminderKeys;
    bool m_loading = true;
    qreal m_zoom = 1;
    QDateTime m_now;
    QDateTime m_windowStart;
    QDateTime m_windowEnd;
};

// Notifies "Starting Soon: <title>" on the guide's reminder channel fifteen minutes before start (or at once
// when that moment has passed but the programme has not begun; not at all once it has). The wait lives in this
// process only.
QCoro::Task<> scheduleEpgReminder(
    NotificationService& notifications, Clock& clock, QString channelName, int id, QString title, QDateTime start);
