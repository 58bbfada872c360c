/*
 * Remembers the viewer's audio and subtitle choice and selects the matching tracks again when the
 * player reports an item's track lists. The choice is saved per series, or in one global scope, as
 * a language or else a track id. restoreRememberedTracks loads it, startItem makes it due again
 * for a new item, and reapplyTracks carries it out once for each kind. A choice by the viewer
 * replaces the remembered one, is saved and goes straight to the player. The audio label and video
 * size are kept here too, with changed() telling listeners of news.
 */
#include "playback/tracks/TrackMemory.h"

#include "core/log/AppLog.h"
#include "platform/AppException.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"
#include "playback/player/PlayerBackend.h"
#include "playback/tracks/TrackNaming.h"

namespace {
const QString audioKeyPrefix = QStringLiteral("track_audio_");
const QString subtitleKeyPrefix = QStringLiteral("track_sub_");
// Saved in place of a track value, so that subtitles turned off differ from an empty value, which
// means nothing was saved.
const QString offValue = QStringLiteral("off");
const QString playerTag = QStringLiteral("player");
const QString missDash = QString::fromUtf8("\" yet \xE2\x80\x94 have ");
} // namespace

TrackMemory::TrackMemory(
    PlayerBackend& player, PreferenceStore& preferences, ScopeSource scope, LogSink log, QObject* parent)
    : QObject(parent)
    , m_player(&player)
    , m_preferences(preferences)
    , m_scope(std::move(scope))
    , m_log(std::move(log))
{
    // With a default sink in place, m_log can be called everywhere without a test.
    if (!m_log)
        m_log = [](const QString& line) { AppLog::log(playerTag, line); };
    connect(&player, &PlayerBackend::tracksChanged, this, &TrackMemory::onTracksReported);
    // Choosing another track changes only the selection, not the reported list: without this the information
    // line kept naming the track the item started with.
    connect(&player, &PlayerBackend::currentTracksChanged, this, &TrackMemory::onCurrentTracksChanged);
    connect(&player, &PlayerBackend::videoWidthChanged, this, &TrackMemory::onVideoWidth);
    connect(&player, &PlayerBackend::videoHeightChanged, this, &TrackMemory::onVideoHeight);
}

// The screen's series wins over the item's, and ids below 1 count as none: (42, 7) gives "s42",
// (0, 7) gives "s7" and (0, 0) gives "global". The result is part of the stored keys, so changing
// its form would lose saved choices.
QString TrackMemory::scopeFor(qint64 screenSeriesId, qint64 currentItemSeriesId)
{
    if (screenSeriesId >= 1)
        return QStringLiteral("s") + QString::number(screenSeriesId);
    if (currentItemSeriesId >= 1)
        return QStringLiteral("s") + QString::number(currentItemSeriesId);
    return QStringLiteral("global");
}

// The language comes first because it can be found again in another item, whose track ids may be
// different. The id serves only tracks without a language.
QString TrackMemory::trackMemoryValue(const TrackDescription& track)
{
    if (track.language && !track.language->isEmpty())
        return *track.language;
    return track.id;
}

// Belongs before the new item's tracks are reported: with the applied flags still set,
// reapplyTracks would pass over them. The remembered choices themselves stay.
void TrackMemory::startItem()
{
    m_audioApplied = false;
    m_subtitleApplied = false;
    m_audioMissLogged = false;
    m_subtitleMissLogged = false;
}

QCoro::Task<> TrackMemory::restoreRememberedTracks()
{
    const QString scope = m_scope();
    const QString audio = m_preferences.stringOr(audioKeyPrefix + scope, QString());
    const QString subtitle = m_preferences.stringOr(subtitleKeyPrefix + scope, QString());
    if (!audio.isEmpty())
        m_rememberedAudio = TrackDescription { audio, std::nullopt, audio };
    if (subtitle == offValue)
        m_rememberedSubtitle = offTrack();
    else if (!subtitle.isEmpty())
        m_rememberedSubtitle = TrackDescription { subtitle, std::nullopt, subtitle };
    if (audio.isEmpty() && subtitle.isEmpty())
        co_return;
    m_log(QStringLiteral("restored tracks for ") + scope + QStringLiteral(": audio=") + audio + QStringLiteral(" sub=")
        + subtitle);
    // The player may have reported its tracks before the choice was loaded, and no further report
    // need follow.
    if (m_player)
        reapplyTracks(m_player->tracks());
}

// An argument without a value leaves that kind's saved choice as it is, so audio and subtitles can
// be stored separately.
void TrackMemory::rememberTracks(const std::optional<QString>& audio, const std::optional<QString>& subtitle)
{
    // A failed write keeps the choice for this screen only; nobody waits for it.
    try {
        const QString scope = m_scope();
        if (audio)
            m_preferences.setString(audioKeyPrefix + scope, *audio);
        if (subtitle)
            m_preferences.setString(subtitleKeyPrefix + scope, *subtitle);
    } catch (const std::exception& error) {
        m_log(QStringLiteral("track memory not saved: ") + QString::fromUtf8(error.what()));
    }
}

std::optional<TrackDescription> TrackMemory::match(
    const QList<TrackDescription>& candidates, const TrackDescription& remembered)
{
    // Searches all candidates by language before trying any id, and the first hit wins. For a
    // remembered "fre" among 1 (eng), 2 (fre) and 3 (fre) the result is 2. Languages are compared
    // exactly, so "fr" does not match "fre".
    if (remembered.language) {
        for (const auto& candidate : candidates) {
            if (candidate.language == remembered.language)
                return candidate;
        }
    }
    for (const auto& candidate : candidates) {
        if (candidate.id == remembered.id)
            return candidate;
    }
    return std::nullopt;
}

QString TrackMemory::candidateValues(const QList<TrackDescription>& candidates)
{
    QStringList values;
    for (const auto& candidate : candidates)
        values << trackMemoryValue(candidate);
    return values.join(QStringLiteral(", "));
}

// May run several times per item, as the player can report its lists more than once. Each kind is
// settled by its own applied flag, after which later reports leave the selection alone.
void TrackMemory::reapplyTracks(const TrackLists& tracks)
{
    QList<TrackDescription> audioCandidates;
    for (const auto& track : tracks.audio) {
        if (!track.isNone())
            audioCandidates << track;
    }
    QList<TrackDescription> subtitleCandidates;
    for (const auto& track : tracks.subtitle) {
        if (!track.isNone() && !track.isAuto())
            subtitleCandidates << track;
    }

    // An empty list is no miss: the choice stays due for a later report and nothing is logged.
    if (!m_audioApplied && m_rememberedAudio && !audioCandidates.isEmpty()) {
        if (const auto taken = match(audioCandidates, *m_rememberedAudio)) {
            m_audioApplied = true;
            // A track already playing counts as applied, but the player is not asked to select it
            // again.
            if (!m_player || m_player->currentAudioTrack().id != taken->id) {
                m_log(QStringLiteral("reapply audio ") + trackMemoryValue(*taken));
                selectAudio(*taken);
            }
        } else if (!m_audioMissLogged) {
            // Only the message is limited to once per item. The applied flag stays false, so a
            // later list that has the track can still satisfy the choice.
            m_audioMissLogged = true;
            m_log(QStringLiteral("no audio track matches \"") + m_rememberedAudio->language.value_or(QString())
                + missDash + candidateValues(audioCandidates));
        }
    }

    if (!m_subtitleApplied && m_rememberedSubtitle) {
        // Turning subtitles off needs no candidate, so it is handled before the test for an empty
        // list.
        if (m_rememberedSubtitle->isNone()) {
            m_subtitleApplied = true;
            selectSubtitle(TrackDescription::none());
            return;
        }
        if (subtitleCandidates.isEmpty())
            return;
        if (const auto taken = match(subtitleCandidates, *m_rememberedSubtitle)) {
            m_subtitleApplied = true;
            if (!m_player || m_player->currentSubtitleTrack().id != taken->id) {
                m_log(QStringLiteral("reapply subtitle ") + trackMemoryValue(*taken));
                selectSubtitle(*taken);
            }
        } else if (!m_subtitleMissLogged) {
            m_subtitleMissLogged = true;
            m_log(QStringLiteral("no subtitle track matches \"") + m_rememberedSubtitle->language.value_or(QString())
                + missDash + candidateValues(subtitleCandidates));
        }
    }
}

void TrackMemory::onTracksReported(const TrackLists& tracks)
{
    reapplyTracks(tracks);
    const TrackDescription current = m_player ? m_player->currentAudioTrack() : TrackDescription::automatic();
    // Computed even when the selection did not change, because the label also depends on the
    // reported list.
    m_audioLabel = currentAudioLabel(tracks.audio, current);
    Q_EMIT changed();
}

void TrackMemory::onCurrentTracksChanged(const TrackDescription& audio)
{
    if (!m_player)
        return;
    const QString label = currentAudioLabel(m_player->tracks().audio, audio);
    // Listeners are told only of a label that really differs, so a change of the subtitle track
    // alone causes no redraw here.
    if (label == m_audioLabel)
        return;
    m_audioLabel = label;
    Q_EMIT changed();
}

void TrackMemory::onVideoWidth(std::optional<int> width)
{
    // A report without a value keeps the last known size instead of blanking it.
    if (!width)
        return;
    m_videoWidth = width;
    Q_EMIT changed();
}

void TrackMemory::onVideoHeight(std::optional<int> height)
{
    if (!height)
        return;
    m_videoHeight = height;
    Q_EMIT changed();
}

void TrackMemory::chooseAudioTrack(const TrackDescription& track)
{
    // Replaces the remembered track before anything is sent, so a track report arriving later
    // works with the new choice and not the old one. The full description is kept here, while the
    // store gets only its language or id.
    m_rememberedAudio = track;
    const QString value = trackMemoryValue(track);
    rememberTracks(value, std::nullopt);
    m_log(QStringLiteral("audio track -> ") + value);
    selectAudio(track);
}

void TrackMemory::chooseSubtitleTrack(const TrackDescription& track)
{
    m_rememberedSubtitle = track;
    const QString value = trackMemoryValue(track);
    rememberTracks(std::nullopt, value);
    m_log(QStringLiteral("subtitle track -> ") + value);
    selectSubtitle(track);
}

void TrackMemory::turnSubtitlesOff()
{
    // Remembered like a track choice, so reapplyTracks turns subtitles off for the following items
    // as well.
    m_rememberedSubtitle = offTrack();
    rememberTracks(std::nullopt, offValue);
    selectSubtitle(TrackDescription::none());
}

namespace {
// A selection nobody waits for: a refusal (the player closed meanwhile) is logged, not treated as a crash.
QCoro::Task<> sendSelection(QCoro::Task<> selection, TrackMemory::LogSink log)
{
    // Both parameters are held by value in the coroutine, so the log still works if the
    // TrackMemory is destroyed during the wait. Exceptions other than AppException are not caught
    // here and pass on to the spawned task.
    try {
        co_await std::move(selection);
    } catch (const AppException& error) {
        log(QString::fromLatin1("track selection failed: ") + error.message());
    }
}
} // namespace

void TrackMemory::selectAudio(const TrackDescription& track)
{
    // Does nothing without a player; the remembered and saved choice is not affected by that.
    if (m_player)
        spawn(sendSelection(m_player->setAudioTrack(track), m_log), playerTag);
}

void TrackMemory::selectSubtitle(const TrackDescription& track)
{
    if (m_player)
        spawn(sendSelection(m_player->setSubtitleTrack(track), m_log), playerTag);
}
