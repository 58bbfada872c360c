#include "core/ui/window/FilePicker.h"

#include "core/i18n/Translations.h"
#include "core/ui/AppIcon.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/StyledLabel.h"
#include "core/ui/controls/TextDirection.h"
#include "core/ui/controls/TitleBarButton.h"
#include "core/ui/controls/TvButton.h"
#include "core/ui/focus/TvKeys.h"
#include "core/ui/window/AppWindow.h"
#include "core/ui/window/FileListView.h"
#include "core/ui/window/WideLayout.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

// The folder's path on one line: a path runs left to right in every language, and loses its middle when long, so
// that both where it starts and the folder it ends in stay readable.
class FolderPathLabel : public QWidget
{
public:
    explicit FolderPathLabel(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("filePickerPath"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        applyStyle();
    }

    void applyStyle()
    {
        setFont(theme().text.label.font(font()));
        setFixedHeight(QFontMetrics(font()).height());
        update();
    }

    void setPath(const QString& path)
    {
        m_path = path;
        setToolTip(path);
        update();
    }

    QString path() const { return m_path; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(theme().color.mutedText);
        const QString shown = QFontMetrics(font()).elidedText(m_path, Qt::ElideMiddle, width());
        // At the page's leading edge, in the path's own direction.
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        painter.setLayoutDirection(textDirection(m_path));
        painter.drawText(
            rect(), (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter, shown);
    }

private:
    QString m_path;
};

namespace {

// A filter as the picker shows it: its wildcards in a left-to-right island, or an Arabic label would lay
// "(*.json)" out as "(json.*)".
QString shownFilter(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype from = open < 0 ? 0 : open;
    return filter.left(from) + QChar(0x2066) + filter.mid(from) + QChar(0x2069);
}

// The panel's size in units of a 1280x720 window; the dialog narrows it to what the window has.
constexpr QSize panelUnits(880, 620);

} // namespace

FilePicker::FilePicker(QString title, QStringList nameFilters, const QString& folder, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_nameFilters(std::move(nameFilters))
    , m_layoutWidth(new WideLayout(this))
    , m_list(new FileListView)
{
    setObjectName(QStringLiteral("fileOpenPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    connect(m_list, &FileListView::entryActivated, this, &FilePicker::onActivated);
    connect(m_layoutWidth, &WideLayout::wideChanged, this, &FilePicker::rebuildHeader);
    rebuildHeader();
    openFolder(startingFolder(folder));
}

QString FilePicker::nameFilter() const
{
    return m_nameFilters.value(m_filterIndex);
}

void FilePicker::openFolder(const QString& folder, const QString& focusName)
{
    m_listing = FolderListing::read(folder, filterPatterns(nameFilter()));
    m_list->showListing(m_listing, focusName);
    if (m_path)
        m_path->setPath(QDir::toNativeSeparators(m_listing.folder));
}

void FilePicker::goUp()
{
    const QString parent = parentFolder(m_listing.folder);
    if (parent.isEmpty()) {
        closeDialog(this);
        return;
    }
    const QString left = QFileInfo(m_listing.folder).fileName();
    openFolder(parent, left);
    m_list->setFocus(Qt::OtherFocusReason);
}

QSize FilePicker::sizeHint() const
{
    return Theme::px(panelUnits);
}

void FilePicker::keyPressEvent(QKeyEvent* event)
{
    if (TvKeys::isBack(event)) {
        event->accept();
        // A held Back would otherwise run up the whole tree and close the picker.
        if (!event->isAutoRepeat())
            goUp();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FilePicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The list, not the first button: the remote's arrows walk the files at once.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_list->setFocus(Qt::OtherFocusReason);
    }
}

void FilePicker::rebuildHeader()
{
    const bool hadFocus = m_header && m_header->isAncestorOf(QApplication::focusWidget());
    const bool filterHadFocus = m_filterButton && m_filterButton->hasFocus();
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    const Theme& look = theme();
    auto* header = new QWidget;
    m_header = header;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, look.space.s);
    column->setSpacing(look.space.s);

    auto* top = new QHBoxLayout;
    top->setSpacing(look.space.m);
    m_upButton = makeTitleBarButton(AppIcon::arrowBack, [this] { goUp(); });
    m_upButton->setObjectName(QStringLiteral("filePickerUp"));
    m_upButton->setToolTip(translate(QStringLiteral("filePicker.parentFolder")));
    m_upButton->setAccessibleName(m_upButton->toolTip());
    top->addWidget(m_upButton);
    auto* title = new StyledLabel(m_title, look.text.title);
    title->setObjectName(QStringLiteral("filePickerTitle"));
    top->addWidget(title, 1);
    m_closeButton = makeTitleBarButton(AppIcon::close, [this] { closeDialog(this); });
    m_closeButton->setObjectName(QStringLiteral("filePickerClose"));
    m_closeButton->setToolTip(translate(QStringLiteral("common.close")));
    m_closeButton->setAccessibleName(m_closeButton->toolTip());
    top->addWidget(m_closeButton);
    column->addLayout(top);

    auto* second = new QHBoxLayout;
    second->setSpacing(look.space.m);
    m_path = new FolderPathLabel;
    m_path->setPath(QDir::toNativeSeparators(m_listing.folder));
    second->addWidget(m_path, 1);
    m_filterButton = nullptr;
    if (m_nameFilters.size() > 1) {
        auto* button = new TvButton(look.secondaryButton, [this] { nextFilter(); });
        button->setObjectName(QStringLiteral("filePickerFilter"));
        button->keepTextOnOneLine();
        button->setText(shownFilter(nameFilter()));
        // On one line, as wide as the longest filter: the button keeps its place when Select changes the filter.
        const QFontMetrics metrics(look.secondaryButton.label.font(button->font()));
        int widest = 0;
        for (const QString& filter : m_nameFilters)
            widest = std::max(widest, metrics.horizontalAdvance(shownFilter(filter)));
        button->setMinimumWidth(widest + 2 * look.space.xl);
        m_filterButton = button;
        second->addWidget(button);
    } else if (!m_nameFilters.isEmpty()) {
        auto* only = new StyledLabel(shownFilter(nameFilter()), look.text.label.withColor(look.color.mutedText));
        only->setObjectName(QStringLiteral("filePickerFilterName"));
        second->addWidget(only);
    }
    column->addLayout(second);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, header);
    // The rows are painted at the theme's sizes: laid out again for the new scale.
    m_list->doItemsLayout();
    updateGeometry();
    if (filterHadFocus && m_filterButton)
        m_filterButton->setFocus(Qt::OtherFocusReason);
    else if (hadFocus)
        m_list->setFocus(Qt::OtherFocusReason);
}

void FilePicker::onActivated(const FolderEntry& entry)
{
    if (entry.isFolder) {
        openFolder(entry.path);
        return;
    }
    closeDialog(this, entry.path);
}

void FilePicker::nextFilter()
{
    m_filterIndex = (m_filterIndex + 1) % int(m_nameFilters.size());
    if (auto* button = qobject_cast<TvButton*>(m_filterButton))
        button->setText(shownFilter(nameFilter()));
    const FolderEntry* current = m_list->currentEntry();
    openFolder(m_listing.folder, current ? current->name : QString());
}
