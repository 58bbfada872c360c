#include "library/ui/PersonTitlesSheet.h"

#include "core/catalog/names/CatalogNameRules.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/artwork/ArtworkImage.h"
#include "core/ui/controls/BoxFrame.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TvScrollArea.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "enrichment/EnrichmentServices.h"
#include "library/LibraryTexts.h"
#include "library/search/PersonCreditIndex.h"
#include "library/search/SearchRanking.h"
#include "platform/Spawn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

constexpr int tileWidth = 130;
constexpr int gap = 12;
constexpr double aspect = 0.62;

// The dark box with a film mark that stands for a poster while it loads, when there is none or when it fails.
QWidget* posterPlaceholder(QSize size)
{
    auto* box = new BoxFrame(BoxStyle { theme().color.card, Qt::transparent, 0, 8, {} });
    box->setFixedSize(size);
    auto* centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(new IconView(AppIcon::movie, 32, theme().color.mutedText), 0, Qt::AlignCenter);
    return box;
}

QWidget* posterTile(const Movie& movie)
{
    const Theme& look = theme();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Theme::px(4));
    const int height = int(tileWidth / aspect);
    const QSize posterSize(tileWidth, height - 40);
    if (movie.icon.isEmpty()) {
        column->addWidget(posterPlaceholder(posterSize));
    } else {
        auto* poster = new ArtworkImage(movie.icon, ArtworkImage::Fit::cover, 480);
        poster->setFixedSize(posterSize);
        poster->setPlaceholderBuilder([posterSize] { return posterPlaceholder(posterSize); });
        poster->setErrorBuilder([posterSize] { return posterPlaceholder(posterSize); });
        column->addWidget(poster);
    }
    auto* name
        = new StyledLabel(applyNameRules(movie.name), look.text.caption.withSize(11).withColor(look.color.mutedText));
    name->setWordWrap(true);
    name->setFixedWidth(tileWidth);
    name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
    column->addWidget(name);
    return box;
}

// The short bar of the grip, drawn in the middle of the handle.
class GripBar : public QWidget
{
public:
    GripBar() { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme().color.mutedText);
        const QRectF bar(width() / 2.0 - 20, height() / 2.0 - 2.5, 40, 5);
        painter.drawRoundedRect(bar, 2.5, 2.5);
    }
};

// The handle along the top of the sheet: it follows a drag of the mouse, and Up and Down grow and shrink the
// sheet while it has the focus. Past either end a fresh press goes on to the window's focus walk, so the handle
// never holds the focus; a held key stops there.
class SheetHandle : public FocusableTile
{
public:
    explicit SheetHandle(PersonTitlesSheet* sheet)
        : FocusableTile(new GripBar, {})
        , m_sheet(sheet)
    {
        setObjectName(QStringLiteral("personTitlesHandle"));
        setTileStyle(theme().tile);
        setBorderRadius(Theme::px(10));
        setFixedSize(Theme::px(72), Theme::px(22));
        setCursor(Qt::SizeVerCursor);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const auto direction = TvKeys::arrowDirection(event);
        if (direction == FocusDirection::up || direction == FocusDirection::down) {
            const qreal before = m_sheet->heightShare();
            m_sheet->setHeightShare(
                before + (direction == FocusDirection::up ? PersonTitlesSheet::keyStep : -PersonTitlesSheet::keyStep));
            if (m_sheet->heightShare() != before || event->isAutoRepeat())
                event->accept();
            else
                event->ignore();
            return;
        }
        FocusableTile::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return FocusableTile::mousePressEvent(event);
        event->accept();
        setFocus(Qt::MouseFocusReason);
        m_dragFromY = event->globalPosition().y();
        m_shareAtPress = m_sheet->heightShare();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_dragFromY || !(event->buttons() & Qt::LeftButton))
            return;
        event->accept();
        const int windowHeight = std::max(1, m_sheet->window()->height());
        // The sheet's top edge follows the pointer.
        m_sheet->setHeightShare(m_shareAtPress + (*m_dragFromY - event->globalPosition().y()) / windowHeight);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        m_dragFromY.reset();
    }

private:
    PersonTitlesSheet* m_sheet;
    std::optional<qreal> m_dragFromY;
    qreal m_shareAtPress = PersonTitlesSheet::openShare;
};

} // namespace

PersonTitlesSheet::PersonTitlesSheet(
    QString name, MovieList matches, int availableWidth, MovieOpener openMovie, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_matches(std::move(matches))
{
    setObjectName(QStringLiteral("personTitlesSheet"));
    const Theme& look = theme();
    auto* column = new QVBoxLayout(this);
    // The sheet keeps its own margins (the overlay adds none), so its height is the panel's.
    const int pad = look.overlay.sheetPadding;
    column->setContentsMargins(pad + 16, look.space.s, pad + 16, pad + 24);
    column->setSpacing(look.space.m);
    m_handle = new SheetHandle(this);
    column->addWidget(m_handle, 0, Qt::AlignHCenter);
    auto* headerRow = new QHBoxLayout;
    auto* header = new StyledLabel(headerText(), look.text.heading.withSize(17).withWeight(700));
    header->setObjectName(QStringLiteral("personTitlesHeader"));
    headerRow->addWidget(header, 1);
    auto* closeLabel = new StyledLabel(QStringLiteral("✕"), look.text.bodyLarge.withColor(look.color.mutedText));
    closeLabel->setAlignment(Qt::AlignCenter);
    auto* close = new FocusableTile(closeLabel, [this] { closeDialog(this); });
    close->setObjectName(QStringLiteral("personTitlesClose"));
    close->setFixedSize(Theme::px(40), Theme::px(40));
    headerRow->addWidget(close);
    column->addLayout(headerRow);

    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    // Room for the focus ring of the tiles along the edges.
    gridLayout->setContentsMargins(Theme::px(8), Theme::px(8), Theme::px(8), Theme::px(8));
    gridLayout->setHorizontalSpacing(gap);
    gridLayout->setVerticalSpacing(gap);
    const int columns = qMax(1, (availableWidth - 32 + gap) / (tileWidth + gap));
    for (int i = 0; i < m_matches.size(); ++i) {
        const Movie movie = m_matches.at(i);
        auto* tile = new FocusableTile(posterTile(movie), [this, movie, openMovie] {
            closeDialog(this);
            if (openMovie)
                openMovie(movie);
        });
        tile->setObjectName(QStringLiteral("personTitle_") + QString::number(i));
        tile->setTileStyle(theme().tile);
        tile->setBorderRadius(Theme::px(8));
        if (i == 0)
            tile->setAutofocus(true);
        gridLayout->addWidget(tile, i / columns, i % columns, Qt::AlignTop | Qt::AlignLeft);
        m_tiles.append(tile);
    }
    gridLayout->setColumnStretch(columns, 1);
    auto* scroll = new TvScrollArea;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(grid);
    column->addWidget(scroll, 1);
}

void PersonTitlesSheet::setHeightShare(qreal share)
{
    share = std::clamp(share, minShare, maxShare);
    if (qFuzzyCompare(share, m_share))
        return;
    m_share = share;
    updateGeometry();
}

QSize PersonTitlesSheet::sizeHint() const
{
    const QWidget* top = window();
    const QSize natural = QWidget::sizeHint();
    if (top == this)
        return natural;
    return QSize(natural.width(), int(top->height() * m_share));
}

QSize PersonTitlesSheet::minimumSizeHint() const
{
    // Never more than the share asks for: the grid scrolls rather than the sheet growing past it.
    const QSize least = QWidget::minimumSizeHint();
    return QSize(least.width(), std::min(least.height(), sizeHint().height()));
}

void PersonTitlesSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The share is of the window's height: a window that changes size changes the sheet.
    QWidget* top = window();
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
    }
    updateGeometry();
}

bool PersonTitlesSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

QString PersonTitlesSheet::headerText() const
{
    return LibraryTexts::personTitlesHeader(m_matches.size(), m_name);
}

QCoro::Task<> showPersonTitlesInCatalog(QWidget* page, QString name, PersonTitlesServices services)
{
    QPointer<QWidget> guard(page);
    AppWindow* window = page ? qobject_cast<AppWindow*>(page->window()) : nullptr;
    if (!window)
        co_return;
    QPointer<AppWindow> windowGuard(window);
    // The loading veil: a spinner over the dimmed page, not awaited.
    auto* veil = new QWidget;
    veil->setObjectName(QStringLiteral("personTitlesLoading"));
    auto* veilLayout = new QVBoxLayout(veil);
    veilLayout->addWidget(new BusySpinner(40, theme().color.accent), 0, Qt::AlignCenter);
    QPointer<QWidget> veilGuard(veil);
    OverlayOptions veilOptions;
    veilOptions.barrierDismissible = false;
    spawn(
        [](QPointer<AppWindow> on, QWidget* content, OverlayOptions options) -> QCoro::Task<> {
            if (!on)
                co_return;
            QCoro::Task<QVariant> showing = on->showDialog(content, options);
            const QVariant ignored = co_await std::move(showing);
            Q_UNUSED(ignored);
        }(windowGuard, veil, veilOptions),
        QStringLiteral("person"));

    QStringList credits;
    if (services.enrichment) {
        QCoro::Task<QStringList> asking = services.enrichment->personCredits(name);
        credits = co_await std::move(asking);
    }
    QSet<QString> keys;
    for (const QString& credit : std::as_const(credits)) {
        const QString key = normaliseTitleKey(credit);
        if (key.size() >= minimumTitleKeyLength)
            keys.insert(key);
    }
    MovieList matches;
    // The page (and with it, when the program closes, the search's index) may have gone during the lookup.
    if (!keys.isEmpty() && services.index && guard) {
        try {
            QCoro::Task<MovieList> finding = services.index->moviesWithKeys(keys, -1);
            matches = co_await std::move(finding);
        } catch (const std::exception&) {
            // What was found so far is all there is: here nothing.
        }
    }
    if (veilGuard)
        closeDialog(veilGuard);
    if (!guard || !windowGuard)
        co_return;
    if (matches.isEmpty()) {
        spawn(windowGuard->showSnackbar(LibraryTexts::noPersonTitles(name)), QStringLiteral("person"));
        co_return;
    }
    // The grid is laid out for the sheet's own width: the window's, up to the sheets' widest.
    const int sheetWidth
        = std::min(windowGuard->width(), theme().overlay.sheetMaxWidth) - 2 * theme().overlay.sheetPadding;
    auto* sheet = new PersonTitlesSheet(name, matches, sheetWidth, services.openMovie);
    spawn(
        [](QPointer<AppWindow> on, QWidget* content) -> QCoro::Task<> {
            if (!on)
                co_return;
            // The sheet asks for its own share of the window's height, the panel's frame included; the grid
            // scrolls inside.
            OverlayOptions options;
            options.maxHeightShare = PersonTitlesSheet::maxShare;
            options.padding = 0;
            QCoro::Task<QVariant> showing = on->showBottomSheet(content, options);
            const QVariant ignored = co_await std::move(showing);
            Q_UNUSED(ignored);
        }(windowGuard, sheet),
        QStringLiteral("person"));
}
