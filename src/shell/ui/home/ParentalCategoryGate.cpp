#include "shell/ui/home/ParentalCategoryGate.h"

#include "settings/ProfileStore.h"
#include "settings/ui/ParentalGate.h"

#include <QWidget>

ParentalCategoryGate::ParentalCategoryGate(ParentalControls& parental, ProfileStore& profiles)
    : m_parental(parental)
    , m_profiles(profiles)
{
}

void ParentalCategoryGate::attachTo(QWidget* screen)
{
    setParent(screen);
    m_screen = screen;
}

QCoro::Task<bool> ParentalCategoryGate::mayOpen(QString categoryId)
{
    // Not a coroutine of its own: the gate goes with its screen, maybe while the prompt is open.
    return checkCategoryAccess(m_screen, m_parental, std::move(categoryId), m_profiles.activeProfile().isKid);
}
