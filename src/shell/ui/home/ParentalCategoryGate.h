#pragma once

#include "library/search/CategoryGate.h"

#include <QObject>
#include <QPointer>

class ParentalControls;
class ProfileStore;
class QWidget;

// The parental gate of the profile in force, asked over the screen it is attached to: its PIN prompt and its
// refusal show there. Before it is attached, or once that screen is gone, a locked category is refused without a
// prompt.
class ParentalCategoryGate : public QObject, public CategoryGate
{
public:
    ParentalCategoryGate(ParentalControls& parental, ProfileStore& profiles);

    // The screen becomes the gate's context and its owner.
    void attachTo(QWidget* screen);

    QCoro::Task<bool> mayOpen(QString categoryId) override;

private:
    ParentalControls& m_parental;
    ProfileStore& m_profiles;
    QPointer<QWidget> m_screen;
};
