#include "core/records/Category.h"

#include "core/records/fields/CountryPrefix.h"

Category Category::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: category is not an object"));
    Category category;
    category.id = JsonRead::textForm(object, "category_id");
    category.name = JsonRead::text(object, "category_name");
    category.parentId = JsonRead::integer(object, "parent_id", 0);
    CountryPrefix prefix = CountryPrefix::ofCategoryName(category.name);
    category.country = std::move(prefix.country);
    category.displayName = std::move(prefix.displayName);
    return category;
}
