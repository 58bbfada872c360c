#pragma once

#include "enrichment/EnrichedTitle.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

// "Cast" and a sideways row of the first 15 cast members: a round avatar (or a person mark), the name and the
// character. Each member is a focus tile that runs onPerson with the member's name.
class CastRow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxMembers = 15;

    explicit CastRow(QWidget* parent = nullptr);

    void setCast(const QList<CastMember>& cast);
    void setOnPerson(std::function<void(const QString& name)> onPerson) { m_onPerson = std::move(onPerson); }
    int memberCount() const { return int(m_cast.size()); }

private:
    QList<CastMember> m_cast;
    QHBoxLayout* m_members;
    std::function<void(const QString&)> m_onPerson;
};
