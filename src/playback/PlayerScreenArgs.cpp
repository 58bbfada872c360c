/*
 * A screen counts as live by its stream id or its address.
 */
#include "playback/PlayerScreenArgs.h"

#include "playback/StreamUrl.h"

bool PlayerScreenArgs::isLiveScreen() const
{
    return liveStreamId.has_value() || isLiveStreamUrl(url);
}
