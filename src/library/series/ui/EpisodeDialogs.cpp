#include "library/series/ui/EpisodeDialogs.h"

#include "core/ui/AppWindow.h"
#include "core/ui/StyledLabel.h"
#include "core/ui/Theme.h"
#include "core/ui/TvButton.h"
#include "platform/Spawn.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace EpisodeDialogs {

namespace {

const QString consentText = QStringLiteral(
    "Recording saves a stream you are authorized to access to this device only, for your personal use. Kelvora "
    "does not provide any content and does not copy or redistribute media. Recordings stay on this device and "
    "automatically expire after the configured period.");

} // namespace

QCoro::Task<bool> askRecordingConsent(QWidget* page)
{
    QPointer<AppWindow> window(AppWindow::of(page));
    if (!window)
        co_return false;
    const Theme& t = theme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("recordingConsent"));
    auto* column = new QVBoxLayout(content);
    column->setSpacing(t.space.l);
    column->addWidget(new StyledLabel(QStringLiteral("Local Recording"), t.text.title));
    auto* text = new StyledLabel(consentText, t.text.body);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPointer<QWidget> holder(content);
    auto* cancel = new TvButton(t.secondaryButton.withHeight(44), [window, holder] {
        if (window && holder)
            window->navigator().close(holder, false);
    });
    cancel->setObjectName(QStringLiteral("consentCancel"));
    cancel->setText(QStringLiteral("Cancel"));
    auto* agree = new TvButton(t.primaryButton.withHeight(44), [window, holder] {
        if (window && holder)
            window->navigator().close(holder, true);
    });
    agree->setObjectName(QStringLiteral("consentAgree"));
    agree->setText(QStringLiteral("I Understand"));
    agree->setAutofocus(true);
    buttons->addWidget(cancel);
    buttons->addWidget(agree);
    column->addLayout(buttons);
    const QVariant answer = co_await window->showDialog(content);
    co_return answer.userType() == QMetaType::Bool&& answer.toBool();
}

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
            if (window && holder)
                window->navigator().close(holder, word);
        });
        entry->setObjectName(QStringLiteral("menu_") + word);
        entry->setText(label);
        entry->setAutofocus(first);
        first = false;
        column->addWidget(entry);
    }
    const QVariant answer = co_await window->showBottomSheet(content);
    co_return answer.toString();
}

void showSnackbar(QWidget* page, const QString& text)
{
    if (AppWindow* window = AppWindow::of(page))
        spawn(window->showSnackbar(text), QStringLiteral("series"));
}

} // namespace EpisodeDialogs
