#pragma once

#include <QCoroTask>
#include <QLocale>
#include <QObject>
#include <QString>

class PreferenceStore;

// The process-wide interface language. It starts as English; the start-up restores the stored choice
// (loadUiLanguage) and the settings change it (setUiLanguage). Screens listen to changed() and re-read their
// texts at once; the window follows it with the layout direction and the toolkit's own translations.
class UiLocale : public QObject
{
    Q_OBJECT
public:
    static UiLocale& instance();

    const QLocale& locale() const { return m_locale; }
    // The canonical language code of the current locale ("iw" reads as "he").
    QString code() const;
    bool isRightToLeft() const { return m_locale.textDirection() == Qt::RightToLeft; }

    // Notifies the listeners only when the language changes.
    void set(const QLocale& locale);

    // The canonical language code of any locale.
    static QString languageCode(const QLocale& locale);

Q_SIGNALS:
    void changed(const QString& code);

private:
    UiLocale() = default;

    QLocale m_locale { QLocale::English };
};

// The language code of the current interface locale.
QString currentLanguageCode();

// The start-up restore: the stored "app_ui_locale" when supported, else the platform's language when
// supported, else no change. Never fails and never stores anything. Runs on the event loop.
QCoro::Task<> loadUiLanguage(PreferenceStore& preferences, QLocale platformLocale = QLocale::system());

// The user's choice: applied at once, then stored. An unsupported code changes nothing; a failed store is
// ignored (the language holds for the rest of the run). Never throws; runs on the event loop.
QCoro::Task<> setUiLanguage(PreferenceStore& preferences, QString code);
