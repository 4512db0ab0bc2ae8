#include "exchange/DVTemplateController.h"
#include "exchange/KTTemplateService.h"

#include <gtest/gtest.h>

namespace {

TEST(TemplateCategories, TemplateListFollowsTheChosenCategory)
{
    DVTemplateController::Catalogue catalogue = DVTemplateController::templates();
    EXPECT_TRUE(catalogue.isEmpty());
    catalogue.insert("Home", {"a", "b"});
    catalogue.insert("Business", {"c"});
    EXPECT_EQ(DVTemplateController::categoryNames(), (QStringList{"All", "Home", "Business", "Education"}));
    const struct {
        int row;
        QStringList names;
    } cases[] = {
        {0, {"a", "b", "c"}},  // "All": Home, Business, Education in that order
        {1, {"a", "b"}},
        {2, {"c"}},
        {3, {}},   // Education holds nothing
        {-1, {}},  // no category chosen
        {4, {}},   // past the last category
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVTemplateController::templateNames(catalogue, c.row), c.names) << c.row;
}

TEST(TemplateCategories, ReplyFillsOneCategory)
{
    const struct {
        const char* what;
        std::optional<QByteArray> reply;
        QStringList stored;  // what "Home" holds afterwards
    } cases[] = {
        // The empty item is dropped; "X" is too short to lose its category.
        {"names", QByteArray("Home_Kitchen, , Home_Garden, X"), {"Kitchen", "Garden", "X"}},
        // The beginning is cut by length, not compared with the category.
        {"other beginning", QByteArray("Work-Desk"), {"Desk"}},
        {"empty reply", QByteArray(), {}},
        {"no reply", std::nullopt, {"kept"}},
    };
    for (const auto& c : cases) {
        DVTemplateController::Catalogue catalogue{{"Home", {"kept"}}, {"Business", {"c"}}};
        DVTemplateController::setComponentsFromReply("Home", c.reply, catalogue);
        EXPECT_EQ(catalogue.value("Home"), c.stored) << c.what;
        EXPECT_TRUE(catalogue.contains("Home")) << c.what;
        EXPECT_EQ(catalogue.value("Business"), QStringList{"c"}) << c.what;
    }
}

TEST(TemplateCategories, AddressesKeepNamesInOnePlace)
{
    const QString base = KTTemplateService::baseAddress() + "/kelto/Templates/";
    EXPECT_EQ(DVTemplateController::categoryAddress("Home & Garden").toString(QUrl::FullyEncoded),
              base + "templatenames.php5?type=Home%20%26%20Garden");
    EXPECT_EQ(DVTemplateController::archiveAddress("All", "Kitchen/../x?#").toString(QUrl::FullyEncoded),
              base + "Ups/All_Kitchen%2F..%2Fx%3F%23");
}

}  // namespace
