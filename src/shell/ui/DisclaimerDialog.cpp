/*
 * Asks the user to accept the disclaimer and remembers the answer in the preferences.
 * showDisclaimerIfNeeded decides whether to ask, builds the dialog and shows it over the screen's
 * window. Pressing the agree tile runs the dialog's callback, which starts acceptDisclaimer: it
 * stores the acceptance first and closes the dialog one turn of the event loop later. Both
 * functions are coroutines that may outlast the widgets they were given, so they hold them through
 * QPointer; the preference store is held plainly and must outlive the dialog.
 */
#include "shell/ui/DisclaimerDialog.h"

#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/FocusableTile.h"
#include "core/ui/TvScrollArea.h"
#include "core/ui/WideLayout.h"
#include "platform/PreferenceKeys.h"
#include "platform/PreferenceStore.h"
#include "platform/Spawn.h"

#include <QCoroTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One key for the check and the write: if they differed, the dialog would come back after being
// accepted.
const QString acceptedKey = PreferenceKeys::disclaimerAccepted.key();

QString colorName(const QColor& color)
{
    // Gives #AARRGGBB, the form in which style sheets read a colour with its alpha; opaque white
    // is #ffffffff.
    return color.name(QColor::HexArgb);
}

} // namespace

QString DisclaimerDialog::titleText()
{
    return QStringLiteral("Disclaimer Notice");
}

QStringList DisclaimerDialog::bodyParagraphs()
{
    return {QStringLiteral("Kelvora is a media player only. It provides, hosts, and supplies no channels, streams, or "
                           "media of any kind, and is not affiliated with any content provider. Kelvora does not "
                           "endorse the use of illegal content sources."),
            QStringLiteral("To watch anything, you add your own playlist from a service you are authorized to use. "
                           "You are responsible for the content you access and for complying with the laws of your "
                           "country."),
            QStringLiteral("By continuing, you agree to our Terms of Service and Privacy Policy.")};
}

QString DisclaimerDialog::agreeText()
{
    return QStringLiteral("I Agree");
}

// The wide flag picks the larger set of sizes, and maxHeight caps the whole dialog. The callback
// may be empty and be set later, since the agree tile looks it up only when pressed.
DisclaimerDialog::DisclaimerDialog(std::function<void()> onAccept, bool wide, int maxHeight, QWidget* parent)
    : QWidget(parent)
    , m_onAccept(std::move(onAccept))
{
    const int margin = wide ? 32 : 24;
    const int iconTile = wide ? 56 : 48;
    const int iconSize = wide ? 28 : 24;
    const int titleSize = wide ? 22 : 18;
    const int bodySize = wide ? 15 : 13;
    const int buttonHeight = wide ? 50 : 46;
    setObjectName(QStringLiteral("disclaimerDialog"));
    setMaximumWidth(wide ? 500 : 380);
    setMaximumHeight(maxHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#disclaimerDialog { background: %1; border: 1px solid %2; border-radius: 20px; }")
                      .arg(colorName(AppStyles::surface()), colorName(AppStyles::outline())));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(16);

    auto* icon = new QLabel(QStringLiteral("i"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(iconTile, iconTile);
    // The first arg call fills %1 to %3 with the colours in one go, and the second puts the icon
    // size in the marker that is left.
    icon->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);"
                                       "border-radius: 14px; color: %3; font-size: %4px; font-weight: 700;")
                            .arg(colorName(AppStyles::accent()), QStringLiteral("#FF7C4DFF"),
                                 colorName(AppStyles::onAccent()))
                            .arg(iconSize));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto* title = new QLabel(titleText());
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 700;")
                             .arg(colorName(AppStyles::lightText()))
                             .arg(titleSize));
    layout->addWidget(title);

    // The paragraphs are plain text shown as rich text, so each is escaped. It is also filled in
    // after the margin, so a percent sign in the wording cannot be taken for a marker.
    QString html;
    for (const QString& paragraph : bodyParagraphs())
        html += QStringLiteral("<p style=\"line-height:150%; margin-bottom:%1px\">%2</p>")
                    .arg(bodySize)
                    .arg(paragraph.toHtmlEscaped());
    auto* body = new QLabel(html);
    body->setObjectName(QStringLiteral("disclaimerBody"));
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; background: transparent;")
                            .arg(colorName(AppStyles::mutedText()))
                            .arg(bodySize));
    auto* scroll = new TvScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                         "QScrollBar:vertical { background: transparent; width: 4px; }"
                                         "QScrollBar::handle:vertical { background: %1; border-radius: 2px; }"
                                         "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }")
                              .arg(colorName(AppStyles::outline())));
    // The scroll area takes no keyboard focus of its own, which leaves the focus to the agree
    // tile.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The body shows whole when the window has room for it, and scrolls only when it has not.
    const int bodyWidth = (wide ? 500 : 380) - 2 * margin - 8;
    // The height kept for everything but the body, including both margins and the three 16-pixel
    // gaps between the four rows. Wide, it is 56 + 44 + 50 + 64 + 48 + 48 = 310; narrow, 274. A
    // change to the sizes or rows above must be matched here.
    const int fixedParts = iconTile + 2 * titleSize + buttonHeight + 2 * margin + 3 * 16 + 48;
    // The body's own height at the dialog's width, cut to the room left and never under 60. With a
    // wide maxHeight of 680 the room is 370, so a body needing 258 gets 258 and one needing 500
    // gets 370; with a maxHeight of 340 only 30 is left, and the minimum of 60 applies.
    scroll->setMinimumHeight(std::max(60, std::min(body->heightForWidth(bodyWidth) + 8, maxHeight - fixedParts)));
    layout->addWidget(scroll, 1);

    auto* label = new QLabel(agreeText());
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 15px; font-weight: 700;"
                                        "border-radius: 14px; letter-spacing: 0.5px;")
                             .arg(colorName(AppStyles::accent()), colorName(AppStyles::onAccent())));
    // The callback is read from the member at the moment of the press, so one set after
    // construction is the one that runs.
    auto* agree = new FocusableTile(label, [this] {
        if (m_onAccept)
            m_onAccept();
    });
    agree->setObjectName(QStringLiteral("disclaimerAgree"));
    agree->setFixedHeight(buttonHeight);
    agree->setAutofocus(true);
    m_agree = agree;
    layout->addWidget(agree);
}

QCoro::Task<> acceptDisclaimer(QWidget* dialogContext, PreferenceStore& preferences)
{
    QPointer context(dialogContext);
    // Stored before the wait, so the acceptance holds even if the dialog is destroyed before it
    // can be closed here.
    preferences.setBool(acceptedKey, true);
    // Closed from the event loop, not from inside the button's own key or click handler that started this.
    QTimer hop;
    hop.setSingleShot(true);
    // A timer of zero fires on the next pass of the event loop, so it cannot go off before the
    // co_await below is listening.
    hop.start(0);
    co_await hop;
    // The dialog may have been destroyed during the wait, and then there is nothing left to close.
    if (context)
        closeDialog(context);
}

// Returns without asking when the disclaimer was accepted before, or when there is no visible
// screen or window to show it in. Those last cases store nothing, so a later call asks again.
QCoro::Task<> showDisclaimerIfNeeded(QWidget* screen, PreferenceStore& preferences)
{
    QPointer guard(screen);
    if (preferences.boolOr(acceptedKey, false))
        co_return;
    if (!guard || !guard->isVisible())
        co_return;
    AppWindow* window = AppWindow::of(guard);
    if (!window)
        co_return;
    // The callback is left empty here because it needs a guard on the dialog, which does not exist
    // yet. The dialog may take 85 percent of the window's height: 680 of 800 pixels.
    auto* dialog = new DisclaimerDialog({}, WideLayout::isWide(window), int(window->height() * 0.85));
    QPointer<QWidget> dialogGuard(dialog);
    PreferenceStore* store = &preferences;
    dialog->setOnAccept([dialogGuard, store] {
        if (dialogGuard)
            spawn(acceptDisclaimer(dialogGuard, *store), QStringLiteral("disclaimer"));
    });
    // Both ways of dismissing are switched off, so the dialog cannot be waved away without an
    // answer; acceptance is stored only through the agree tile.
    co_await window->showDialog(dialog, OverlayOptions{.barrierDismissible = false, .backDismisses = false});
}
