/*
 * Shows the saved and running downloads with their storage use and lets the user play, pause,
 * resume, retry or delete them. load() reads the records into the model and rebuild() turns the
 * model into widgets; between loads, progress events update only the running rows through
 * refreshLive(). Taps start coroutines that call the manager and, in most cases, load again
 * afterwards. The screen can be closed while such a coroutine waits, so each one holds a QPointer
 * and checks it before touching the screen again. Widgets are never the source of state: a change
 * goes into the model or the manager first.
 */
#include "downloads/ui/SavedContentScreen.h"

#include "core/i18n/Translations.h"
#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/TitleBarButton.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/WideLayout.h"
#include "downloads/SavedContentFormat.h"
#include "downloads/engine/DownloadManager.h"
#include "downloads/records/DownloadLimits.h"
#include "downloads/records/DownloadRecordStore.h"
#include "downloads/ui/StorageBar.h"
#include "platform/AppException.h"
#include "platform/Clock.h"
#include "platform/Spawn.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

namespace Format = SavedContentFormat;

// size: of a 1280x720 window, scaled as the theme is.
TextStyle textStyle(int size, const QColor& color, int weight = 400)
{
    return theme().text.label.withSize(size).withWeight(weight).withColor(color);
}

QLabel* label(const QString& text, int size, const QColor& color, int weight = 400)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(textStyle(size, color, weight).styleSheet());
    return l;
}

// Replaces the whole style sheet, so the size has to be given again and the weight returns to 400.
void setLabelColor(QLabel* l, const QColor& color, int size)
{
    l->setStyleSheet(textStyle(size, color).styleSheet());
}

BoxStyle cardBox()
{
    return theme().card.withFill(theme().color.surface).withRadius(12);
}

// The name is both the object name and the name the style sheet is built for; the two have to
// match for the box to apply.
QWidget* card(const QString& name, const BoxStyle& box = cardBox())
{
    auto* body = new QWidget;
    body->setObjectName(name);
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(box.styleSheet(name));
    return body;
}

} // namespace

SavedContentScreen::SavedContentScreen(
    DownloadManager& manager, PlaylistConfig config, PlayerOpener& player, QWidget* parent)
    : Page(parent)
    , m_manager(manager)
    , m_config(std::move(config))
    , m_player(player)
{
    setObjectName(QStringLiteral("savedContentScreen"));
    // Qt does not paint a style sheet's background on a plain QWidget subclass without this
    // attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(BoxStyle().withFill(theme().color.screen).styleSheet(objectName()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::px(QMargins(24, 16, 24, 16)));
    column->setSpacing(Theme::px(12));

    auto* header = new QHBoxLayout;
    // The arrow icon turns round in right-to-left layouts; an arrow character would keep pointing left.
    FocusableTile* back = makeTitleBarButton(AppIcon::arrowBack, [this] { finish(); });
    back->setObjectName(QStringLiteral("back"));
    header->addWidget(back);
    header->addWidget(label(QStringLiteral("🎞"), 22, AppStyles::accent()));
    header->addWidget(label(translate(QStringLiteral("saved.title")), 22, AppStyles::lightText(), 700));
    header->addStretch(1);
    m_clearAll = button(QStringLiteral("clearAll"), translate(QStringLiteral("saved.clearAll")), true,
        [this] { spawn(confirmClearAll(), QStringLiteral("download")); });
    // Hidden until rebuild() finds records; there is nothing to clear before the first load.
    m_clearAll->hide();
    header->addWidget(m_clearAll);
    column->addLayout(header);

    auto* storage = card(QStringLiteral("storageCard"));
    auto* storageColumn = new QVBoxLayout(storage);
    storageColumn->setContentsMargins(Theme::px(QMargins(16, 12, 16, 12)));
    auto* storageRow = new QHBoxLayout;
    storageRow->addWidget(label(QStringLiteral("💾"), 16, AppStyles::accent()));
    m_storageText = label(QString(), 14, AppStyles::lightText(), 600);
    storageRow->addWidget(m_storageText);
    storageRow->addStretch(1);
    m_speedText = label(QString(), 14, AppStyles::accent(), 600);
    storageRow->addWidget(m_speedText);
    storageColumn->addLayout(storageRow);
    m_storageBar = new StorageBar(Theme::px(6));
    storageColumn->addWidget(m_storageBar);
    column->addWidget(storage);

    auto* note = new QHBoxLayout;
    note->addWidget(label(QStringLiteral("🕑"), 13, AppStyles::mutedText()));
    note->addWidget(label(translate(QStringLiteral("saved.expiryNote")), 13, AppStyles::mutedText()));
    note->addStretch(1);
    column->addLayout(note);

    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(theme().divider.styleSheet());
    column->addWidget(divider);

    auto* scroll = new TvScrollArea;
    scroll->setObjectName(QStringLiteral("savedContentList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(BoxStyle().styleSheet());
    // This widget stays for the life of the screen; rebuild() only empties and refills its layout.
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(Theme::px(10));
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);

    connect(&m_manager, &DownloadManager::progress, this, &SavedContentScreen::onProgress);
    auto* wide = new WideLayout(this);
    // The thumbnail size is chosen while a row is built, so a change of width class needs new
    // rows.
    connect(wide, &WideLayout::wideChanged, this, [this] { rebuild(); });
    // Draws the page from the still unfilled model, so something is visible while load() waits for
    // the records.
    rebuild();
    spawn(load(), QStringLiteral("download"));
}

SavedContentScreen::~SavedContentScreen() = default;

// Fetches the records and replaces the model's list, totals and limit in one go. There is no
// co_await between those assignments and rebuild(), so no event can see a half-updated model.
QCoro::Task<> SavedContentScreen::load()
{
    QPointer<SavedContentScreen> self(this);
    // With two loads running, the first holds 1 and the second 2. When the first resumes it finds
    // m_loadSerial at 2 and drops its list, even if it finishes last.
    const quint64 serial = ++m_loadSerial;
    // Awaited before the list is read, so the rows show the records as the recovery leaves them.
    co_await m_manager.recoverAtStartup();
    if (!self) {
        co_return;
    }
    const QList<DownloadRecord> records = co_await m_manager.loadRecords();
    if (!self) {
        co_return;
    }
    // Loads may overlap; the last one started wins.
    if (serial != m_loadSerial) {
        co_return;
    }
    m_model.records = records;
    m_model.usedBytes = DownloadLimits::downloadedBytes(records);
    // Read again on each load, so a changed limit shows up with the next one.
    m_model.limitBytes = DownloadLimits::storageLimitBytes(m_manager.records().preferences());
    m_model.loading = false;
    rebuild();
}

// The model takes in each event first, and its answer picks the path: true means the list itself
// must be read again, false that updating the running rows is enough.
void SavedContentScreen::onProgress(const DownloadProgress& event)
{
    if (m_model.onProgress(event, m_manager.clock().nowMs())) {
        spawn(load(), QStringLiteral("download"));
        return;
    }
    // Gap filling sends an event per piece: one repaint per turn of the event loop is enough.
    if (!m_refreshPending) {
        m_refreshPending = true;
        // A zero timer fires once control is back in the event loop: fifty events in one turn
        // update the model fifty times but the labels once. With this as context, the call is
        // dropped if the screen is destroyed first.
        QTimer::singleShot(0, this, [this] {
            m_refreshPending = false;
            refreshLive();
        });
    }
}

// The stored status is not enough by itself: the manager must also hold a job for the id. A
// "downloading" left in the list without a job does not count as running.
bool SavedContentScreen::isRunning(const DownloadRecord& record) const
{
    return record.status == DownloadStatus::downloading && m_manager.jobFor(record.id);
}

bool SavedContentScreen::isQueued(const DownloadRecord& record) const
{
    return record.status == DownloadStatus::queued && m_manager.jobFor(record.id);
}

// name goes to the tile, where rebuild() looks it up, and so must differ between controls. The
// inner "savedButton" is shared by all buttons and serves the style sheet only.
FocusableTile* SavedContentScreen::button(
    const QString& name, const QString& text, bool danger, std::function<void()> onTap)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("savedButton"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(BoxStyle()
                            .withFill(danger ? AppStyles::danger() : AppStyles::outline())
                            .withRadius(8)
                            .styleSheet(body->objectName()));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Theme::px(QMargins(12, 6, 12, 6)));
    auto* text_ = label(text, 13, AppStyles::lightText(), 600);
    text_->setAlignment(Qt::AlignCenter);
    row->addWidget(text_);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setObjectName(name);
    tile->setBorderRadius(Theme::px(8));
    return tile;
}

// Tap handlers are plain functions and cannot co_await; this starts the task and returns at once.
void SavedContentScreen::runAction(QCoro::Task<> action)
{
    spawn(std::move(action), QStringLiteral("download"));
}

// Applies the whole model: the header first, then the old rows are dropped, one of three bodies is
// built and the live values are filled in. It creates every row anew, so frequent changes go
// through refreshLive() instead.
void SavedContentScreen::rebuild()
{
    // Keep the focus on the same control across the rebuild when it still exists.
    QString focusedName;
    if (auto* focused = qobject_cast<FocusableTile*>(QApplication::focusWidget());
        focused && m_body->isAncestorOf(focused)) {
        focusedName = focused->objectName();
    }

    m_clearAll->setVisible(!m_model.records.isEmpty());
    m_storageText->setText(translate(QStringLiteral("saved.used"),
        { { QStringLiteral("used"), Format::byteSize(m_model.usedBytes) },
            { QStringLiteral("limit"), Format::byteSize(m_model.limitBytes) } }));
    // A limit below one byte gives a share of 0 and avoids the division by zero.
    const double share = m_model.limitBytes < 1 ? 0.0 : double(m_model.usedBytes) / double(m_model.limitBytes);
    m_storageBar->setFraction(m_model.limitBytes < 1 ? 0.0 : share);
    // Strictly above nine tenths: 9.5 GB of 10 GB is 0.95 and gets the danger colour, exactly 9 GB
    // keeps the accent.
    m_storageBar->setColor(share > 0.9 ? AppStyles::danger() : AppStyles::accent());

    // Cleared before the widgets go, so that refreshLive() cannot reach the bars and labels of the
    // old rows.
    m_liveRows.clear();
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so the old row is hidden at once. Deleting
            // it directly could destroy a button whose tap handler is still running.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller. Stretches have no widget, but their item
        // must be deleted too.
        delete item;
    }
    // load() does not switch this back on, so the old rows stay visible while a later load runs.
    if (m_model.loading) {
        auto* spinner = new BusySpinner(36, AppStyles::accent());
        m_bodyLayout->addWidget(spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
    } else if (m_model.records.isEmpty()) {
        auto* empty = new QWidget;
        auto* column = new QVBoxLayout(empty);
        column->addStretch(1);
        for (QLabel* line : { label(QStringLiteral("🎞"), 64, AppStyles::hintText()),
                 label(translate(QStringLiteral("saved.empty")), 18, AppStyles::lightText(), 600),
                 label(translate(QStringLiteral("saved.emptyHint")), 13, AppStyles::mutedText()) }) {
            line->setAlignment(Qt::AlignCenter);
            column->addWidget(line);
        }
        column->addStretch(1);
        m_bodyLayout->addWidget(empty, 1);
    } else {
        for (const DownloadRecord& record : std::as_const(m_model.records)) {
            m_bodyLayout->addWidget(buildItem(record));
        }
        m_bodyLayout->addStretch(1);
    }
    // New running rows start with an empty status and no fraction; this fills them at once instead
    // of at the next event.
    refreshLive();
    if (!focusedName.isEmpty()) {
        if (auto* again = m_body->findChild<FocusableTile*>(focusedName)) {
            again->setFocus(Qt::OtherFocusReason);
        } else if (auto* first = m_body->findChild<FocusableTile*>()) {
            first->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Sorts the record into running, queued, paused, failed or the rest. The order of these tests is
// used twice, for the text under the title and for the buttons, and both chains must stay in step
// or a row would offer actions that do not fit its text.
QWidget* SavedContentScreen::buildItem(const DownloadRecord& record)
{
    const bool running = isRunning(record);
    const bool queued = isQueued(record);
    const bool failed = !running && !queued && record.status == DownloadStatus::failed;
    auto* row = card(QStringLiteral("savedItem"), failed ? cardBox().withFrame(AppStyles::danger(), 1) : cardBox());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Theme::px(QMargins(12, 10, 12, 10)));
    line->setSpacing(Theme::px(12));

    const bool wide = WideLayout::isWide(this);
    auto* thumb = new ArtworkImage(record.icon, ArtworkImage::Fit::cover, 480);
    thumb->setFixedSize(Theme::px(wide ? QSize(100, 70) : QSize(70, 50)));
    // Serves both while the artwork is missing and after it failed. Each call makes a new label,
    // since one widget cannot sit in two places.
    const auto movieIcon = [] {
        auto* icon = label(QStringLiteral("🎬"), 24, AppStyles::hintText());
        icon->setAlignment(Qt::AlignCenter);
        return icon;
    };
    thumb->setErrorBuilder(movieIcon);
    thumb->setPlaceholderBuilder(movieIcon);
    line->addWidget(thumb);

    auto* text = new QVBoxLayout;
    auto* title = label(record.title, 15, AppStyles::lightText(), 600);
    title->setWordWrap(true);
    // Room for two lines and a little slack, so a long title cannot stretch the row. The style
    // measured here must be the one given to the title label, or the height no longer fits its
    // font.
    title->setMaximumHeight(
        QFontMetrics(textStyle(15, AppStyles::lightText(), 600).font()).lineSpacing() * 2 + Theme::px(4));
    text->addWidget(title);
    if (running) {
        auto* bar = new StorageBar(Theme::px(3));
        auto* status = label(QString(), 12, AppStyles::accent());
        status->setWordWrap(true);
        text->addWidget(bar);
        text->addWidget(status);
        // Registers the two widgets under the record's id, which is how refreshLive() finds them.
        m_liveRows.insert(record.id, LiveRow { bar, status });
    } else if (queued) {
        text->addWidget(label(translate(QStringLiteral("saved.queued")), 12, AppStyles::mutedText()));
    } else if (record.status == DownloadStatus::paused) {
        text->addWidget(label(translate(QStringLiteral("saved.paused"),
                                  { { QStringLiteral("size"), Format::itemSize(record.sizeBytes) } }),
            12, AppStyles::warning()));
    } else if (failed) {
        auto* error = label(
            translate(QStringLiteral("saved.failed"),
                { { QStringLiteral("error"),
                    record.error.isEmpty() ? translate(QStringLiteral("saved.unknownError")) : record.error } }),
            12, AppStyles::danger());
        error->setWordWrap(true);
        text->addWidget(error);
    } else {
        const QDateTime now = m_manager.clock().now();
        // Judged while the row is built: an item that expires with the page open changes colour at
        // the next rebuild, not by itself.
        const QColor color = record.isExpired(now) ? AppStyles::danger() : AppStyles::mutedText();
        text->addWidget(
            label(QStringLiteral("%1   🕑 %2").arg(Format::itemSize(record.sizeBytes), Format::expiryText(record, now)),
                12, color));
    }
    line->addLayout(text, 1);

    // A copy, because record refers into the model's list, which the next load replaces. The tap
    // handlers run much later and capture by value; the helper lambdas below are called before
    // this method returns, so they may capture by reference.
    const QString id = record.id;
    // Gives names such as "pause:" followed by the id, which keeps the same button of two rows
    // apart.
    const auto named = [&](const QString& action) { return action + QLatin1Char(':') + id; };
    QList<FocusableTile*> buttons;
    const auto reload = [this] { spawn(load(), QStringLiteral("download")); };
    const auto pauseButton = [&] {
        // Starts no load() of its own, unlike cancel, delete and resume; the row changes when
        // something else triggers one, such as a progress event.
        return button(named(QStringLiteral("pause")), translate(QStringLiteral("saved.pause")), false,
            [this, id] { spawn(m_manager.pause(id), QStringLiteral("download")); });
    };
    const auto cancelButton = [&] {
        return button(
            named(QStringLiteral("cancel")), translate(QStringLiteral("common.cancel")), false, [this, id, reload] {
                // The job is cancelled before the list is read again, so the new rows are built
                // from what the cancelling left behind.
                m_manager.cancel(id);
                m_model.forget(id);
                reload();
            });
    };
    const auto deleteButton = [&] {
        return button(named(QStringLiteral("delete")), translate(QStringLiteral("common.delete")), true, [this, id] {
            // The coroutine lambda captures nothing and takes parameters instead. Parameters are
            // kept in the coroutine's frame, while captures belong to the lambda object, which is
            // gone after this statement although the task may still be waiting.
            runAction([](SavedContentScreen* screen, QString id) -> QCoro::Task<> {
                QPointer<SavedContentScreen> self(screen);
                // screen is used only up to this suspension; from here on self tells whether it
                // still exists.
                co_await screen->m_manager.remove(id);
                if (self) {
                    self->m_model.forget(id);
                    co_await self->load();
                }
            }(this, id));
        });
    };
    const auto restartButton = [&] {
        return button(
            named(QStringLiteral("restart")), translate(QStringLiteral("saved.restart")), false, [this, record] {
                runAction([](SavedContentScreen* screen, DownloadRecord record) -> QCoro::Task<> {
                    QPointer<SavedContentScreen> self(screen);
                    // C++ does not allow co_await inside a catch handler, so the message is
                    // carried out of it in a local.
                    QString error;
                    try {
                        co_await screen->m_manager.restartFromScratch(record);
                    } catch (const std::exception& failure) {
                        error = AppException::messageOf(failure);
                    }
                    if (!self) {
                        co_return;
                    }
                    // The refusal comes before anything was removed; tell the user why nothing happened.
                    if (!error.isEmpty()) {
                        // Started without waiting, so the reload below does not depend on how long
                        // the message stays up.
                        spawn(AppWindow::of(self)->showSnackbar(AppException::stripPrefix(error)),
                            QStringLiteral("download"));
                    }
                    co_await self->load();
                }(this, record));
            });
    };
    if (running) {
        buttons = { pauseButton(), cancelButton() };
    } else if (queued) {
        // No pause is offered before the download runs.
        buttons = { cancelButton(), deleteButton() };
    } else if (record.status == DownloadStatus::paused) {
        buttons = { button(named(QStringLiteral("resume")), translate(QStringLiteral("library.resume")), false,
                        [this, record] {
                            runAction([](SavedContentScreen* screen, DownloadRecord record) -> QCoro::Task<> {
                                QPointer<SavedContentScreen> self(screen);
                                co_await screen->m_manager.resume(record);
                                if (self) {
                                    co_await self->load();
                                }
                            }(this, record));
                        }),
            restartButton(), deleteButton() };
    } else if (failed) {
        buttons = { button(named(QStringLiteral("retry")), translate(QStringLiteral("common.retry")), false,
                        [this, record] { runAction(retryItem(record)); }),
            restartButton(), deleteButton() };
    } else {
        // Covers each status not handled above. Whether the file is there is checked at the tap,
        // in playItem().
        buttons
            = { button(named(QStringLiteral("play")), QStringLiteral("▶ ") + translate(QStringLiteral("library.play")),
                    false, [this, record] { runAction(playItem(record)); }),
                  deleteButton() };
    }
    for (FocusableTile* tile : std::as_const(buttons)) {
        line->addWidget(tile);
    }
    return row;
}

// Changes the running rows in place. As no widget is created or removed, it can run on each burst
// of events without disturbing the focus or the scroll position.
void SavedContentScreen::refreshLive()
{
    for (auto it = m_liveRows.constBegin(); it != m_liveRows.constEnd(); ++it) {
        const auto progress = m_model.liveProgress(it.key());
        const auto statusText = m_model.statusText(it.key());
        if (it->bar) {
            // An unknown total gives no fraction at all instead of 0, so the bar can tell "length
            // unknown" from "nothing loaded yet".
            it->bar->setFraction(
                progress && progress->total > 0 ? std::optional<double>(progress->fraction()) : std::nullopt);
        }
        if (it->status) {
            it->status->setText(Format::recordingStatusLine(progress, statusText, m_model.speed(it.key())));
            // The colour is set on each pass, so a row goes back to the accent once its status
            // text is gone.
            setLabelColor(it->status, statusText ? AppStyles::warning() : AppStyles::accent(), 12);
        }
    }
    const double speed = m_model.totalSpeed();
    // Counted in units of 1,048,576 bytes: 2,621,440 bytes per second shows as 2.5 MB/s. At zero
    // the text is emptied.
    m_speedText->setText(speed > 0 ? QStringLiteral("⚡ %1 MB/s").arg(speed / (1024.0 * 1024.0), 0, 'f', 1) : QString());
}

// Takes the record by value, so it stays valid in the coroutine's frame when a rebuild removes the
// button that started it.
QCoro::Task<> SavedContentScreen::playItem(DownloadRecord record)
{
    QPointer<SavedContentScreen> self(this);
    // The file may have disappeared since the list was loaded. The user is told, and the list is
    // read again.
    if (!QFile::exists(record.localPath)) {
        spawn(AppWindow::of(this)->showSnackbar(translate(QStringLiteral("saved.fileNotFound"))),
            QStringLiteral("download"));
        co_await load();
        co_return;
    }
    PlayerScreenArgs args;
    args.title = record.title;
    args.url = record.localPath;
    args.config = m_config;
    args.icon = record.icon;
    auto playing = m_player.play(std::move(args));
    // Nothing of the screen is used after this wait, so no check of self has to follow.
    co_await std::move(playing);
}

// Unlike a restart, a refused retry ends with the message and no reload, so the failed row stays
// as it is. Only a retry that went through reads the list again.
QCoro::Task<> SavedContentScreen::retryItem(DownloadRecord record)
{
    QPointer<SavedContentScreen> self(this);
    QString error;
    try {
        co_await m_manager.retryFailed(record);
    } catch (const std::exception& failure) {
        error = AppException::messageOf(failure);
    }
    if (!self) {
        co_return;
    }
    if (!error.isEmpty()) {
        spawn(AppWindow::of(this)->showSnackbar(AppException::stripPrefix(error)), QStringLiteral("download"));
        co_return;
    }
    co_await load();
}

// Asks first, then clears. The screen may vanish both while the dialog is open and while the
// manager works, so self is checked after each wait.
QCoro::Task<> SavedContentScreen::confirmClearAll()
{
    QPointer<SavedContentScreen> self(this);
    AppWindow* window = AppWindow::of(this);
    if (!window) {
        co_return;
    }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("clearAllDialog"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(Theme::px(QMargins(20, 20, 20, 20)));
    column->setSpacing(Theme::px(12));
    column->addWidget(label(translate(QStringLiteral("saved.clearAllTitle")), 18, AppStyles::lightText(), 700));
    auto* text = label(translate(QStringLiteral("saved.clearAllQuestion")), 14, AppStyles::mutedText());
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = button(QStringLiteral("clearAllCancel"), translate(QStringLiteral("common.cancel")), false,
        [window, content] { window->navigator().close(content, false); });
    auto* confirm = button(QStringLiteral("clearAllConfirm"), translate(QStringLiteral("saved.clearAll")), true,
        [window, content] { window->navigator().close(content, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Focus is asked for on Cancel, so a hasty press of Select does not delete everything.
    cancel->setAutofocus(true);
    const QVariant answer = co_await window->showDialog(content);
    // Closing the dialog without a button gives an invalid QVariant, which reads as false: nothing
    // is cleared without the confirm button.
    if (!self || answer.toBool() != true) {
        co_return;
    }
    co_await m_manager.clearAll();
    if (!self) {
        co_return;
    }
    // Done before the reload, so the rebuild that follows does not start from per-download data of
    // removed items.
    m_model.forgetAll();
    co_await load();
}
