/*
 * Decides whether a screen is live, by stream id or URL.
 */
#include "playback/screen/PlayerScreenArgs.h"

#include "playback/screen/StreamUrl.h"

bool PlayerScreenArgs::isLiveScreen() const
{
    return liveStreamId.has_value() || isLiveStreamUrl(url);
}
