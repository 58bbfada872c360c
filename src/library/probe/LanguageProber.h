#pragma once

#include "library/probe/StreamLanguages.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// What a details page asks for a stream's audio and subtitle languages; StreamLanguageProbe is the working one.
class LanguageProber
{
public:
    virtual ~LanguageProber() = default;

    // The stream's languages; none when unknown. Runs on the event loop.
    virtual QCoro::Task<std::optional<StreamLanguages>> probeStreamLanguages(QString url) = 0;
};
