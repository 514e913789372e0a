// The signed form request of the JSON product operations.

#include "package/ProductApi.h"
#include "package/OfferRequest.h"

#include <gtest/gtest.h>

using namespace package;

// Checks that operation names round-trip through their settings, that unknown names are refused,
// and that a permission is spelled as the namespace, a colon and the full operation name.
TEST(ProductApi, SettingNamesRoundTripAndUnknownOnesAreRefused) {
    // Every operation must have a setting name that parses back to it, so a new operation without
    // a matching name fails here.
    for (ProductApi api : AllProductApis())
        EXPECT_EQ(ParseProductApi(ProductApiSetting(api)), api);
    EXPECT_EQ(ParseProductApi("offer.get"), ProductApi::OfferGet);
    // A capitalised variant is refused, and so is the empty name: parsing takes only the exact
    // spelling.
    EXPECT_EQ(ParseProductApi("Cross.productInfo"), std::nullopt);
    EXPECT_EQ(ParseProductApi(""), std::nullopt);
    EXPECT_EQ(ProductApiPermission(ProductApi::CrossProductInfo),
              "com.alibaba.product:alibaba.cross.productInfo");
}

// The base text of every operation, with and without the member's token: path, key, then the
// parameters sorted by name ("_aop_timestamp" before "access_token" before the letters).
TEST(ProductApi, SignatureBaseOfEachOperation) {
    // The app key goes into the path and the base text; the secret goes only into the signature.
    const ApiCredential credential{"7100231", "c7e5a1f09b3d"};
    struct Case {
        ProductApi api;
        std::string token;
        std::string base;
    } cases[] = {
        {ProductApi::ProductGet, "",
         "param2/1/com.alibaba.product/alibaba.product.get/7100231"
         "_aop_timestamp1700000000123productID610000000001webSite1688"},
        {ProductApi::ProductGet, "tok-1",
         "param2/1/com.alibaba.product/alibaba.product.get/7100231"
         "_aop_timestamp1700000000123access_tokentok-1productID610000000001webSite1688"},
        {ProductApi::CrossProductInfo, "tok-1",
         "param2/1/com.alibaba.product/alibaba.cross.productInfo/7100231"
         "_aop_timestamp1700000000123access_tokentok-1productId610000000001"},
        {ProductApi::CpsMediaProductInfo, "",
         "param2/1/com.alibaba.product/alibaba.cpsMedia.productInfo/7100231"
         "_aop_timestamp1700000000123offerId610000000001"},
    };
    // Each case checks the base text on its own, then builds the whole call and checks that the
    // call signs exactly that base.
    for (const Case& c : cases) {
        const ApiParameters parameters =
            ProductInfoParameters(c.api, "610000000001", "1700000000123", c.token);
        const std::string path =
            Param2Path("com.alibaba.product", ProductApiOperation(c.api), credential.appKey);
        EXPECT_EQ(SignatureBase(path, parameters), c.base) << ProductApiSetting(c.api);

        // The host is given without a scheme, and the expected URL on the next line shows https is
        // added.
        const GatewayCall call = ProductInfoCall(c.api, "gw.example:8443", "610000000001",
                                                 credential, "1700000000123", c.token);
        EXPECT_EQ(call.url, "https://gw.example:8443/openapi/" + path);
        const std::string signature = ApiSignature(credential.appSecret, c.base);
        EXPECT_NE(call.body.find("_aop_signature=" + signature), std::string::npos) << call.body;
        EXPECT_NE(call.body.find("_aop_timestamp=1700000000123"), std::string::npos);
        // The body carries access_token only when a token is given; an empty token leaves it out
        // of both the base text and the body.
        EXPECT_EQ(call.body.find("access_token") != std::string::npos, !c.token.empty());
        EXPECT_EQ(call.body.find("c7e5a1f09b3d"), std::string::npos); // never the secret
    }
}

TEST(ProductApi, FormBodyEncodesAndTheGatewayMayNameItsScheme) {
    // The key holds a space: the URL escapes it as %20, but the signature base keeps it raw.
    const ApiCredential credential{"k y", "s"};
    const GatewayCall call = SignedGatewayCall("http://127.0.0.1:9", "ns", "op", credential,
                                               {{"a", "x&y=z"}, {"b", "中"}});
    EXPECT_EQ(call.url, "http://127.0.0.1:9/openapi/param2/1/ns/op/k%20y");
    // The signature is the first body field, and its 40 characters start at offset 15, right after
    // "_aop_signature=".
    EXPECT_EQ(call.body.substr(0, 15), "_aop_signature=");
    // Values are percent-encoded by their UTF-8 bytes: '&' becomes %26, '=' becomes %3D, and the
    // CJK character becomes its three bytes.
    EXPECT_NE(call.body.find("&a=x%26y%3Dz&b=%E4%B8%AD"), std::string::npos) << call.body;
    // The signature is over the raw values and the key as it is.
    EXPECT_EQ(call.body.substr(15, 40), ApiSignature("s", "param2/1/ns/op/k yax&y=zb中"));
}

TEST(ProductApi, PushedListIsAJsonArrayOfTheIds) {
    const GatewayCall call =
        PushProductsCall("gw", {"610000000001", "61x"}, {"K", "S"}, "1", "tok");
    EXPECT_EQ(call.url, "https://gw/openapi/param2/1/com.alibaba.product.push/"
                        "alibaba.cross.syncProductListPushed/K");
    EXPECT_NE(call.body.find("productIdList=%5B610000000001%2C%2261x%22%5D"), std::string::npos)
        << call.body;
}
