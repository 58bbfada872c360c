#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class AppWindow;

// Picking one file to open, inside the program's window: the program's own browser (FilePicker), driven by the
// arrows, Select and Back as well as the mouse, drawn as a dialog over the screen (no second window, so the
// keyboard focus never leaves the program and returns to the control that opened it). Starts in folder (the
// user's home when empty or gone); completes with the chosen path, or nothing when cancelled or when the window
// went meanwhile.
QCoro::Task<std::optional<QString>> pickFileToOpen(AppWindow& window, QString folder);
// The same with a title of its own and only the files that nameFilters name ("Backups (*.json)").
QCoro::Task<std::optional<QString>> pickFileToOpen(
    AppWindow& window, QString folder, QString title, QStringList nameFilters);
