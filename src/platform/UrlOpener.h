#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

// Opens web pages in an application outside the program: the desktop's opener (xdg-open), else the browser that
// $BROWSER names, else a browser found on the search path. A TV computer may have none of them, or an opener with
// no browser behind it: the answer then says the page did not open, so that the user can be shown its address
// instead of nothing at all.
class UrlOpener
{
public:
    // How long an opener has to fail before it counts as having taken the page: xdg-open refuses at once when it
    // finds nothing to open with, but when it starts a browser itself it returns only when that browser closes.
    static constexpr std::chrono::milliseconds defaultVerdictWait { 3000 };

    // searchPath: the folders where the programs are looked for; empty for the system's search path.
    explicit UrlOpener(QStringList searchPath = {}, std::chrono::milliseconds verdictWait = defaultVerdictWait);
    virtual ~UrlOpener() = default;

    // True when an application took the page; false when there is no application to take it, it could not be
    // started, or it refused. Never throws.
    virtual QCoro::Task<bool> open(QUrl url);

    // The program that opens pages here, as a path; empty when there is none.
    QString openerProgram() const;

private:
    QStringList m_searchPath;
    std::chrono::milliseconds m_verdictWait;
};
