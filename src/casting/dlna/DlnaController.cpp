/*
 * Runs one DLNA cast from start to end: cast() stops the current renderer, exposes the stream at
 * the relay, sends SetAVTransportURI and Play, then seeks to the resume point while a timer polls
 * state and position. A cast or a stop raises m_castGeneration, and work that was waiting compares
 * its own number with it before going on. m_castInProgress makes a second cast wait until the
 * first has left and makes poll() skip its tick. The controller may be deleted during a wait, so
 * coroutines that use members afterwards check a QPointer first.
 */
#include "casting/dlna/DlnaController.h"

#include "casting/dlna/DlnaMediaRelay.h"
#include "casting/dlna/DlnaProtocolInfo.h"
#include "casting/dlna/DlnaSoap.h"
#include "casting/dlna/TsCalibration.h"
#include "casting/relay/CastRelayServer.h"
#include "core/log/AppLog.h"
#include "platform/Clock.h"
#include "platform/SignalWait.h"
#include "platform/Spawn.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

const QString tag = QStringLiteral("dlna");
constexpr auto pollInterval = 8s;
// With 1.3 s before each try, a renderer gets about 45 seconds to start playing, plus the time its
// answers take.
constexpr int resumeTries = 35;
constexpr auto resumeTryDelay = 1300ms;
constexpr auto resumeSettleDelay = 600ms;
constexpr auto resumeLandDelay = 2s;
// Below these the stream starts where the user is anyway, or close enough.
constexpr double minCalibratedPosition = 10;
constexpr double minResumePosition = 5;
// A renderer that stops this close to the end has simply finished.
constexpr double endedFraction = 0.97;
// An unknown duration is 0, and then any position past 0 would lie beyond the ended fraction; such
// casts are not judged by it.
constexpr double minEndedDuration = 60;
constexpr int maxAutoRecasts = 3;
constexpr qint64 mib = 1024 * 1024;

void logLine(const QString& message)
{
    AppLog::log(tag, message);
}

// Marks a cast request as carried out until it leaves, however it leaves.
class CastInProgress
{
public:
    CastInProgress(DlnaController* controller, bool& flag)
        : m_controller(controller)
        , m_flag(flag)
    {
        m_flag = true;
    }
    ~CastInProgress() { release(); }
    CastInProgress(const CastInProgress&) = delete;
    CastInProgress& operator=(const CastInProgress&) = delete;

    void release()
    {
        if (m_released) {
            return;
        }
        m_released = true;
        // m_flag is a member of the controller, so it must not be written once the controller is
        // gone.
        if (m_controller) {
            // Cleared before the signal, so a cast woken by it finds its loop condition already
            // false.
            m_flag = false;
            Q_EMIT m_controller->castRequestEnded();
        }
    }

private:
    QPointer<DlnaController> m_controller;
    bool& m_flag;
    bool m_released = false;
};

} // namespace

DlnaCastSuperseded::DlnaCastSuperseded()
    : AppException(QStringLiteral("Cast replaced by a newer request."))
{
}

// m_ownedRelay is declared before m_relay and so is built first; swapping the two members would
// bind the reference through an empty pointer.
DlnaController::DlnaController(HttpClient& http, CastRelayServer& relay, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_ownedRelay(std::make_unique<CastRelayMediaRelay>(http, relay))
    , m_relay(*m_ownedRelay)
    , m_clock(Clock::system())
{
}

DlnaController::DlnaController(HttpClient& http, DlnaMediaRelay& relay, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_http(http)
    , m_relay(relay)
    , m_clock(clock)
{
}

// Defined here because the unique_ptr members need the complete relay and timer types to delete
// them.
DlnaController::~DlnaController() = default;

QCoro::Task<QList<DlnaRenderer>> DlnaController::discover()
{
    auto discovering = discoverRenderers(m_http, m_clock, m_ssdpOptions);
    co_return co_await std::move(discovering);
}

std::optional<DlnaRenderer> DlnaController::currentRenderer() const
{
    return m_renderer;
}

// Casting again to the same renderer emits nothing.
void DlnaController::setRenderer(std::optional<DlnaRenderer> renderer)
{
    if (renderer == m_renderer) {
        return;
    }
    m_renderer = std::move(renderer);
    Q_EMIT currentRendererChanged();
}

// While no renderer is current the comparison fails as well, since an empty optional equals no
// renderer.
bool DlnaController::isCurrent(const DlnaRenderer& renderer, quint64 generation) const
{
    return generation == m_castGeneration && m_renderer == renderer;
}

// The parameters are values because the coroutine is suspended during the request, when a caller's
// temporaries may already be gone.
QCoro::Task<QString> DlnaController::invoke(DlnaRenderer renderer, QString action, QString element)
{
    auto invoking = invokeAction(m_http, renderer, action, element);
    co_return co_await std::move(invoking);
}

QCoro::Task<std::optional<qint64>> DlnaController::positionInfo(DlnaRenderer renderer)
{
    auto asking
        = invoke(renderer, QStringLiteral("GetPositionInfo"), avTransportAction(QStringLiteral("GetPositionInfo")));
    const QString answer = co_await std::move(asking);
    co_return relTimeSeconds(answer);
}

QCoro::Task<QString> DlnaController::transportState(DlnaRenderer renderer)
{
    auto asking
        = invoke(renderer, QStringLiteral("GetTransportInfo"), avTransportAction(QStringLiteral("GetTransportInfo")));
    const QString answer = co_await std::move(asking);
    co_return currentTransportState(answer);
}

QCoro::Task<> DlnaController::cast(
    DlnaRenderer renderer, QString title, QString url, double positionSeconds, double durationSeconds)
{
    QPointer<DlnaController> self(this);
    // Raising the number before waiting is what ends the older cast: its next check sees the
    // mismatch and throws.
    const quint64 generation = ++m_castGeneration;
    if (m_castInProgress) {
        // The newest request is what the user wants; the older one ends at its next step, and this one waits for
        // it to leave so the two never talk to a renderer at the same time.
        logLine(QStringLiteral("cast requested while another is in progress — replacing it"));
    }
    // Several requests may wait here. If 2 and 3 wait for 1, then 2 finds that 3 is newer and
    // throws, while 3 goes on once the flag is down.
    while (m_castInProgress) {
        SignalWait<std::tuple<>> ended = waitForSignal(this, &DlnaController::castRequestEnded);
        co_await ended;
        if (!self || generation != m_castGeneration) {
            throw DlnaCastSuperseded();
        }
    }
    auto casting = castNow(renderer, title, url, positionSeconds, durationSeconds, generation);
    co_await std::move(casting);
}

QCoro::Task<> DlnaController::castNow(DlnaRenderer renderer, QString title, QString url, double positionSeconds,
    double durationSeconds, quint64 generation)
{
    QPointer<DlnaController> self(this);
    // self is tested first, as m_castGeneration cannot be read after the controller is gone. The
    // throw unwinds castNow(), and inProgress then lets the next request in.
    const auto checkStillWanted = [&] {
        if (!self || generation != m_castGeneration) {
            throw DlnaCastSuperseded();
        }
    };
    m_url = url;
    m_title = title;
    if (durationSeconds > 0) {
        m_durationSeconds = durationSeconds;
    }
    // There is no wait between the loop in cast() and this line, so two requests cannot both get
    // past the flag. An exception further down clears it through the destructor.
    CastInProgress inProgress(this, m_castInProgress);

    // This is the renderer of the cast before, possibly another device than the new one.
    if (m_renderer) {
        try {
            auto stopping = invoke(*m_renderer, QStringLiteral("Stop"), avTransportAction(QStringLiteral("Stop")));
            co_await std::move(stopping);
        } catch (const std::exception&) {
            // A renderer that cannot stop still takes the new stream.
        }
        checkStillWanted();
    }

    // The stream the renderer had (or an earlier request exposed and never got to play) is not served any more.
    m_relay.forgetLinks();
    // poll() adds m_shiftBaseSeconds to each position it reads, so a base left from the cast
    // before would falsify the positions of an unshifted stream.
    m_byteShiftMode = false;
    m_shiftBaseSeconds = 0;
    qint64 byteShift = 0;
    double resumePosition = positionSeconds;
    // Up to 10 s no calibration is tried: a start at 8 s is left to the resume seek below, and one
    // at 3 s plays from 0. The resume seek also takes over when calibration finds no offset.
    if (isTransportStreamUrl(url) && positionSeconds > minCalibratedPosition) {
        auto calibrating = calibrateTsOffset(m_http, m_clock, m_relay, url, durationSeconds, positionSeconds);
        const std::optional<qint64> offset = co_await std::move(calibrating);
        checkStillWanted();
        if (offset && *offset >= 1) {
            // Rounded down to a whole packet, so that the shifted stream begins on a packet
            // boundary: with packets of 188 bytes, 1000 becomes 940.
            byteShift = *offset - *offset % tsPacketBytes;
            m_byteShiftMode = true;
            // To the renderer the shifted stream begins at 0, so its real position is this base
            // plus what it reports: cast at 600 s and read as 25, it is at 625. For the same
            // reason resumePosition becomes 0, which skips the resume seek.
            m_shiftBaseSeconds = positionSeconds;
            resumePosition = 0;
            logLine(QStringLiteral("TS byte-shift seek (calibrated): %1s → %2MB")
                        .arg(std::llround(positionSeconds))
                        .arg(byteShift / mib));
        }
    }

    // The relay link and SetAVTransportURI are both given this type, so they agree on what the
    // stream is.
    auto typing = mediaTypeFor(renderer, url);
    const QString mediaType = co_await std::move(typing);
    checkStillWanted();
    // The control URL stays on the address that answered the search, so it names the renderer that will fetch.
    auto exposing = m_relay.expose(url, byteShift, QHostAddress(QUrl(renderer.controlUrl).host()), mediaType);
    const QString relayUrl = co_await std::move(exposing);
    checkStillWanted();

    // Play acts on the URI set before it, so it is sent only after this request has been answered.
    auto setting
        = invoke(renderer, QStringLiteral("SetAVTransportURI"), setAvTransportUriAction(relayUrl, title, mediaType));
    co_await std::move(setting);
    checkStillWanted();
    auto playing = invoke(renderer, QStringLiteral("Play"),
        avTransportAction(QStringLiteral("Play"), QStringLiteral("<Speed>1</Speed>")));
    co_await std::move(playing);
    checkStillWanted();

    setRenderer(renderer);
    // If the renderer stops before a poll has read a position, poll() casts again from here and
    // not from the start.
    m_lastPositionSeconds = positionSeconds;
    // Released before the resume seek, which can take most of a minute: a newer cast need not wait
    // for it, and poll() can work meanwhile.
    inProgress.release();
    startPolling();
    logLine(QStringLiteral("casting \"%1\" to %2").arg(title, renderer.name));

    if (resumePosition > minResumePosition) {
        auto resuming = resumeSeek(renderer, resumePosition, generation);
        co_await std::move(resuming);
    }
}

QCoro::Task<QString> DlnaController::mediaTypeFor(DlnaRenderer renderer, QString url)
{
    if (!isTransportStreamUrl(url)) {
        co_return relayContentType(url);
    }
    if (const auto known = m_transportStreamTypes.constFind(renderer.controlUrl);
        known != m_transportStreamTypes.cend()) {
        co_return *known;
    }
    QPointer<DlnaController> self(this);
    // The type for an empty list is the fallback when the renderer's list cannot be fetched.
    QString mediaType = transportStreamMediaType({});
    try {
        auto asking = sinkProtocolInfo(m_http, renderer);
        const QStringList sink = co_await std::move(asking);
        mediaType = transportStreamMediaType(sink);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("no protocol list from ") + renderer.name + QStringLiteral(": ")
            + AppException::messageOf(error));
    }
    // Without the controller there is no map left to store into. Otherwise the fallback is stored
    // just like a real answer, so a renderer that failed to answer is not asked again either.
    if (!self) {
        co_return mediaType;
    }
    // Asked once: the answer is the device's, and every cast and seek of a transport stream would ask again.
    m_transportStreamTypes.insert(renderer.controlUrl, mediaType);
    logLine(QStringLiteral("transport streams go to ") + renderer.name + QStringLiteral(" as ") + mediaType);
    co_return mediaType;
}

// Waits until the renderer plays, sends Seek, reads the position back and repeats until it is near
// the target. A stop or newer cast makes it return quietly instead of throwing. A failed request
// only uses up a try, and when the tries run out it also returns normally, so the cast still
// counts as done.
QCoro::Task<> DlnaController::resumeSeek(DlnaRenderer renderer, double positionSeconds, quint64 generation)
{
    QPointer<DlnaController> self(this);
    const qint64 target = std::llround(positionSeconds);
    // Renderers land on the nearest key frame, which for long films can be minutes away.
    const qint64 tolerance = std::clamp<qint64>(target / 10, 30, 240);
    for (int attempt = 0; attempt < resumeTries; ++attempt) {
        auto pausing = m_clock.sleep(resumeTryDelay);
        co_await std::move(pausing);
        if (!self || !isCurrent(renderer, generation)) {
            co_return;
        }
        try {
            auto asking = transportState(renderer);
            const QString state = co_await std::move(asking);
            if (!self || !isCurrent(renderer, generation)) {
                co_return;
            }
            // Any state but PLAYING uses up one try; it is logged on tries 0, 5, 10 and so on.
            if (state != QLatin1String("PLAYING")) {
                if (attempt % 5 == 0) {
                    logLine(QStringLiteral("waiting to seek: ") + state);
                }
                continue;
            }
            auto settling = m_clock.sleep(resumeSettleDelay);
            co_await std::move(settling);
            if (!self || !isCurrent(renderer, generation)) {
                co_return;
            }
            // The Seek action itself, also for a transport stream: seek() would cast such a stream again, and
            // that cast would start another resume seek.
            auto seeking = invoke(renderer, QStringLiteral("Seek"),
                avTransportAction(QStringLiteral("Seek"),
                    QStringLiteral("<Unit>REL_TIME</Unit><Target>%1</Target>").arg(formatHms(double(target)))));
            co_await std::move(seeking);
            auto landing = m_clock.sleep(resumeLandDelay);
            co_await std::move(landing);
            if (!self || !isCurrent(renderer, generation)) {
                co_return;
            }
            auto reading = positionInfo(renderer);
            const std::optional<qint64> position = co_await std::move(reading);
            // Checking self is enough here: the reading only decides whether to end, and an
            // overtaken cast is caught after the next delay.
            if (!self) {
                co_return;
            }
            // The tolerance is a tenth of the target, kept between 30 and 240 s. For a target of
            // 1200 s it is 120, so a reading of 1100 has landed and one of 1050 has not.
            if (position && std::abs(*position - target) < tolerance) {
                logLine(QStringLiteral("resumed at %1s (target %2s)").arg(*position).arg(target));
                co_return;
            }
            logLine(QStringLiteral("seek did not land (at %1s) — retrying")
                        .arg(position ? QString::number(*position) : QStringLiteral("null")));
        } catch (const std::exception&) {
            if (!self) {
                co_return;
            }
            logLine(QStringLiteral("resume-seek attempt %1: %2")
                        .arg(attempt)
                        .arg(AppLog::errorText(std::current_exception())));
        }
    }
    logLine(QStringLiteral("TV never confirmed resume seek — playing from 0"));
}

QCoro::Task<> DlnaController::recast(QString title, QString url)
{
    if (!m_renderer) {
        co_return;
    }
    // cast() takes the renderer by value, so a stop() that clears m_renderer meanwhile does not
    // pull it away.
    auto casting = cast(*m_renderer, title, url, 0, 0);
    co_await std::move(casting);
}

QCoro::Task<> DlnaController::seek(double positionSeconds)
{
    if (!m_renderer) {
        co_return;
    }
    // A renderer counts a shifted stream from its base, so a REL_TIME target would miss by that
    // much; a new cast works out a new shift.
    if (m_byteShiftMode || (m_url && isTransportStreamUrl(*m_url))) {
        if (!m_url || !m_title) {
            co_return;
        }
        logLine(QStringLiteral("TS seek via re-cast to %1s").arg(qint64(std::floor(positionSeconds))));
        auto casting = cast(*m_renderer, *m_title, *m_url, positionSeconds, m_durationSeconds);
        co_await std::move(casting);
        co_return;
    }
    auto seeking = invoke(*m_renderer, QStringLiteral("Seek"),
        avTransportAction(QStringLiteral("Seek"),
            QStringLiteral("<Unit>REL_TIME</Unit><Target>%1</Target>").arg(formatHms(positionSeconds))));
    co_await std::move(seeking);
}

QCoro::Task<> DlnaController::play()
{
    if (!m_renderer) {
        co_return;
    }
    auto playing = invoke(*m_renderer, QStringLiteral("Play"),
        avTransportAction(QStringLiteral("Play"), QStringLiteral("<Speed>1</Speed>")));
    co_await std::move(playing);
}

QCoro::Task<> DlnaController::pause()
{
    if (!m_renderer) {
        co_return;
    }
    auto pausing = invoke(*m_renderer, QStringLiteral("Pause"), avTransportAction(QStringLiteral("Pause")));
    co_await std::move(pausing);
}

QCoro::Task<> DlnaController::stop()
{
    // Timer, generation, renderer and links are all dealt with before the first wait, so poll()
    // cannot cast again while Stop is unanswered.
    cancelPolling();
    // A cast or resume seek still under way must not bring the renderer back.
    ++m_castGeneration;
    // Copied because the next line clears the member, and Stop still has to be sent to it.
    const std::optional<DlnaRenderer> renderer = m_renderer;
    setRenderer(std::nullopt);
    // Whatever the TV does with its Stop, the relay no longer serves it.
    m_relay.forgetLinks();
    if (!renderer) {
        co_return;
    }
    try {
        auto stopping = invoke(*renderer, QStringLiteral("Stop"), avTransportAction(QStringLiteral("Stop")));
        co_await std::move(stopping);
    } catch (const std::exception&) {
        // Forgotten anyway: the user asked to stop casting, and a TV that does not answer cannot be made to.
    }
}

void DlnaController::cancelPolling()
{
    if (m_pollTimer) {
        // The poll may be running inside the timer's own emission; it goes once that has returned.
        m_pollTimer->stop();
        // release() empties m_pollTimer at once, so startPolling() can put a new timer there while
        // the old one awaits deletion.
        m_pollTimer.release()->deleteLater();
    }
}

void DlnaController::startPolling()
{
    // Replacing the timer keeps a single one running and puts the first tick a full interval after
    // the cast.
    cancelPolling();
    m_pollTimer = m_clock.createTimer();
    m_pollTimer->setSingleShot(false);
    connect(m_pollTimer.get(), &ClockTimer::timeout, this, [this] { spawn(poll(), QStringLiteral("dlna poll")); });
    m_pollTimer->start(pollInterval);
}

QCoro::Task<> DlnaController::poll()
{
    QPointer<DlnaController> self(this);
    if (!m_renderer) {
        cancelPolling();
        co_return;
    }
    // castNow() itself stops the current renderer, and a tick in that phase would take the stop
    // for a breakdown.
    if (m_castInProgress) {
        co_return;
    }
    // Copied before the first wait, so an answer that arrives after a stop or a newer cast is
    // recognised as stale and dropped.
    const DlnaRenderer renderer = *m_renderer;
    const quint64 generation = m_castGeneration;
    try {
        auto asking = transportState(renderer);
        const QString state = co_await std::move(asking);
        if (!self || !isCurrent(renderer, generation)) {
            co_return;
        }
        if (state == QLatin1String("PLAYING") || state == QLatin1String("PAUSED_PLAYBACK")) {
            auto reading = positionInfo(renderer);
            const std::optional<qint64> position = co_await std::move(reading);
            if (!self || !isCurrent(renderer, generation)) {
                co_return;
            }
            if (position) {
                m_lastPositionSeconds = m_shiftBaseSeconds + double(*position);
            }
            // Seeing it play clears the count, so the limit applies to re-casts in a row with no
            // PLAYING tick between them.
            if (state == QLatin1String("PLAYING")) {
                m_autoRecastAttempts = 0;
            }
        } else if (state == QLatin1String("STOPPED") || state == QLatin1String("NO_MEDIA_PRESENT")) {
            // The timer keeps running at the limit, but nothing is cast from here until a tick has
            // seen PLAYING again.
            if (m_autoRecastAttempts >= maxAutoRecasts) {
                co_return;
            }
            // For a film of 6000 s, a stop after 5820 s counts as finished and is left alone.
            if (m_durationSeconds > minEndedDuration && m_lastPositionSeconds > endedFraction * m_durationSeconds) {
                co_return;
            }
            if (!m_url || !m_title) {
                co_return;
            }
            // Counted before the cast, so an attempt that fails counts too.
            ++m_autoRecastAttempts;
            logLine(QStringLiteral("smart-fix: TV %1 at %2s — auto re-cast (attempt %3)")
                        .arg(state)
                        .arg(std::llround(m_lastPositionSeconds))
                        .arg(m_autoRecastAttempts));
            auto casting = cast(renderer, *m_title, *m_url, m_lastPositionSeconds, m_durationSeconds);
            co_await std::move(casting);
        }
    } catch (const std::exception&) {
        // The next tick tries again.
    }
}
