#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

// Records the pages the program asks to open and answers with opens, as a desktop with (or without) a browser
// would; nothing is started.
class RecordingUrlOpener : public UrlOpener
{
public:
    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url);
        co_return opens;
    }

    QList<QUrl> opened;
    bool opens = true;
};
