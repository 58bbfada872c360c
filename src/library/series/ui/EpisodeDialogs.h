#pragma once

#include "library/series/EpisodeRecordings.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// The dialogs of the pages that record episodes, shown over the window that holds page.
namespace EpisodeDialogs {

// The menu of a running recording: "pause", "restart" or "cancel"; empty when closed otherwise.
QCoro::Task<QString> askRecordingMenu(QWidget* page);
// Shows a 4-second snackbar over the window that holds page (nothing without one).
void showSnackbar(QWidget* page, const QString& text);
// Fills the hooks an opener left empty with the page's own consent dialog and snackbar.
EpisodeRecordings::Hooks withPageHooks(EpisodeRecordings::Hooks hooks, QWidget* page);

} // namespace EpisodeDialogs
