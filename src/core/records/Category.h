#pragma once

#include "core/records/fields/JsonRead.h"

#include <QList>
#include <QString>

// A live, movie or series category.
struct Category
{
    QString id;
    QString name; // raw, country prefix included
    qint64 parentId = 0;
    QString country;
    QString displayName;

    // Throws JsonReadError on a value of the wrong type; "parent_id" may be quoted digits and "category_name" a
    // number.
    static Category fromJson(const Json& object);

    friend bool operator==(const Category&, const Category&) = default;
};

using CategoryList = QList<Category>;
