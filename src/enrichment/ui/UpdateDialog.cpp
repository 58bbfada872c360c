/*
 * Builds the content of the update dialog from an offer: heading, paragraphs and three buttons.
 * Each button ends the dialog with its Choice as an int (skip 0, later 1, open 2). The dialog
 * itself neither stores a skipped build nor opens a page; whoever shows it acts on the result.
 */
#include "enrichment/ui/UpdateDialog.h"

#include "core/i18n/Translations.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/window/AppWindow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

UpdateDialog::UpdateDialog(const UpdateOffer& offer, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("updateDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(QMargins(8, 4, 8, 4)));
    column->setSpacing(Theme::px(12));
    auto* heading = new StyledLabel(title(), theme().text.title);
    heading->setObjectName(QStringLiteral("updateTitle"));
    column->addWidget(heading);

    // The width limits give word wrap a sensible measure: short texts do not shrink the dialog and
    // long notes do not stretch it. The object name lets each paragraph be found.
    const auto paragraph = [column](const QString& name, const QString& text, const TextStyle& style) {
        auto* label = new StyledLabel(text, style);
        label->setObjectName(name);
        label->setWordWrap(true);
        label->setMinimumWidth(Theme::px(320));
        label->setMaximumWidth(Theme::px(460));
        // The service's notes are shown as they are, never as markup.
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    };
    paragraph(QStringLiteral("updateText"), availableText(offer), theme().text.body);
    // Without notes there is no label at all, so no empty gap is left between the paragraphs.
    if (!offer.notes.isEmpty())
        paragraph(QStringLiteral("updateNotes"), offer.notes, theme().text.body.withColor(theme().color.mutedText));
    paragraph(QStringLiteral("updateHow"), howText(offer), theme().text.body);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Theme::px(10));
    buttons->addStretch(1);
    const auto button
        = [this, buttons](const QString& name, const QString& text, const TileStyle& style, Choice choice) {
              auto* made = new TvButton(style, [this, choice] {
                  // After the key or click that chose has been handled.
                  QPointer self(this);
                  // A zero timer runs from the event loop, after the button's own handler has
                  // returned, so the button is not torn down while its click is still being
                  // processed. With the dialog as context the timer is dropped if the dialog is
                  // destroyed first.
                  QTimer::singleShot(0, this, [self, choice] {
                      if (self)
                          closeDialog(self, int(choice));
                  });
              });
              made->setObjectName(name);
              made->setText(text);
              made->setMinimumWidth(Theme::px(100));
              buttons->addWidget(made);
              return made;
          };
    button(
        QStringLiteral("updateSkip"), translate(QStringLiteral("common.skip")), theme().secondaryButton, Choice::skip);
    button(QStringLiteral("updateLater"), translate(QStringLiteral("common.later")), theme().secondaryButton,
        Choice::later);
    // Only the label depends on the kind of offer; a store page and a download both end with
    // Choice::open.
    auto* open = button(QStringLiteral("updateOpen"),
        translate(offer.isStore() ? QStringLiteral("update.openStore") : QStringLiteral("update.now")),
        theme().primaryButton, Choice::open);
    // Enter on the freshly opened dialog therefore picks the update, not "Skip".
    open->setAutofocus(true);
    column->addLayout(buttons);
}

QString UpdateDialog::title()
{
    return translate(QStringLiteral("update.title"));
}

// Both versions go into the translated sentence by name, so each language can place them in its
// own order.
QString UpdateDialog::availableText(const UpdateOffer& offer)
{
    return translate(QStringLiteral("update.body"),
        { { QStringLiteral("version"), offer.version }, { QStringLiteral("current"), offer.currentVersion } });
}

// Only the mode "store" picks the store text; any other mode gets the sideload one.
QString UpdateDialog::howText(const UpdateOffer& offer)
{
    return translate(offer.isStore() ? QStringLiteral("update.store") : QStringLiteral("update.sideload"));
}
