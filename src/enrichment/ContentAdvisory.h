#pragma once

#include <QList>
#include <QString>

// One topic viewers reported for a title, with how many confirmed and denied it.
struct AdvisoryTopic
{
    QString category; // the service's category, such as "Violence", "Sex", "LGBTQ+", "Drugs/Alcohol"
    QString description;
    qint64 yesVotes = 0;
    qint64 noVotes = 0;

    // More viewers confirmed it than denied it, and at least one did.
    bool isConfirmed() const { return yesVotes > 0 && noVotes < yesVotes; }

    // Each test also requires isConfirmed. Categories compare exactly; description words in lower case.
    bool isAbuse() const;
    bool isDrinking() const;
    bool isSubstance() const;
    bool isNudity() const;
    bool isSex() const;
    bool isViolence() const;
    bool isLgbtq() const;
    bool isPhotosensitive() const;
    bool isLanguage() const;
    bool isAnimal() const;
    bool isMentalHealth() const;
    bool isGore() const;
    bool isReligious() const;
    bool isRomance() const;

    bool operator==(const AdvisoryTopic&) const = default;
};

// The content advisory of one title, and what the screens derive from it.
struct ContentAdvisory
{
    QString title; // as the service matched it
    qint64 itemId = 0; // 0 or less: the service knows no such title
    QList<AdvisoryTopic> warnings; // in the service's order
    qint64 answeredTopics = 0;

    bool hasData() const { return itemId >= 1 && (answeredTopics >= 1 || !warnings.isEmpty()); }
    QList<AdvisoryTopic> confirmedTopics() const;

    bool hasPhotosensitive() const;
    bool hasLanguage() const;
    bool hasAnimal() const;
    bool hasMentalHealth() const;
    bool hasGore() const;
    bool hasReligious() const;
    bool hasRomanticContent() const;

    // "Not rated", "All Ages", "7+", "13+", "16+" or "18+".
    QString ageBucket() const;

    bool operator==(const ContentAdvisory&) const = default;

private:
    bool any(bool (AdvisoryTopic::*test)() const) const;
};
