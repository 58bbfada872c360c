#include "casting/ui/CastDeviceSheet.h"

#include "casting/CastReplaced.h"
#include "casting/CastingServices.h"
#include "core/catalog/names/CatalogNameRules.h"
#include "core/i18n/Translations.h"
#include "core/log/AppLog.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/StyledLabel.h"
#include "platform/AppException.h"
#include "platform/Spawn.h"
#include "playback/screen/PlayerTitles.h"
#include "playback/screen/session/PlaybackSession.h"
#include "playback/screen/state/PlayerScreenState.h"
#include "playback/ui/sheets/PlayerChoiceRow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString castTag = QStringLiteral("cast");
constexpr int cornerRadius = 16;
constexpr int padding = 16;
int emptySymbol()
{
    return Theme::px(44);
}

// The local sound while a receiver plays the item, and once the cast stopped.
constexpr double silentWhileCasting = 0;
constexpr double soundAfterCasting = 100;

QString kindText(CastDevice::Kind kind)
{
    return translate(
        kind == CastDevice::Kind::chromecast ? QStringLiteral("cast.chromecast") : QStringLiteral("cast.dlna"));
}

// The error as the cast snackbars show it: its full text, "Exception: " included.
QString fullText(const std::exception& failure)
{
    return QStringLiteral("Exception: ") + AppException::messageOf(failure);
}

// Starts the cast of the player's current item on device; once it plays, the local player goes silent.
QCoro::Task<> startCast(CastingServices& casting, QPointer<PlayerScreenState> state, CastDevice device)
{
    const PlayQueueItem item = state->currentItem();
    const QString title = dedupeTitle(applyNameRules(item.title));
    const bool live = state->isLive();
    // A live channel is cast from its live edge, whatever the local player's position.
    const double position
        = live ? 0 : double(std::chrono::duration_cast<std::chrono::seconds>(state->session().position()).count());
    const double duration
        = double(std::chrono::duration_cast<std::chrono::seconds>(state->session().duration()).count());
    try {
        co_await casting.startCast(device, item, item.url, title, live, position, duration);
    } catch (const CastReplaced&) {
        // The newer request mutes the player and says where it casts.
        AppLog::log(castTag, QStringLiteral("cast to ") + device.name + QStringLiteral(" replaced by a newer request"));
        co_return;
    } catch (const std::exception& failure) {
        AppLog::log(castTag, QStringLiteral("cast failed: ") + AppException::messageOf(failure));
        if (state && state->isMounted())
            state->showNote(
                translate(QStringLiteral("cast.failed"), { { QStringLiteral("error"), fullText(failure) } }));
        co_return;
    }
    if (!state || !state->isMounted())
        co_return;
    state->applyCastVolume(silentWhileCasting);
    state->showNote(translate(QStringLiteral("cast.castingTo"), { { QStringLiteral("name"), device.name } }));
}

// Stops every cast, then gives the local player its sound back (full volume, not the volume it had before).
QCoro::Task<> stopCast(CastingServices& casting, QPointer<PlayerScreenState> state)
{
    co_await casting.stopCast();
    if (state && state->isMounted())
        state->applyCastVolume(soundAfterCasting);
}

} // namespace

CastDeviceSheet::CastDeviceSheet(CastingServices& casting, QWidget* parent)
    : PlayerSheetFace(theme().player.castSheet, cornerRadius, true, parent)
    , m_casting(casting)
{
    setObjectName(QStringLiteral("CastDeviceSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(Theme::px(4));

    auto* header = new QHBoxLayout;
    header->setSpacing(Theme::px(12));
    header->addWidget(new IconView(AppIcon::cast, 24, theme().player.symbol));
    auto* title = new StyledLabel(PlayerSheetFace::titleStyle());
    title->setTranslatedText(QStringLiteral("cast.title"));
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(Theme::px(8));

    // While casting: where to, and the way to stop.
    m_castingLine = new StyledLabel(theme().text.label.withColor(theme().player.softText));
    m_castingLine->setObjectName(QStringLiteral("cast-casting-to"));
    column->addWidget(m_castingLine);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(Theme::px(2));
    column->addLayout(m_rows);

    m_emptyState = new QWidget;
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(Theme::px(24), Theme::px(16), Theme::px(24), Theme::px(24));
    empty->setSpacing(Theme::px(10));
    m_spinner = new BusySpinner(Theme::px(32), theme().color.accent);
    empty->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_emptyIcon = new IconView(AppIcon::tv, emptySymbol(), theme().player.dimmed);
    empty->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = new StyledLabel(theme().text.bodyLarge.withColor(theme().player.symbol).withWeight(600));
    m_emptyTitle->setObjectName(QStringLiteral("cast-empty-title"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyTitle);
    column->addWidget(m_emptyState);
    column->addStretch(1);

    connect(&m_casting, &CastingServices::devicesChanged, this, &CastDeviceSheet::rebuildRows);
    connect(&m_casting, &CastingServices::castingChanged, this, &CastDeviceSheet::rebuildRows);
    rebuildRows();
}

QWidget* CastDeviceSheet::firstFocus() const
{
    if (m_stopRow)
        return m_stopRow;
    return m_deviceRows.isEmpty() ? nullptr : m_deviceRows.first();
}

void CastDeviceSheet::rebuildRows()
{
    // The focused device keeps the focus when the list changes under it.
    QString focusedId;
    bool stopFocused = false;
    const QWidget* focused = QApplication::focusWidget();
    if (m_stopRow && focused == m_stopRow)
        stopFocused = true;
    for (PlayerChoiceRow* row : std::as_const(m_deviceRows)) {
        if (focused == row)
            focusedId = row->property("deviceId").toString();
    }
    const bool hadFocus = stopFocused || !focusedId.isEmpty();

    delete m_stopRow;
    m_stopRow = nullptr;
    qDeleteAll(m_deviceRows);
    m_deviceRows.clear();

    QWidget* refocus = nullptr;
    if (m_casting.isCasting()) {
        m_stopRow
            = new PlayerChoiceRow(translate(QStringLiteral("cast.stop")), PlayerChoiceRow::Mark::none, false, [this] {
                  closeDialog(this, QVariant::fromValue(Choice { true, {} }));
              });
        m_stopRow->setLeadingIcon(AppIcon::castConnected);
        m_stopRow->setObjectName(QStringLiteral("cast-stop"));
        m_rows->addWidget(m_stopRow);
        if (stopFocused)
            refocus = m_stopRow;
    }
    const QList<CastDevice> devices = m_casting.devices();
    for (const CastDevice& device : devices) {
        auto* row = new PlayerChoiceRow(device.name, PlayerChoiceRow::Mark::none, false, [this, device] {
            closeDialog(this, QVariant::fromValue(Choice { false, device }));
        });
        row->setLeadingIcon(device.kind == CastDevice::Kind::dlna ? AppIcon::tv : AppIcon::cast);
        row->setTrailingText(kindText(device.kind));
        row->setProperty("deviceId", device.id);
        row->setObjectName(QStringLiteral("cast-device-") + device.id);
        m_rows->addWidget(row);
        m_deviceRows << row;
        if (device.id == focusedId)
            refocus = row;
    }

    m_castingLine->setVisible(m_casting.isCasting());
    m_castingLine->setText(
        translate(QStringLiteral("cast.castingTo"), { { QStringLiteral("name"), m_casting.castingDeviceName() } }));
    const bool searching = m_casting.isSearching();
    m_emptyState->setVisible(searching || devices.isEmpty());
    m_spinner->setVisible(searching);
    m_emptyIcon->setVisible(!searching);
    m_emptyTitle->setText(translate(searching ? QStringLiteral("cast.searching") : QStringLiteral("cast.noDevices")));
    // The rows arrive once the searches end, while the sheet (modal over the player) holds the keyboard itself:
    // the first row takes the focus then, so that it is visible and the arrows and Select act on the list.
    if (isVisible()) {
        // A row added to a shown sheet would be shown, and placed, only later by its layout: until then an arrow
        // key pressed at once finds no row to go to. Shown and placed now, the list takes keys as soon as it is
        // there.
        if (m_stopRow)
            m_stopRow->show();
        for (PlayerChoiceRow* row : std::as_const(m_deviceRows))
            row->show();
        layout()->activate();
    }
    if (hadFocus || isVisible()) {
        if (!refocus)
            refocus = firstFocus();
        if (refocus) {
            // Focus goes to shown widgets only.
            refocus->show();
            refocus->setFocus(Qt::OtherFocusReason);
        }
    }
}

QCoro::Task<> CastDeviceSheet::showOver(CastingServices& casting, PlayerScreenState& state, QWidget* screen)
{
    AppWindow* window = screen ? AppWindow::of(screen) : nullptr;
    if (!window)
        co_return;
    casting.startDiscovery();
    auto* sheet = new CastDeviceSheet(casting);
    QPointer<PlayerScreenState> player(&state);
    const QVariant chosen
        = co_await PlayerSheetFace::present(window, sheet, sheet->firstFocus(), PlayerSheetFace::Kind::sheet, 0.75);
    if (!player || !player->isMounted() || chosen.metaType() != QMetaType::fromType<Choice>())
        co_return;
    const Choice choice = chosen.value<Choice>();
    if (choice.stop) {
        co_await stopCast(casting, player);
        co_return;
    }
    spawn(startCast(casting, player, choice.device), castTag);
}
