#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

// What the HTTP client and its streams share about one QNetworkReply.

inline int replyStatus(const QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Deletes a reply that may still be running without letting its late signals reach a finished coroutine.
struct ReplyDeleter
{
    void operator()(QNetworkReply* reply) const
    {
        reply->disconnect();
        if (!reply->isFinished()) {
            reply->abort();
        }
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;
