/*
 * Shows the recording menu and short messages over the window that holds a page, and supplies
 * these dialogs as hooks for recordings. The menu is a coroutine: a button closes the sheet with
 * its word, and that word comes back as the answer. Windows, pages and sheets are held through
 * QPointer, because they can be deleted while a dialog or a recording is still running.
 */
#include "library/series/ui/EpisodeDialogs.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"
#include "downloads/ui/RecordingConsentDialog.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace EpisodeDialogs {

QCoro::Task<QString> askRecordingMenu(QWidget* page)
{
    QPointer<AppWindow> window(AppWindow::of(page));
    if (!window)
        co_return QString();
    const Theme& t = theme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recordingMenu"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(t.space.s);
    QPointer<QWidget> holder(content);
    const QPair<QString, QString> entries[] = { { QStringLiteral("Pause"), QStringLiteral("pause") },
        { QStringLiteral("Restart from beginning"), QStringLiteral("restart") },
        { QStringLiteral("Cancel recording"), QStringLiteral("cancel") } };
    bool first = true;
    for (const auto& [label, word] : entries) {
        auto* entry = new TvButton(t.secondaryButton.withHeight(48), [window, holder, word] {
            // The button passes its word to close(), which ends the wait on the sheet below;
            // nothing is closed if the window or the sheet has gone.
            if (window && holder)
                window->navigator().close(holder, word);
        });
        entry->setObjectName(QStringLiteral("menu_") + word);
        entry->setText(label);
        // Only the first entry, Pause, asks for the focus when the sheet opens.
        entry->setAutofocus(first);
        first = false;
        column->addWidget(entry);
    }
    const QVariant answer = co_await window->showBottomSheet(content);
    // A sheet closed without a word gives an invalid QVariant, which becomes an empty text.
    co_return answer.toString();
}

void showSnackbar(QWidget* page, const QString& text)
{
    // The snackbar runs as a task of its own, so the caller does not wait for it to disappear.
    if (AppWindow* window = AppWindow::of(page))
        spawn(window->showSnackbar(text), QStringLiteral("series"));
}

EpisodeRecordings::Hooks withPageHooks(EpisodeRecordings::Hooks hooks, QWidget* page)
{
    // The hooks may be called after the page is gone; the guarded pointer lets them notice.
    QPointer<QWidget> target(page);
    if (!hooks.askConsent) {
        hooks.askConsent = [target]() -> QCoro::Task<bool> {
            // Without a page nobody can be asked, which counts as a refusal.
            if (!target)
                co_return false;
            co_return co_await askRecordingConsent(target);
        };
    }
    if (!hooks.showSnackbar) {
        hooks.showSnackbar = [target](QString text) {
            if (target)
                showSnackbar(target, text);
        };
    }
    return hooks;
}

} // namespace EpisodeDialogs
