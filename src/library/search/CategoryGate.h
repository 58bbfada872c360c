#pragma once

#include <QCoroTask>
#include <QString>

// Whether a category of the catalog may be opened. The parental gate with the profile in force is the working
// one: it shows its own refusal or PIN prompt before it answers.
class CategoryGate
{
public:
    virtual ~CategoryGate() = default;

    // True when the category may be opened. Runs on the event loop; never raises.
    virtual QCoro::Task<bool> mayOpen(QString categoryId) = 0;
};
