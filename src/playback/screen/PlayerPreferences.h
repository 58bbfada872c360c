#pragma once

class PreferenceStore;

// The player's stored settings as the player takes them: read at their stored width and kept within what the
// player can use, so that a damaged or hand-made value (from a restored file, say) neither wraps around nor gives
// libmpv a buffer of nothing. The settings screen shows these same values.
namespace PlayerPreferences {

inline constexpr int minBufferMb = 1;
inline constexpr int maxBufferMb = 1024;
inline constexpr int minSkipSeconds = 1;
inline constexpr int maxSkipSeconds = 3600;

// The on-demand buffer in MiB.
int bufferMb(const PreferenceStore& preferences);
// The seek step of the skip keys, in seconds.
int skipSeconds(const PreferenceStore& preferences);

} // namespace PlayerPreferences
