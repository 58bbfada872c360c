/*
 * Shows the state of the download queue as a small chip that can be tapped. Progress events and a
 * timer both lead to refresh(), which copies the manager's counts into the widget and calls
 * rebuild() to apply them. The label and the hint are computed from that copy and the last status
 * text, so they are as fresh as the last refresh().
 */
#include "downloads/ui/RecordingsIndicator.h"

#include "core/ui/AppStyles.h"
#include "core/ui/Theme.h"
#include "core/ui/controls/BusySpinner.h"
#include "core/ui/controls/FocusableTile.h"
#include "downloads/SavedContentFormat.h"
#include "downloads/engine/DownloadManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

// Used for both the chip's background and the tile around it, so that their corners agree.
constexpr int chipRadius = 14;

BoxStyle chipBox()
{
    return theme().card.withFill(theme().color.surface).withRadius(chipRadius);
}

} // namespace

RecordingsIndicator::RecordingsIndicator(DownloadManager& manager, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_manager(manager)
{
    setObjectName(QStringLiteral("recordingsIndicator"));
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("recordingsChip"));
    body->setAttribute(Qt::WA_StyledBackground);
    // The style sheet is built for the object name, which therefore has to be set first.
    body->setStyleSheet(chipBox().styleSheet(body->objectName()));
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Theme::px(QMargins(10, 4, 12, 4)));
    row->setSpacing(Theme::px(6));
    m_spinner = new BusySpinner(Theme::px(14), AppStyles::accent());
    row->addWidget(m_spinner);
    m_stillRing = new QLabel(QStringLiteral("◯"));
    row->addWidget(m_stillRing);
    m_label = new QLabel;
    row->addWidget(m_label);
    m_chip = new FocusableTile(body, std::move(onTap));
    m_chip->setObjectName(QStringLiteral("recordingsChipTile"));
    m_chip->setBorderRadius(Theme::px(chipRadius));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chip);

    connect(&m_manager, &DownloadManager::progress, this, &RecordingsIndicator::onProgress);
    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, &RecordingsIndicator::refresh);
    m_poll->start(5000);
    // Needed before refresh(): with no jobs the counts equal the initial zeros, refresh() would do
    // nothing, and the empty chip would stay visible.
    rebuild();
    refresh();
}

// One text serves all downloads, so the latest event that carries one wins. The reset comes
// second, so the text of a closing event does not linger.
void RecordingsIndicator::onProgress(const DownloadProgress& event)
{
    if (event.statusText) {
        m_lastStatusText = event.statusText;
    }
    if (event.done || event.ended) {
        m_lastStatusText.reset();
    }
    refresh();
}

// Unchanged counts still rebuild while jobs exist, because the status text in the hint may have
// changed. With no jobs before and after, nothing is done.
void RecordingsIndicator::refresh()
{
    const int jobs = m_manager.jobCount();
    const int running = m_manager.runningCount();
    if (jobs != m_jobs || running != m_running) {
        m_jobs = jobs;
        m_running = running;
        // Otherwise the next recording would begin with the hint of an earlier one.
        if (jobs == 0) {
            m_lastStatusText.reset();
        }
        rebuild();
    } else if (jobs > 0) {
        rebuild();
    }
}

QString RecordingsIndicator::labelText() const
{
    return m_jobs == 0 ? QString() : SavedContentFormat::recordingsLabel(m_jobs, m_running);
}

QString RecordingsIndicator::hintText() const
{
    return m_lastStatusText.value_or(QStringLiteral("Tap to manage recordings"));
}

void RecordingsIndicator::rebuild()
{
    setVisible(m_jobs > 0);
    if (m_jobs == 0) {
        return;
    }
    // One running job is enough for the accent colour and the spinner; with waiting jobs only, the
    // still ring takes the spinner's place.
    const QColor color = m_running > 0 ? AppStyles::accent() : AppStyles::mutedText();
    m_spinner->setVisible(m_running > 0);
    m_stillRing->setVisible(m_running == 0);
    const QString style = theme().text.caption.withWeight(600).withColor(color).styleSheet();
    m_stillRing->setStyleSheet(style);
    m_label->setStyleSheet(style);
    m_label->setText(labelText());
    m_chip->setToolTip(hintText());
}
