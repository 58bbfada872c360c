/*
 * Builds the consent panel, shows it as a dialog and turns the way it was closed into a yes or no.
 * Both buttons only close the panel with a bool; that value comes back as the result of the
 * awaited dialog, and the last line decides what counts as consent.
 */
#include "downloads/ui/RecordingConsentDialog.h"

#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QCoro::Task<bool> askRecordingConsent(QWidget* context)
{
    AppWindow* window = context ? AppWindow::of(context) : nullptr;
    // Without a window there is nowhere to ask, so the answer is no and no panel is built.
    if (!window)
        co_return false;
    const Theme& look = theme();
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("recordingConsent"));
    panel->setMaximumWidth(Theme::px(460));
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(look.space.l);
    column->addWidget(new StyledLabel(QStringLiteral("Local Recording"), look.text.title));
    auto* text = new StyledLabel(
        QStringLiteral("Recording saves a stream you are authorized to access to this device only, for your personal "
                       "use. Kelvora does not provide any content and does not copy or redistribute media. "
                       "Recordings stay on this device and automatically expire after the configured period."),
        look.text.body.withColor(look.color.lightText));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new TvButton(look.secondaryButton.withHeight(44), [panel] { closeDialog(panel, false); });
    cancel->setObjectName(QStringLiteral("consentCancel"));
    cancel->setText(QStringLiteral("Cancel"));
    auto* agree = new TvButton(look.primaryButton.withHeight(44), [panel] { closeDialog(panel, true); });
    agree->setObjectName(QStringLiteral("consentAgree"));
    agree->setText(QStringLiteral("I Understand"));
    // The initial focus is asked for on the agreeing button; the clear-all dialog of the
    // saved-content screen asks for it on Cancel.
    agree->setAutofocus(true);
    row->addWidget(cancel);
    row->addWidget(agree);
    column->addLayout(row);
    QCoro::Task<QVariant> showing = window->showDialog(panel);
    const QVariant answer = co_await std::move(showing);
    // The type is checked first because toBool() alone also turns other values into true, such as
    // the text "yes". A dialog closed without a value gives an invalid QVariant and so false.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}
