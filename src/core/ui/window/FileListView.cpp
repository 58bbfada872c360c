/*
 * Draws one folder's entries as a scrolling list and reports the entry that a key or a click
 * chooses. A listing handed to showListing is kept for the empty-state text, while its entries go
 * into the model; the delegate then reads whole entries straight from that model instead of
 * through item roles. Keys either move the current row, activate it or are left ignored for the
 * widgets above. Activation sends out a copy of the entry, since the receiver may load another
 * folder and so replace the model's entries before the signal returns.
 */
#include "core/ui/window/FileListView.h"

#include "core/i18n/Translations.h"
#include "core/i18n/UiLocale.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/PlainListLook.h"
#include "core/ui/controls/TextDirection.h"
#include "core/ui/focus/TvKeys.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Sizes in units of a 1280x720 window.
constexpr int rowUnits = 52;
constexpr int iconUnits = 24;
constexpr int paddingUnits = 14;
constexpr int gapUnits = 14;
constexpr qreal radiusUnits = 10;

class EntryModel : public QAbstractListModel
{
public:
    explicit EntryModel(QObject* parent)
        : QAbstractListModel(parent)
    {
    }

    // The reset makes the view drop its current row and selection, so a caller has to choose a
    // current row afterwards. Pointers handed out earlier by entry() dangle from here on.
    void setEntries(QList<FolderEntry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }

    // Null for a row out of range, so callers may pass -1 for "no row". The pointer holds only
    // until the next setEntries.
    const FolderEntry* entry(int row) const
    {
        return row >= 0 && row < m_entries.size() ? &m_entries.at(row) : nullptr;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }

    // Only the name is offered by role, for accessibility and the view's own type-to-find; icon
    // and size reach the delegate through entry().
    QVariant data(const QModelIndex& index, int role) const override
    {
        const FolderEntry* at = entry(index.row());
        if (!at)
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return at->name;
        return {};
    }

private:
    QList<FolderEntry> m_entries;
};

QString sizeText(qint64 bytes)
{
    // "327 bytes", "1.2 MB": in the interface language's digits.
    return UiLocale::instance().locale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

class EntryDelegate : public QStyledItemDelegate
{
public:
    EntryDelegate(const EntryModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The height is taken at the theme's current scale, so after a scale change the items must
        // be laid out again, as FilePicker::rebuildHeader does.
        return { option.rect.width(), Theme::px(rowUnits) };
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FolderEntry* entry = m_model.entry(index.row());
        if (!entry)
            return;
        const Theme& look = theme();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool rightToLeft = option.direction == Qt::RightToLeft;
        const QRect row = option.rect.adjusted(Theme::px(4), Theme::px(2), -Theme::px(4), -Theme::px(2));
        // Both states are needed: the current row loses its highlight while the keyboard focus is
        // elsewhere, for example on the picker's header.
        const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
        const qreal radius = Theme::px(radiusUnits);
        if (focused) {
            QColor tint = look.color.accent;
            tint.setAlphaF(0.14);
            painter->setPen(QPen(look.color.accent, std::max(2, Theme::px(2))));
            painter->setBrush(tint);
            // Drawn one pixel inside the row because the pen is centred on the outline and would
            // otherwise spill over the row's edge.
            painter->drawRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), radius, radius);
        } else if (option.state & QStyle::State_MouseOver) {
            QColor tint = look.color.lightText;
            tint.setAlphaF(0.06);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(row, radius, radius);
        }
        // Boxes are laid out from the leading edge, mirrored right to left.
        const auto place = [&](int fromStart, int width) {
            // QRect::right() is the last pixel inside, hence the + 1. In a row 100 wide from x =
            // 0, a box 20 wide and 10 from the start lies at x = 10, or at 99 - 10 - 20 + 1 = 70
            // when mirrored, which leaves 10 free on the right.
            const int x = rightToLeft ? row.right() - fromStart - width + 1 : row.left() + fromStart;
            return QRect(x, row.top(), width, row.height());
        };
        const int padding = Theme::px(paddingUnits);
        const int gap = Theme::px(gapUnits);
        const int icon = Theme::px(iconUnits);
        const QRect iconBox = place(padding, icon);
        // The + 1 makes up for center() rounding down: a row 48 high from y = 0 has its centre at
        // 23, so an icon of 24 starts at 23 - 12 + 1 = 12, with 12 above and below.
        const QRect iconSquare(iconBox.left(), row.center().y() - icon / 2 + 1, icon, icon);
        const QColor iconColor = entry->isFolder ? look.color.accent : look.color.mutedText;
        painter->drawPixmap(iconSquare,
            AppIcons::pixmap(entry->isFolder ? AppIcon::folder : AppIcon::file, icon, iconColor,
                painter->device()->devicePixelRatioF()));

        const int textStart = padding + icon + gap;
        // Measured from the leading edge, as place() expects. With padding 14, icon 24 and gap 14
        // in a row 600 wide, the text runs from 52 to 586; a size 60 wide starts at 526, and the
        // name then ends at 512, leaving it 460.
        int textEnd = row.width() - padding;
        const QFont sizeFont = look.text.label.font(option.font);
        if (!entry->isFolder) {
            const QString size = sizeText(entry->size);
            const QFontMetrics sizeMetrics(sizeFont);
            const int sizeWidth = sizeMetrics.horizontalAdvance(size);
            painter->setFont(sizeFont);
            painter->setPen(look.color.mutedText);
            // The far end of the row, whatever the direction.
            painter->drawText(place(textEnd - sizeWidth, sizeWidth),
                (rightToLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute | Qt::AlignVCenter, size);
            textEnd -= sizeWidth + gap;
        }
        const int nameWidth = std::max(0, textEnd - textStart);
        // The weight is settled before measuring, because the heavier focused text is wider and
        // has to be elided by its own metrics.
        const QFont nameFont = look.text.bodyLarge.withWeight(focused ? 600 : 400).font(option.font);
        const QFontMetrics nameMetrics(nameFont);
        painter->setFont(nameFont);
        painter->setPen(focused ? look.color.accent : look.color.lightText);
        // The middle goes first: the start tells files apart and the end holds the extension.
        const QString name = nameMetrics.elidedText(entry->name, Qt::ElideMiddle, nameWidth);
        // This sets only the reading order inside the text; AlignAbsolute keeps the side chosen by
        // the interface's direction, so an Arabic name in a left-to-right window still starts
        // beside its icon.
        painter->setLayoutDirection(textDirection(entry->name));
        painter->drawText(place(textStart, nameWidth),
            (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter, name);
        painter->restore();
    }

private:
    const EntryModel& m_model;
};

const EntryModel& modelOf(const FileListView& view)
{
    // Unchecked cast: it holds as long as the model set in the constructor is never replaced by
    // one of another type.
    return *static_cast<const EntryModel*>(view.model());
}

} // namespace

FileListView::FileListView(QWidget* parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("fileList"));
    auto* model = new EntryModel(this);
    setModel(model);
    // The view does not take ownership of a delegate, so it is given the list as its parent.
    setItemDelegate(new EntryDelegate(*model, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTextElideMode(Qt::ElideMiddle);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    applyPlainListLook(*this);
}

void FileListView::showListing(const FolderListing& listing, const QString& focusName)
{
    m_listing = listing;
    auto* model = static_cast<EntryModel*>(this->model());
    model->setEntries(listing.entries);
    int row = 0;
    for (int i = 0; i < listing.entries.size(); ++i) {
        if (listing.entries.at(i).name == focusName) {
            row = i;
            break;
        }
    }
    scrollToTop();
    // With no rows there is no current index, and currentEntry() returns null.
    if (model->rowCount() > 0) {
        setCurrentIndex(model->index(row));
        scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
    }
    viewport()->update();
}

const FolderEntry* FileListView::currentEntry() const
{
    return modelOf(*this).entry(currentIndex().isValid() ? currentIndex().row() : -1);
}

QString FileListView::placeholderText() const
{
    switch (m_listing.state) {
    case FolderListing::State::listed:
        return {};
    case FolderListing::State::empty:
        return translate(QStringLiteral("filePicker.empty"));
    case FolderListing::State::noMatch:
        return translate(QStringLiteral("filePicker.noMatch"));
    case FolderListing::State::unreadable:
        return translate(QStringLiteral("filePicker.unreadable"));
    }
    return {};
}

void FileListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    if (!currentIndex().isValid() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    // Without a current row this is -1, so Down goes to row 0 and Up gives -2, which is passed on
    // like Up from the first row.
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (TvKeys::isActivation(event)) {
        event->accept();
        // A held key is swallowed without acting, or it would go on opening folder after folder.
        if (!event->isAutoRepeat() && currentEntry()) {
            // A copy: the picker may list another folder from inside the signal.
            const FolderEntry chosen = *currentEntry();
            Q_EMIT entryActivated(chosen);
        }
        return;
    }
    if (TvKeys::isBack(event)) {
        // The picker above decides: the parent folder, or closing.
        event->ignore();
        return;
    }
    const auto direction = TvKeys::arrowDirection(event);
    if (!direction) {
        QListView::keyPressEvent(event);
        return;
    }
    int next = -1;
    if (*direction == FocusDirection::up)
        next = row - 1;
    else if (*direction == FocusDirection::down)
        next = row + 1;
    if (*direction == FocusDirection::down && next >= model()->rowCount()) {
        // The last row: Down stays here rather than wandering off the list.
        event->accept();
        return;
    }
    if (next < 0) {
        // The first row, or sideways: the window's directional focus takes it on.
        event->ignore();
        return;
    }
    setCurrentIndex(model()->index(next, 0));
    scrollTo(model()->index(next, 0));
    event->accept();
}

void FileListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        if (const FolderEntry* entry = modelOf(*this).entry(index.row())) {
            // FilePicker::onActivated may lead through openFolder and showListing to setEntries,
            // which frees what entry points to while the signal is still being handled.
            const FolderEntry chosen = *entry;
            Q_EMIT entryActivated(chosen);
        }
    }
}

void FileListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    const QString text = placeholderText();
    if (text.isEmpty())
        return;
    // A scroll area paints its contents on the viewport, so the painter opens there and not on the
    // list itself.
    QPainter painter(viewport());
    painter.setFont(theme().text.bodyLarge.font(font()));
    painter.setPen(theme().color.mutedText);
    painter.drawText(viewport()->rect().adjusted(Theme::px(16), Theme::px(16), -Theme::px(16), -Theme::px(16)),
        Qt::AlignCenter | Qt::TextWordWrap, text);
}
