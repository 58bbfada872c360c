/*
 * Reads two stored player settings and forces each into its allowed range.
 */
#include "playback/screen/PlayerPreferences.h"

#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <algorithm>

int PlayerPreferences::bufferMb(const PreferenceStore& preferences)
{
    // Clamped while still 64 bits wide, since narrowing to int first could turn a huge value into
    // a small or negative one.
    return int(std::clamp<qint64>(PreferenceKeys::settingBufferSize.readInt(preferences), minBufferMb, maxBufferMb));
}

int PlayerPreferences::skipSeconds(const PreferenceStore& preferences)
{
    return int(
        std::clamp<qint64>(PreferenceKeys::settingSkipDuration.readInt(preferences), minSkipSeconds, maxSkipSeconds));
}
