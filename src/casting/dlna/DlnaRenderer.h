#pragma once

#include <QString>

// One DLNA media renderer found on the local network. Two renderers are the same device when their control URLs
// are equal.
struct DlnaRenderer
{
    // The friendly name from its description, or the description's host when it has none. Plain text.
    QString name;
    // The absolute URL of its AVTransport control endpoint.
    QString controlUrl;
    // The absolute URL of its ConnectionManager control endpoint; empty when its description names none.
    QString connectionManagerUrl {};

    friend bool operator==(const DlnaRenderer& a, const DlnaRenderer& b) { return a.controlUrl == b.controlUrl; }
};
