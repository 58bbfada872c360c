#pragma once

#include "platform/PreferenceStore.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <array>
#include <variant>

// Every key of the preference store, defined once with its type, its default and whether backups carry it.
// Code reads and writes preferences only through these definitions, never through retyped key texts.

enum class PreferenceKeyForm {
    whole, // the key is the name itself
    perProfile, // the active profile's id, "_" and the name (built by profileKey)
    prefix, // the name followed by a variable part (a scope, a stream id, an advisory key)
};

struct PreferenceKey
{
    using Type = PreferenceStore::ValueType;
    // std::monostate: no default (the value is absent, or made at run time, until something stores one).
    using Default = std::variant<std::monostate, QLatin1StringView, qint64, bool, double>;

    QLatin1StringView name;
    Type type;
    Default fallback;
    PreferenceKeyForm form = PreferenceKeyForm::whole;
    // 1 to 19: the position among the backup's fixed keys; 0: not a fixed backup key.
    int backupPosition = 0;

    QString key() const { return QString(name); }
    // The key of a prefix form: the name followed by the variable part.
    QString key(const QString& variablePart) const { return QString(name) + variablePart; }
    bool isBackedUp() const { return backupPosition > 0 || form == PreferenceKeyForm::perProfile; }
    bool hasDefault() const { return !std::holds_alternative<std::monostate>(fallback); }

    // The stored value of a whole key, or the default (an empty value for keys without one).
    QString readText(const PreferenceStore& store) const;
    qint64 readInt(const PreferenceStore& store) const;
    bool readBool(const PreferenceStore& store) const;
    double readDouble(const PreferenceStore& store) const;
    QStringList readTextList(const PreferenceStore& store) const;
};

namespace PreferenceKeys {
using Type = PreferenceStore::ValueType;
using Form = PreferenceKeyForm;
using None = std::monostate;
using Text = QLatin1StringView;

// clang-format off
// Backed up, in the backup's order of fixed keys.
inline constexpr PreferenceKey playlistsList            {Text("playlists_list"),              Type::string,     None{},          Form::whole,      1};
inline constexpr PreferenceKey xtreamConfig             {Text("xtream_config"),               Type::string,     None{},          Form::whole,      2};
inline constexpr PreferenceKey profilesList             {Text("profiles_list"),               Type::stringList, None{},          Form::whole,      3};
inline constexpr PreferenceKey activeProfileId          {Text("active_profile_id"),           Type::string,     Text("default"), Form::whole,      4};
inline constexpr PreferenceKey settingBufferSize        {Text("setting_buffer_size"),         Type::integer,    qint64{32},      Form::whole,      5};
inline constexpr PreferenceKey settingSkipDuration      {Text("setting_skip_duration"),       Type::integer,    qint64{10},      Form::whole,      6};
inline constexpr PreferenceKey settingAutoplayNext      {Text("setting_autoplay_next"),       Type::boolean,    true,            Form::whole,      7};
inline constexpr PreferenceKey settingResumeLastChannel {Text("setting_resume_last_channel"), Type::boolean,    true,            Form::whole,      8};
inline constexpr PreferenceKey settingEpgUpdateInterval {Text("setting_epg_update_interval"), Type::integer,    qint64{12},      Form::whole,      9};
inline constexpr PreferenceKey settingEpgPastDays       {Text("setting_epg_past_days"),       Type::integer,    qint64{3},       Form::whole,      10};
inline constexpr PreferenceKey settingConfirmExit       {Text("setting_confirm_exit"),        Type::boolean,    true,            Form::whole,      11};
inline constexpr PreferenceKey lastLiveChannelUrl       {Text("last_live_channel_url"),       Type::string,     None{},          Form::whole,      12};
inline constexpr PreferenceKey lastLiveChannelName      {Text("last_live_channel_name"),      Type::string,     None{},          Form::whole,      13};
inline constexpr PreferenceKey autoplayNextEpisode      {Text("autoplay_next_episode"),       Type::boolean,    true,            Form::whole,      14};
inline constexpr PreferenceKey metadataLanguage         {Text("metadata_language"),           Type::string,     Text("auto"),    Form::whole,      15};
inline constexpr PreferenceKey playerVolume             {Text("player_volume"),               Type::real,       100.0,           Form::whole,      16};
inline constexpr PreferenceKey contentWarningShow       {Text("content_warning_show"),        Type::boolean,    true,            Form::whole,      17};
// The index of ContentFilterMode: 0 off, 1 family, 2 kidSafe, 3 custom.
inline constexpr PreferenceKey contentWarningMode       {Text("content_warning_mode"),        Type::integer,    qint64{0},       Form::whole,      18};
inline constexpr PreferenceKey contentWarningCustom     {Text("content_warning_custom"),      Type::stringList, None{},          Form::whole,      19};
inline constexpr PreferenceKey remotePairedDevices      {Text("remote_paired_devices"),       Type::stringList, None{},          Form::whole,      0};
inline constexpr PreferenceKey remoteSavedScreens       {Text("remote_saved_screens"),        Type::stringList, None{},          Form::whole,      0};

// Per profile, every profile's key backed up.
inline constexpr PreferenceKey watchHistory             {Text("watch_history"),               Type::stringList, None{},          Form::perProfile};
inline constexpr PreferenceKey favorites                {Text("favorites"),                   Type::stringList, None{},          Form::perProfile};

// Not backed up.
// Missing: the system language when the interface offers it, else "en".
inline constexpr PreferenceKey appUiLocale              {Text("app_ui_locale"),               Type::string,     None{}};
// "en" for English content only, "" for off.
inline constexpr PreferenceKey settingLangFilter        {Text("setting_lang_filter"),         Type::string,     Text("")};
inline constexpr PreferenceKey parentalPin              {Text("parental_pin"),                Type::string,     None{}};
inline constexpr PreferenceKey parentalEnabled          {Text("parental_enabled"),            Type::boolean,    false};
inline constexpr PreferenceKey parentalLockedCategories {Text("parental_locked_categories"),  Type::stringList, None{}};
inline constexpr PreferenceKey lastAutoBackupMs         {Text("last_auto_backup_ms"),         Type::integer,    qint64{0}};
inline constexpr PreferenceKey lastSyncTimestamp        {Text("last_sync_timestamp"),         Type::integer,    None{}};
inline constexpr PreferenceKey disclaimerAccepted       {Text("disclaimer_accepted"),         Type::boolean,    false};
// Followed by the scope: "s" and the series id for an episode, else "global". The subtitle value "off" means none.
inline constexpr PreferenceKey trackAudio               {Text("track_audio_"),                Type::string,     None{},          Form::prefix};
inline constexpr PreferenceKey trackSub                 {Text("track_sub_"),                  Type::string,     None{},          Form::prefix};
inline constexpr PreferenceKey downloadsMetadata        {Text("downloads_metadata"),          Type::stringList, None{}};
inline constexpr PreferenceKey downloadStorageLimitGb   {Text("download_storage_limit_gb"),   Type::real,       10.0};
inline constexpr PreferenceKey downloadExpiryHours      {Text("download_expiry_hours"),       Type::integer,    qint64{48}};
inline constexpr PreferenceKey downloadDisclaimerShown  {Text("download_disclaimer_shown"),   Type::boolean,    false};
// Followed by the stream id.
inline constexpr PreferenceKey langProbe                {Text("lang_probe_"),                 Type::string,     None{},          Form::prefix};
// Followed by the advisory key.
inline constexpr PreferenceKey contentWarningCache      {Text("cw_"),                         Type::string,     None{},          Form::prefix};
// Made on first use.
inline constexpr PreferenceKey kelvoraDeviceId          {Text("kelvora_device_id"),           Type::string,     None{}};
// Missing: the configured built-in endpoint.
inline constexpr PreferenceKey metadataWorkerUrl        {Text("metadata_worker_url"),         Type::string,     None{}};
inline constexpr PreferenceKey updateSkipBuild          {Text("update_skip_build"),           Type::integer,    qint64{-1}};
// Made on first use.
inline constexpr PreferenceKey remoteClientId           {Text("remote_client_id"),            Type::string,     None{}};
// Obsolete: removed at start-up.
inline constexpr PreferenceKey vovApiKey                {Text("vov_api_key"),                 Type::string,     None{}};

// Every key above, in the table's order.
inline constexpr std::array all{
    &playlistsList, &xtreamConfig, &profilesList, &activeProfileId,
    &settingBufferSize, &settingSkipDuration, &settingAutoplayNext, &settingResumeLastChannel,
    &settingEpgUpdateInterval, &settingEpgPastDays, &settingConfirmExit, &lastLiveChannelUrl,
    &lastLiveChannelName, &autoplayNextEpisode, &metadataLanguage, &playerVolume,
    &contentWarningShow, &contentWarningMode, &contentWarningCustom, &remotePairedDevices,
    &remoteSavedScreens, &watchHistory, &favorites, &appUiLocale,
    &settingLangFilter, &parentalPin, &parentalEnabled, &parentalLockedCategories,
    &lastAutoBackupMs, &lastSyncTimestamp, &disclaimerAccepted, &trackAudio,
    &trackSub, &downloadsMetadata, &downloadStorageLimitGb, &downloadExpiryHours,
    &downloadDisclaimerShown, &langProbe, &contentWarningCache, &kelvoraDeviceId,
    &metadataWorkerUrl, &updateSkipBuild, &remoteClientId, &vovApiKey,
};
// clang-format on

// The backup's 19 fixed keys, in the backup's order. The phone remote's pairing tokens and saved screens are
// not among them: a backup file is a plain copy in the documents folder, and a token restored on another
// machine would let the old phone in.
QStringList backupFixedKeys();
// The definition of a whole key by its text, or nullptr.
const PreferenceKey* find(const QString& key);
} // namespace PreferenceKeys
