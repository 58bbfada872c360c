#pragma once

#include <QCoroTask>

class QWidget;

// The one-time "Local Recording" consent that the details pages ask before their first recording, over the
// window that holds context: true only through "I Understand"; "Cancel", Back or no window give false. The
// caller records that it was agreed to (DownloadManager::markDownloadDisclaimerShown).
QCoro::Task<bool> askRecordingConsent(QWidget* context);
