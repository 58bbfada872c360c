#pragma once

#include "platform/AppException.h"

// Ends a cast request that a newer one (or a stop) overtook before it was carried out. The newer request speaks
// for itself, so this is never shown as a failure: the user did not fail to cast, they changed their mind.
class CastReplaced : public AppException
{
public:
    CastReplaced()
        : AppException(QStringLiteral("Cast replaced by a newer request."))
    {
    }
};
