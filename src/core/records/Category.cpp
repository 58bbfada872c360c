#include "core/records/Category.h"

#include "core/records/fields/CountryPrefix.h"

Category Category::fromJson(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError(QStringLiteral("Invalid provider data: category is not an object"));
    Category category;
    category.id = JsonRead::textForm(object, "category_id");
    // One category that quotes its parent or names itself with a number ("2024") would otherwise fail the whole
    // list, and with it every category of the provider.
    category.name = JsonRead::textForm(object, "category_name");
    category.parentId = JsonRead::integerOrDigits(object, "parent_id", 0);
    CountryPrefix prefix = CountryPrefix::ofCategoryName(category.name);
    category.country = std::move(prefix.country);
    category.displayName = std::move(prefix.displayName);
    return category;
}
