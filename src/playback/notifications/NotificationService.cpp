/*
 * Passes notifications to an exchangeable presenter and remembers whether that presenter was
 * initialised and which channels it has been given.
 */
#include "playback/notifications/NotificationService.h"

#include "platform/AppException.h"

#include <QHash>

#include <limits>

NotificationService::NotificationService(std::unique_ptr<NotificationPresenter> presenter, QObject* parent)
    : QObject(parent)
    , m_presenter(std::move(presenter))
{
}

NotificationService::~NotificationService() = default;

void NotificationService::setPresenter(std::unique_ptr<NotificationPresenter> presenter)
{
    m_presenter = std::move(presenter);
    // Both facts belong to the old presenter, so the new one starts uninitialised and with no
    // channels.
    m_initialized = false;
    m_channels.clear();
}

QCoro::Task<> NotificationService::ensureInitialized()
{
    if (m_initialized)
        co_return;
    co_await m_presenter->initialize();
    m_initialized = true;
}

QCoro::Task<> NotificationService::show(QString body, QString channelId, QString channelName, qint64 id, QString title)
{
    // Checked before the channel is touched, since int(id) below could not hold a value such as
    // 2147483648.
    if (id < std::numeric_limits<qint32>::min() || id > std::numeric_limits<qint32>::max())
        throw AppException(QString::fromLatin1("Invalid argument (id): must fit in a signed 32-bit integer"));
    if (!m_channels.contains(channelId)) {
        m_presenter->createChannel(channelId, channelName);
        // Recorded after createChannel returns, so if it throws, the next show tries the channel
        // again.
        m_channels.insert(channelId);
    }
    // Built outside the co_await: GCC 12 mishandles aggregate temporaries inside co_await expressions.
    LocalNotification notification { int(id), title, body, channelId, channelName };
    co_await m_presenter->present(std::move(notification));
}

int NotificationService::reminderId(const QString& title, int base)
{
    // Seed 0: the default seed changes with every process.
    const size_t hash = qHash(title, size_t(0));
    // The remainder is taken while the hash is still unsigned, so it is never negative: hash
    // 1,234,567 with base 50,000 gives 34,567 + 50,000 = 84,567.
    return int(hash % 100'000) + base;
}
