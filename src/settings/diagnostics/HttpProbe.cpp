/*
 * Performs one GET on the event loop as a small state machine: connecting, waiting for the answer,
 * then reading the body or waiting for its first piece, and last ended. The reply's signals and
 * one single-shot timer, restarted for each timed phase, drive it, and both reach the outcome
 * through end(), which stores it, drops the reply and emits ended. probeHttp holds the exchange in
 * its coroutine frame, waits for ended, then throws the stored error or returns the answer.
 */
#include "settings/diagnostics/HttpProbe.h"

#include "platform/AppException.h"
#include "platform/SignalWait.h"
#include "platform/http/HttpErrorMapping.h"
#include "platform/http/HttpReply.h"
#include "settings/diagnostics/NetworkProbes.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <optional>

namespace {

// One exchange and its phase timers; ended is emitted once, when the answer is complete enough or the exchange
// failed. Destroying it aborts the exchange.
class HttpProbeExchange : public QObject
{
    Q_OBJECT
public:
    explicit HttpProbeExchange(const HttpProbeRequest& request)
        : m_request(request)
    {
        QNetworkRequest networkRequest(request.url);
        networkRequest.setRawHeader("User-Agent", request.userAgent);
        networkRequest.setAttribute(
            QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        networkRequest.setMaximumRedirectsAllowed(5);
        m_reply.reset(m_manager.get(networkRequest));
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &HttpProbeExchange::onTimeout);
        connect(m_reply.get(), &QNetworkReply::requestSent, this, &HttpProbeExchange::onRequestSent);
        connect(m_reply.get(), &QNetworkReply::metaDataChanged, this, &HttpProbeExchange::onAnswerBegun);
        connect(m_reply.get(), &QNetworkReply::readyRead, this, &HttpProbeExchange::onReadyRead);
        connect(m_reply.get(), &QNetworkReply::finished, this, &HttpProbeExchange::onFinished);
        startPhase(request.connectLimit);
    }

    const HttpProbeAnswer& answer() const { return m_answer; }
    const std::optional<QString>& error() const { return m_error; }

Q_SIGNALS:
    void ended();

private:
    enum class Phase { connecting, waitingForAnswer, readingBody, waitingForFirstPiece, ended };

    void onRequestSent()
    {
        // A redirected request is sent again, so requestSent can come more than once. Only the
        // first one starts the answer's time.
        if (m_phase != Phase::connecting)
            return;
        m_phase = Phase::waitingForAnswer;
        startPhase(m_request.answerLimit);
    }

    void onAnswerBegun()
    {
        if (m_phase == Phase::ended)
            return;
        m_answer.status = replyStatus(m_reply.get());
        // The status is refreshed on each call, but the phase moves on only once, so repeated
        // header signals cannot restart firstPieceLimit.
        if (m_phase == Phase::connecting || m_phase == Phase::waitingForAnswer) {
            if (m_request.body == HttpProbeRequest::Body::firstPiece) {
                m_phase = Phase::waitingForFirstPiece;
                startPhase(m_request.firstPieceLimit);
            } else {
                // The body shares the answer's time.
                m_phase = Phase::readingBody;
            }
        }
    }

    void onReadyRead()
    {
        if (m_phase == Phase::ended)
            return;
        // Data, or the end of the reply, may be handled before the header signal was. The status
        // and phase are then set here first.
        if (m_phase != Phase::readingBody && m_phase != Phase::waitingForFirstPiece)
            onAnswerBegun();
        // The one byte beyond the bound tells a full body from one too large. With 1048576
        // allowed, a body of exactly that size passes, while byte 1048577 lifts m_bodyBytes over
        // the bound.
        const QByteArray piece = m_reply->read(m_request.maxBodyBytes + 1 - m_bodyBytes);
        m_bodyBytes += piece.size();
        switch (m_request.body) {
        case HttpProbeRequest::Body::firstPiece:
            m_answer.body = piece.left(m_request.maxBodyBytes);
            end(std::nullopt);
            return;
        case HttpProbeRequest::Body::whole:
            if (m_bodyBytes > m_request.maxBodyBytes) {
                end(QStringLiteral("Response too large (over %1 KiB)").arg(m_request.maxBodyBytes / 1024));
                return;
            }
            m_answer.body += piece;
            return;
        case HttpProbeRequest::Body::drop:
            // The status is all that is wanted; past the bound the rest of the body is not worth the wait.
            if (m_bodyBytes > m_request.maxBodyBytes)
                end(std::nullopt);
            return;
        }
    }

    void onFinished()
    {
        if (m_phase == Phase::ended)
            return;
        const QNetworkReply::NetworkError code = m_reply->error();
        // Qt reports statuses such as 404 as reply errors too, so an error code alone does not
        // mean that no answer came.
        if (code != QNetworkReply::NoError && isHttpTransportError(code)) {
            end(httpErrorFor(code).message());
            return;
        }
        m_answer.status = replyStatus(m_reply.get());
        // Without a status there was no HTTP answer. NoError would give no usable text here, so it
        // is replaced by ProtocolFailure.
        if (m_answer.status == 0) {
            end(httpErrorFor(code == QNetworkReply::NoError ? QNetworkReply::ProtocolFailure : code).message());
            return;
        }
        // Takes what is still unread. This may already end the exchange, for a first piece even
        // with an empty body, hence the check that follows.
        onReadyRead();
        if (m_phase != Phase::ended)
            end(std::nullopt);
    }

    void onTimeout()
    {
        switch (m_phase) {
        case Phase::connecting:
            end(QStringLiteral("No connection: ") + timedOutText(m_phaseLimit));
            return;
        case Phase::waitingForAnswer:
            end(QStringLiteral("No answer: ") + timedOutText(m_phaseLimit));
            return;
        case Phase::readingBody:
            end(QStringLiteral("HTTP %1, but the answer stopped coming: ").arg(m_answer.status)
                + timedOutText(m_phaseLimit));
            return;
        case Phase::waitingForFirstPiece:
            // An answer whose body does not begin in time counts as an empty one.
            end(std::nullopt);
            return;
        case Phase::ended:
            return;
        }
    }

    void startPhase(std::chrono::milliseconds limit)
    {
        const std::chrono::milliseconds left(std::max<qint64>(m_request.deadline.remainingTime(), 0));
        // A forever deadline reports -1, which the line above turns into 0, so it must be told
        // apart before taking the minimum. With a limit of 10000 ms and 4000 ms left the phase
        // gets 4000 ms, and a timeout text then says 4 s.
        m_phaseLimit = m_request.deadline.isForever() ? limit : std::min(limit, left);
        m_timer.start(m_phaseLimit);
    }

    void end(std::optional<QString> error)
    {
        m_phase = Phase::ended;
        m_error = std::move(error);
        m_timer.stop();
        // Its late signals must not reach this exchange, and nothing more of the body is wanted.
        m_reply.reset();
        // Phase, error and answer are settled before the signal, because the listener reads them.
        Q_EMIT ended();
    }

    HttpProbeRequest m_request;
    QNetworkAccessManager m_manager;
    // Declared after the manager, so it is destroyed before the manager that created it.
    ReplyPtr m_reply;
    QTimer m_timer;
    Phase m_phase = Phase::connecting;
    std::chrono::milliseconds m_phaseLimit { 0 };
    qint64 m_bodyBytes = 0;
    HttpProbeAnswer m_answer;
    std::optional<QString> m_error;
};

} // namespace

QCoro::Task<HttpProbeAnswer> probeHttp(HttpProbeRequest request)
{
    HttpProbeExchange exchange(request);
    // The event loop does not turn between creating the exchange and waiting for it, so no network
    // or timer event can end it unheard.
    auto ending = waitForSignal(&exchange, &HttpProbeExchange::ended);
    co_await ending;
    if (exchange.error())
        throw AppException(*exchange.error());
    co_return exchange.answer();
}

#include "HttpProbe.moc"
