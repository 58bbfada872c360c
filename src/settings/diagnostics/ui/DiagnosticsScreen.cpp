/*
 * Shows a connection diagnosis as a list that is rebuilt from m_results and m_running on every
 * change. runChecks starts the coroutine runOnce, which empties the results, receives partial
 * lists through a callback and finally stores the finished list, calling rebuild at each step.
 * rebuild replaces the whole content of the scroll area and carries over the scroll position and
 * the keyboard focus. The title bar and the footer are built once, in the constructor, and rebuild
 * only updates the state of their two action buttons. Because a run can outlive the screen,
 * runOnce checks a QPointer before it touches a member again.
 */
#include "settings/diagnostics/ui/DiagnosticsScreen.h"

#include "core/i18n/UiLocale.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TitleBarButton.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "platform/Spawn.h"
#include "settings/diagnostics/ui/DiagnosticsScreenTexts.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace T = DiagnosticsScreenTexts;

namespace {

const QString logTag = QStringLiteral("diagnostics");

// Every line starts where the interface's lines start, also in a right-to-left layout: the screen's own texts
// are in the interface language, the checks' lines English as the report spells them.
Qt::Alignment lineStart()
{
    // AlignAbsolute stops Qt from mirroring left and right by layout direction. Without it the
    // side chosen here would be swapped again in a right-to-left layout.
    return Qt::AlignAbsolute | Qt::AlignVCenter
        | (UiLocale::instance().isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
}

QColor stateColor(CheckState state)
{
    switch (state) {
    case CheckState::pass:
        return theme().color.success;
    case CheckState::warn:
        return theme().color.warning;
    case CheckState::fail:
        return theme().color.error;
    case CheckState::running:
        break;
    }
    // Used for a running check, whose detail text stays muted until there is a verdict.
    return theme().color.mutedText;
}

AppIcon stateIcon(CheckState state)
{
    switch (state) {
    case CheckState::pass:
        return AppIcon::check;
    case CheckState::warn:
        return AppIcon::error;
    default:
        break;
    }
    // Covers a failed check. A running one would land here too, but checkRow shows a spinner for
    // it and does not ask for an icon.
    return AppIcon::close;
}

} // namespace

DiagnosticsScreen::DiagnosticsScreen(
    PlaylistConfig config, DiagnosticsEnvironment environment, DiagnosticsReportHeader header, QWidget* parent)
    : Page(parent)
    , m_config(std::move(config))
    , m_environment(std::move(environment))
    , m_header(std::move(header))
{
    setObjectName(QStringLiteral("diagnosticsScreen"));
    setBackgroundColor(theme().color.screen);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(Theme::px(QMargins(16, 12, 16, 12)));
    barRow->setSpacing(Theme::px(12));
    auto* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("diagnosticsBack"));
    barRow->addWidget(back);
    auto* title = new StyledLabel(T::title(), theme().text.headline);
    title->setObjectName(QStringLiteral("diagnosticsTitle"));
    title->setAlignment(lineStart());
    barRow->addWidget(title, 1);
    m_copy = new FocusableTile(
        new IconView(AppIcon::copy, Theme::px(22), theme().color.lightText), [this] { copyReport(); });
    m_copy->setObjectName(QStringLiteral("diagnosticsCopy"));
    m_copy->setTileStyle(theme().iconButton);
    m_copy->setFixedSize(Theme::px(QSize(44, 44)));
    m_copy->setToolTip(T::copyReport());
    m_copy->setAccessibleName(T::copyReport());
    barRow->addWidget(m_copy);
    column->addWidget(bar);
    auto* divider = new BoxFrame(theme().divider);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    m_scroll = new TvScrollArea;
    m_scroll->setObjectName(QStringLiteral("diagnosticsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_scroll, 1);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(Theme::px(QMargins(16, 12, 16, 16)));
    m_runAgain = new TvButton(theme().primaryButton, [this] { runChecks(); });
    m_runAgain->setObjectName(QStringLiteral("diagnosticsRunAgain"));
    m_runAgain->setIcon(AppIcon::refresh);
    footerRow->addWidget(m_runAgain);
    column->addWidget(footer);

    // Both signals can come at any time, also during a run: rebuild only reads the stored results
    // and the running flag, so it does not disturb the checks.
    connect(new WideLayout(this), &WideLayout::wideChanged, this, &DiagnosticsScreen::rebuild);
    connect(&UiLocale::instance(), &UiLocale::changed, this, &DiagnosticsScreen::rebuild);

    // The screen opens on "Copy report", which can act from the first check on.
    m_copy->setAutofocus(true);
    // Has to come last: the run calls rebuild, which uses m_copy, m_scroll and m_runAgain, and
    // these have no value until the code above has set them.
    runChecks();
}

DiagnosticsScreen::~DiagnosticsScreen() = default;

QString DiagnosticsScreen::report() const
{
    return buildDiagnosticsReport(m_results, m_config, m_header);
}

void DiagnosticsScreen::runChecks()
{
    if (m_running)
        return;
    spawn(runOnce(), logTag);
}

QCoro::Task<> DiagnosticsScreen::runOnce()
{
    QPointer self(this);
    // Set before the first wait, so a second runChecks returns at once, and before rebuild, so the
    // button is dimmed from the start.
    m_running = true;
    // Old results go right away: the list empties, and the report cannot mix two runs.
    m_results.clear();
    rebuild();
    // The run keeps what it needs in its own frame: the screen may close while it goes on.
    auto diagnostics = std::make_shared<ConnectionDiagnostics>(m_config, m_environment);
    // Each update carries the full list so far and replaces m_results instead of adding to it. The
    // callback holds only the guarded pointer, so an update after the screen has closed does
    // nothing.
    auto onUpdate = [self](const DiagnosticChecks& checks) {
        if (!self)
            return;
        self->m_results = checks;
        self->rebuild();
    };
    auto running = diagnostics->run(onUpdate);
    const DiagnosticChecks finalChecks = co_await std::move(running);
    // After the wait this may be gone, so the guard is tested before any member is used.
    if (!self)
        co_return;
    m_results = finalChecks;
    // Cleared before rebuild, because the failure hint and the undimmed button depend on it. The
    // signal follows last, so that listeners find the finished screen.
    m_running = false;
    rebuild();
    Q_EMIT runFinished();
}

void DiagnosticsScreen::copyReport()
{
    // The button is only dimmed while the list is empty and can still be pressed, so the check is
    // needed here. During a run the report holds the checks that have arrived so far.
    if (m_results.isEmpty())
        return;
    QApplication::clipboard()->setText(report());
    if (AppWindow* window = appWindow())
        spawn(window->showSnackbar(T::reportCopied(), std::chrono::seconds(4)), logTag);
}

void DiagnosticsScreen::rebuild()
{
    QWidget* focused = QApplication::focusWidget();
    // Taken before the rows are replaced, as the focused one may be among them. The name stays
    // empty when the focus is outside this screen, so a background update does not pull it here.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();

    m_copy->setFaceDimmed(m_results.isEmpty());
    m_runAgain->setText(m_running ? T::running() : T::runAgain());
    m_runAgain->setDimmed(m_running);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("diagnosticsList"));
    auto* outer = new QHBoxLayout(list);
    outer->setContentsMargins(Theme::px(QMargins(16, 12, 16, 12)));
    auto* inner = new QWidget;
    inner->setMaximumWidth(Theme::px(880));
    outer->addWidget(inner);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    const bool failed = std::any_of(m_results.cbegin(), m_results.cend(),
        [](const DiagnosticCheck& check) { return check.state == CheckState::fail; });
    // Held back during a run even if a check has already failed. Warnings alone do not bring it
    // up.
    if (!m_running && failed) {
        QColor tint = theme().color.error;
        tint.setAlphaF(0.15);
        QColor frame = theme().color.error;
        frame.setAlphaF(0.5);
        auto* box = new BoxFrame(BoxStyle { tint, frame, 1, qreal(Theme::px(10)), {} });
        box->setObjectName(QStringLiteral("diagnosticsFailureHint"));
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(Theme::px(QMargins(14, 12, 14, 12)));
        auto* hint = new StyledLabel(T::failureHint(), theme().text.bodySmall.withColor(theme().color.lightText));
        hint->setWordWrap(true);
        hint->setAlignment(lineStart());
        boxLayout->addWidget(hint);
        rows->addWidget(box);
        rows->addSpacing(Theme::px(12));
    }
    if (!m_results.isEmpty()) {
        auto* card = new BoxFrame(theme().card);
        card->setObjectName(QStringLiteral("diagnosticsChecks"));
        auto* cardRows = new QVBoxLayout(card);
        cardRows->setContentsMargins(Theme::px(QMargins(6, 6, 6, 6)));
        cardRows->setSpacing(Theme::px(2));
        for (int i = 0; i < m_results.size(); ++i) {
            // Lines go between rows only: three checks get two dividers.
            if (i > 0) {
                auto* divider = new BoxFrame(theme().divider);
                divider->setFixedHeight(1);
                cardRows->addWidget(divider);
            }
            cardRows->addWidget(checkRow(m_results.at(i), i));
        }
        rows->addWidget(card);
    }
    rows->addStretch(1);

    // Read first, because setWidget puts the scroll bars back to 0.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Taking the old list out keeps setWidget from deleting it on the spot, since an event of one
    // of its rows may still be in progress. It also detaches the old rows, so the search by name
    // below finds the new ones.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(list);
    m_scroll->verticalScrollBar()->setValue(scrolled);

    // A focused check that was replaced hands the focus to its successor of the same name.
    if (!focusName.isEmpty() && (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))) {
        if (QWidget* again = findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
        else
            m_copy->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* DiagnosticsScreen::checkRow(const DiagnosticCheck& check, int index)
{
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(Theme::px(QMargins(12, 12, 12, 12)));
    line->setSpacing(Theme::px(14));
    const int mark = Theme::px(22);
    if (check.state == CheckState::running) {
        auto* spinner = new BusySpinner(mark, theme().color.accent);
        spinner->setObjectName(QStringLiteral("checkSpinner"));
        line->addWidget(spinner, 0, Qt::AlignTop);
    } else {
        auto* icon = new IconView(stateIcon(check.state), mark, stateColor(check.state));
        icon->setObjectName(QStringLiteral("checkMark"));
        line->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Theme::px(4));
    auto* name = new StyledLabel(check.name, theme().text.heading.withWeight(600));
    name->setObjectName(QStringLiteral("checkName"));
    name->setAlignment(lineStart());
    texts->addWidget(name);
    // A check without a detail gets no second label, so its row carries no empty line.
    if (!check.detail.isEmpty()) {
        auto* detail = new StyledLabel(check.detail, theme().text.bodySmall.withColor(stateColor(check.state)));
        detail->setObjectName(QStringLiteral("checkDetail"));
        detail->setWordWrap(true);
        detail->setAlignment(lineStart());
        texts->addWidget(detail);
    }
    line->addLayout(texts, 1);
    // Nothing to run: a check takes the focus only so that keys scroll through a long list.
    auto* row = new FocusableTile(content, [] {});
    // The index makes the name unique and the same in every rebuild as long as the order holds.
    // rebuild relies on it to return the focus.
    row->setObjectName(QStringLiteral("diagnosticsCheck_%1").arg(index));
    TileStyle style = theme().tile;
    style.box = BoxStyle { Qt::transparent, Qt::transparent, 0, qreal(Theme::px(10)), {} };
    row->setTileStyle(style);
    return row;
}
