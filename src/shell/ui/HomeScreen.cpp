#include "shell/ui/HomeScreen.h"

#include "core/CatalogNameRules.h"
#include "core/ui/AppStyles.h"
#include "core/ui/AppWindow.h"
#include "core/ui/FocusableTile.h"
#include "core/ui/TvScrollArea.h"
#include "platform/Spawn.h"
#include "shell/HomeScreenState.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString hex(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

QLabel* label(const QString& text, int size, const QColor& color, int weight = 400)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                         .arg(hex(color))
                         .arg(size)
                         .arg(weight));
    return l;
}

FocusableTile* makeTile(const QString& title, std::function<void()> onTap)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("homeTile"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#homeTile { background: #FF12122A; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(10, 10, 10, 10);
    auto* text = label(title, 13, AppStyles::lightText(), 600);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* tile = new FocusableTile(body, std::move(onTap));
    tile->setFixedSize(160, 96);
    return tile;
}

} // namespace

const QStringList& HomeScreen::tabNames()
{
    static const QStringList names = {QStringLiteral("Home"), QStringLiteral("Live TV"), QStringLiteral("Movies"),
                                      QStringLiteral("Series"), QStringLiteral("Guide")};
    return names;
}

HomeScreen::HomeScreen(HomeScreenState* state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    m_state->setParent(this);
    setObjectName(QStringLiteral("homeScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#homeScreen { background: #FF060613; }"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Kelvora"), 24, AppStyles::accent(), 800));
    m_title = label(m_state->shownPlaylistName().value_or(QString()), 16, AppStyles::mutedText());
    header->addWidget(m_title);
    header->addStretch(1);
    column->addLayout(header);

    auto* tabs = new QHBoxLayout;
    for (int i = 0; i < tabNames().size(); ++i) {
        auto* tab = label(tabNames()[i], 15, i == 0 ? AppStyles::accent() : AppStyles::mutedText(), i == 0 ? 700 : 500);
        tab->setObjectName(QStringLiteral("homeTab%1").arg(i));
        tabs->addWidget(tab);
        tabs->addSpacing(24);
    }
    tabs->addStretch(1);
    column->addLayout(tabs);

    m_status = label(QString(), 13, AppStyles::mutedText());
    m_status->setObjectName(QStringLiteral("homeStatus"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // A failed synchronisation that left the home empty: the error above, and a way to try again.
    m_retry = makeTile(QStringLiteral("Retry"), [this] { spawn(m_state->refreshNow(), QStringLiteral("home")); });
    m_retry->setObjectName(QStringLiteral("homeRetry"));
    m_retry->setFixedSize(120, 44);
    column->addWidget(m_retry);

    m_resumeCard = new QWidget;
    m_resumeCard->setObjectName(QStringLiteral("resumeCard"));
    m_resumeCard->setAttribute(Qt::WA_StyledBackground);
    m_resumeCard->setStyleSheet(QStringLiteral("#resumeCard { background: #FF12122A; border-radius: 14px; }"));
    auto* resumeRow = new QHBoxLayout(m_resumeCard);
    m_resumeText = label(QString(), 14, AppStyles::lightText(), 600);
    resumeRow->addWidget(m_resumeText, 1);
    auto* resume = makeTile(QStringLiteral("Resume"), [this] {
        spawn(m_state->openResumeChannel(), QStringLiteral("home"));
    });
    resume->setFixedSize(120, 44);
    resumeRow->addWidget(resume);
    column->addWidget(m_resumeCard);

    auto* scroll = new TvScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(16);
    scroll->setWidget(m_rows);
    column->addWidget(scroll, 1);

    connect(m_state, &HomeScreenState::changed, this, &HomeScreen::apply);
    connect(m_state, &HomeScreenState::messageShown, this, [this](const QString& text, std::chrono::milliseconds duration) {
        if (AppWindow* window = appWindow())
            spawn(window->showSnackbar(text, duration), QStringLiteral("home"));
    });
    apply();
}

void HomeScreen::showEvent(QShowEvent* event)
{
    Page::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_state->onStart();
    }
}

void HomeScreen::apply()
{
    QString status = m_state->statusText();
    if (status.isEmpty() && m_state->loading() && !m_state->hasPreviews())
        status = QStringLiteral("Loading catalog…");
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_status->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; background: transparent;")
                                .arg(m_state->statusIsError() ? QStringLiteral("#FFCF6679") : hex(AppStyles::mutedText())));
    m_retry->setVisible(m_state->offersRetry());
    m_resumeCard->setVisible(m_state->showResumeCard());
    m_resumeText->setText(QStringLiteral("Resume ") + m_state->lastChannelName().value_or(QString()));
    const int signature = int(m_state->liveNow().size() * 10007 + m_state->trendingMovies().size() * 101
                              + m_state->popularSeries().size());
    if (signature != m_shownRowsSignature) {
        m_shownRowsSignature = signature;
        rebuildRows();
    }
}

void HomeScreen::rebuildRows()
{
    if (AppWindow* window = appWindow(); window && m_rows->isAncestorOf(QApplication::focusWidget()))
        window->parkFocus();
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_tiles.clear();
    auto addRow = [this](const QString& title, QList<QPair<QString, std::function<void()>>> items) {
        if (items.isEmpty())
            return;
        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(label(title, 17, AppStyles::lightText(), 700));
        auto* scroll = new TvScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(112);
        scroll->setStyleSheet(QStringLiteral("background: transparent;"));
        auto* strip = new QWidget;
        auto* tiles = new QHBoxLayout(strip);
        tiles->setContentsMargins(6, 6, 6, 6);
        tiles->setSpacing(12);
        for (auto& [name, onTap] : items) {
            auto* tile = makeTile(name, onTap);
            tiles->addWidget(tile);
            m_tiles << tile;
        }
        tiles->addStretch(1);
        scroll->setWidget(strip);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll);
        m_rowsLayout->addWidget(row);
    };
    QList<QPair<QString, std::function<void()>>> live;
    for (const LiveChannel& channel : m_state->liveNow())
        live.append({applyNameRules(channel.shownName()),
                     [this, channel] { spawn(m_state->openLiveChannel(channel), QStringLiteral("home")); }});
    QList<QPair<QString, std::function<void()>>> movies;
    for (const Movie& movie : m_state->trendingMovies())
        movies.append({applyNameRules(movie.name),
                       [this, movie] { spawn(m_state->openMovie(movie), QStringLiteral("home")); }});
    QList<QPair<QString, std::function<void()>>> series;
    for (const Series& show : m_state->popularSeries())
        series.append({applyNameRules(show.name),
                       [this, show] { spawn(m_state->openSeries(show), QStringLiteral("home")); }});
    addRow(QStringLiteral("Live Now"), live);
    addRow(QStringLiteral("Trending Movies"), movies);
    addRow(QStringLiteral("Popular Series"), series);
    m_rowsLayout->addStretch(1);
    if (!m_tiles.isEmpty() && isVisible() && (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget())))
        m_tiles.first()->setFocus();
}

QWidget* HomeScreen::firstTile() const
{
    return m_tiles.isEmpty() ? nullptr : m_tiles.first().data();
}

QString HomeScreen::statusShown() const
{
    return m_status->isVisibleTo(const_cast<HomeScreen*>(this)) ? m_status->text() : QString();
}

int HomeScreen::tileCount() const
{
    return int(m_tiles.size());
}
