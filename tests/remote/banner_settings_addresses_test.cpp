#include "remote/banner_redirect_policy.h"
#include "tests/remote/settings_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ovrel::test {

namespace {

#define OVREL_HOST "https://" OVREL_PUBLISHER_HOST
constexpr AppLanguage::Case english = AppLanguage::english;
constexpr AppLanguage::Case russian = AppLanguage::russian;

/// Settings with the switch and `lines`.
BannerSettings settingsWith(const QByteArray& lines) {
    return parse("enabled=true\n" + lines);
}

/// Settings that show an English banner, unless `lines` say otherwise.
BannerSettings bannerWith(const QByteArray& lines) {
    return settingsWith("en_url=https://example.com/\n" + lines);
}

std::string imageOf(const BannerSettings& settings, AppLanguage language = english) {
    return settings.entry(language).image.toEncoded().toStdString();
}

std::optional<std::string> destinationOf(const char* text) {
    const std::optional<QUrl> url = BannerSettings::destination(QString::fromUtf8(text));
    return url ? std::optional(url->toEncoded().toStdString()) : std::nullopt;
}

} // namespace

TEST(UpdateFeed, IsTheAddressInTheFile) {
    struct Row {
        const char* what;
        const char* address;
    };
    const Row rows[] = {
        {"beside the settings", OVREL_HOST "/app/appcast.xml"},
        {"in a folder below", OVREL_HOST "/app/updates/2/feed.xml"},
        {"the port of https", OVREL_HOST ":443/app/feed.xml"},
        {"several dots", OVREL_HOST "/app/feed.v2.xml"},
        {"a query", OVREL_HOST "/app/feed.xml?channel=beta"},
        {"encoded characters", OVREL_HOST "/app/%D1%8F/feed%20two.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<QUrl> feed =
            settingsWith(QByteArray("updates_enabled=true\nupdate_feed_url=") + row.address).updateFeed();
        ASSERT_TRUE(feed);
        EXPECT_EQ(feed->toEncoded().toStdString(), row.address);
    }
}

TEST(UpdateFeed, IsNotThereWhenUpdatesAreSwitchedOff) {
    for (const char* lines :
         {"", "update_feed_url=\n", "update_feed_url=no address\n", "update_feed_url=" OVREL_HOST "/app/feed.xml\n"}) {
        EXPECT_EQ(settingsWith(QByteArray(lines) + "updates_enabled=false").updateFeed(), std::nullopt) << lines;
    }
}

TEST(UpdateFeed, HasASwitchOfItsOwn) {
    const QByteArray address = "update_feed_url=" OVREL_HOST "/app/feed.xml\n";
    EXPECT_TRUE(parse("enabled=false\nupdates_enabled=true\n" + address).updateFeed());
    EXPECT_TRUE(isInvalid([&] { return settingsWith(address).updateFeed(); }));
    for (const char* value : {"", "TRUE", "yes", "1", "true # for now"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(isInvalid([&] { return settingsWith(address + "updates_enabled=" + value).updateFeed(); }));
    }
}

TEST(UpdateFeed, NeedsAFileWithTheSwitchForBanners) {
    EXPECT_TRUE(isInvalid(
        [] { return parse("updates_enabled=true\nupdate_feed_url=" OVREL_HOST "/app/feed.xml").updateFeed(); }));
}

TEST(UpdateFeed, RefusesOtherAddresses) {
    struct Row {
        const char* what;
        const char* address;
    };
    const Row rows[] = {
        {"an empty one", ""},
        {"words", "no address"},
        {"a path alone", "/app/feed.xml"},
        {"a name alone", "feed.xml"},
        {"no scheme", "//" OVREL_PUBLISHER_HOST "/app/feed.xml"},
        {"http", "http://" OVREL_PUBLISHER_HOST "/app/feed.xml"},
        {"a scheme in capitals", "HTTPS://" OVREL_PUBLISHER_HOST "/app/feed.xml"},
        {"another host", "https://example.com/app/feed.xml"},
        {"a host below the publisher's", "https://www." OVREL_PUBLISHER_HOST "/app/feed.xml"},
        {"another port", OVREL_HOST ":8443/app/feed.xml"},
        {"a user", "https://user@" OVREL_PUBLISHER_HOST "/app/feed.xml"},
        {"another folder", OVREL_HOST "/application/feed.xml"},
        {"the host's own folder", OVREL_HOST "/feed.xml"},
        {"an extension in capitals", OVREL_HOST "/app/feed.XML"},
        {"an extension with one capital", OVREL_HOST "/app/feed.Xml"},
        {"another extension", OVREL_HOST "/app/feed.txt"},
        {"a longer extension", OVREL_HOST "/app/feed.xml2"},
        {"a second extension", OVREL_HOST "/app/feed.xml.gz"},
        {"no extension", OVREL_HOST "/app/feed"},
        {"a name without a dot", OVREL_HOST "/app/xml"},
        {"an empty extension", OVREL_HOST "/app/feed.xml."},
        {"a name that begins with its only dot", OVREL_HOST "/app/.xml"},
        {"the extension of a folder", OVREL_HOST "/app/feed.xml/latest"},
        {"a folder", OVREL_HOST "/app/feed.xml/"},
        {"the extension in the query alone", OVREL_HOST "/app/feed?x=.xml"},
        {"the extension in the fragment alone", OVREL_HOST "/app/feed#.xml"},
        {"a blank inside", OVREL_HOST "/app/the feed.xml"},
        {"a percent sign without digits", OVREL_HOST "/app/%zz.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(isInvalid([&] {
            return settingsWith(QByteArray("updates_enabled=true\nupdate_feed_url=") + row.address).updateFeed();
        }));
    }
    EXPECT_TRUE(isInvalid([] { return settingsWith("updates_enabled=true").updateFeed(); }));
}

TEST(BannerSwitch, IsOnUnlessTheLanguageSaysOtherwise) {
    EXPECT_TRUE(settingsWith("").isEnabled(english));
    EXPECT_TRUE(settingsWith("").isEnabled(russian));
    const BannerSettings settings = settingsWith("en_banner_enabled=false\nru_banner_enabled=true");
    EXPECT_FALSE(settings.isEnabled(english));
    EXPECT_TRUE(settings.isEnabled(russian));
}

TEST(BannerSwitch, OfAllBannersIsAskedFirst) {
    const BannerSettings settings = parse("enabled=false\nen_banner_enabled=true\nru_banner_enabled=yes");
    EXPECT_FALSE(settings.isEnabled(english));
    EXPECT_FALSE(settings.isEnabled(russian));
}

TEST(BannerSwitch, TakesTwoWordsAlone) {
    for (const char* value : {"", "yes", "TRUE", "False", "1", "true false"}) {
        SCOPED_TRACE(value);
        const BannerSettings settings = settingsWith(QByteArray("en_banner_enabled=") + value);
        EXPECT_TRUE(isInvalid([&] { return settings.isEnabled(english); }));
        EXPECT_TRUE(settings.isEnabled(russian));
    }
}

TEST(BannerEntry, HasItsImageBesideTheSettings) {
    const BannerSettings settings = settingsWith("en_url=https://example.com/\nru_url=https://example.org/ru");
    EXPECT_EQ(imageOf(settings, english), OVREL_HOST "/app/en_banner.avif?v=1");
    EXPECT_EQ(imageOf(settings, russian), OVREL_HOST "/app/ru_banner.avif?v=1");
    EXPECT_EQ(settings.entry(english).link, QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(settings.entry(russian).link, QUrl(QStringLiteral("https://example.org/ru")));
}

TEST(BannerEntry, IsGivenWhateverTheSwitchesSay) {
    const BannerSettings settings =
        parse("enabled=false\nen_banner_enabled=yes\nen_url=https://example.com/\nen_image=a.avif");
    EXPECT_EQ(imageOf(settings), OVREL_HOST "/app/a.avif?v=1");
}

TEST(BannerEntry, TakesPlainFileNames) {
    for (const char* name : {"b.avif", "a.b.avif", ".avif", "-_0Zz9.avif", "BANNER.AVIF", "banner.AvIf",
                             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.avif"}) {
        EXPECT_EQ(imageOf(bannerWith(QByteArray("en_image=") + name)), OVREL_HOST "/app/" + std::string(name) + "?v=1");
    }
}

TEST(BannerEntry, RefusesOtherFileNames) {
    struct Row {
        const char* what;
        const char* name;
    };
    const Row rows[] = {
        {"an empty one", ""},
        {"a slash", "a/b.avif"},
        {"a slash at the beginning", "/b.avif"},
        {"a backslash", "a\\b.avif"},
        {"a blank", "a b.avif"},
        {"a Cyrillic letter", "баннер.avif"},
        {"a Cyrillic letter that looks like a Latin one", "b\u0430nner.avif"},
        {"an emoji", "😀.avif"},
        {"an accent that combines", "e\u0301.avif"},
        {"a digit of another script", "\u0661.avif"},
        {"a letter of full width", "\uFF41.avif"},
        {"two dots", "a..avif"},
        {"two dots in the middle", "a..b.avif"},
        {"two dots at the beginning", "..avif"},
        {"a percent sign", "a%2Fb.avif"},
        {"a question mark", "a.avif?b.avif"},
        {"a number sign", "a#b.avif"},
        {"a plus sign", "a+b.avif"},
        {"a colon", "c:b.avif"},
        {"another extension", "banner.png"},
        {"a second extension", "banner.avif.png"},
        {"an extension alone, without its dot", "avif"},
        {"no dot", "banneravif"},
        {"an extension with a dotless i", "banner.av\u0131f"},
        {"a dot behind it", "banner.avif."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BannerSettings settings = bannerWith(QByteArray("en_image=") + row.name);
        EXPECT_TRUE(isInvalid([&] { return settings.entry(english); }));
    }
}

TEST(BannerEntry, HasItsImageInTheFolderOfBanners) {
    struct Row {
        const char* what;
        const char* folder;
        const char* image;
    };
    const Row rows[] = {
        {"below the publisher's", OVREL_HOST "/app/banners/", OVREL_HOST "/app/banners/en_banner.avif?v=1"},
        {"without its last slash", OVREL_HOST "/app/banners", OVREL_HOST "/app/banners/en_banner.avif?v=1"},
        {"the publisher's", OVREL_HOST "/app/", OVREL_HOST "/app/en_banner.avif?v=1"},
        {"the publisher's without its slash", OVREL_HOST "/app", OVREL_HOST "/app/en_banner.avif?v=1"},
        {"the port of https", OVREL_HOST ":443/app/b/", OVREL_HOST ":443/app/b/en_banner.avif?v=1"},
        {"encoded characters", OVREL_HOST "/app/%D1%8F%20b/", OVREL_HOST "/app/%D1%8F%20b/en_banner.avif?v=1"},
        {"an encoded percent sign", OVREL_HOST "/app/a%25b", OVREL_HOST "/app/a%25b/en_banner.avif?v=1"},
        {"an encoded percent sign at the end", OVREL_HOST "/app/100%25", OVREL_HOST "/app/100%25/en_banner.avif?v=1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BannerSettings settings = bannerWith(QByteArray("banner_base_url=") + row.folder);
        EXPECT_EQ(imageOf(settings), row.image);
        EXPECT_TRUE(BannerRedirectPolicy::allowed(settings.entry(english).image));
    }
}

TEST(BannerEntry, RefusesOtherFolders) {
    struct Row {
        const char* what;
        const char* folder;
    };
    const Row rows[] = {
        {"an empty one", ""},
        {"a path alone", "/app/banners/"},
        {"http", "http://" OVREL_PUBLISHER_HOST "/app/"},
        {"a scheme in capitals", "HTTPS://" OVREL_PUBLISHER_HOST "/app/"},
        {"another host", "https://example.com/app/"},
        {"another port", OVREL_HOST ":8443/app/"},
        {"a user", "https://user@" OVREL_PUBLISHER_HOST "/app/"},
        {"another folder", OVREL_HOST "/apps/"},
        {"a query", OVREL_HOST "/app/?a=b"},
        {"an empty query", OVREL_HOST "/app/?"},
        {"a fragment", OVREL_HOST "/app/#a"},
        {"an empty fragment", OVREL_HOST "/app/#"},
        {"a blank inside", OVREL_HOST "/app/my banners/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BannerSettings settings = bannerWith(QByteArray("banner_base_url=") + row.folder);
        EXPECT_TRUE(isInvalid([&] { return settings.entry(english); }));
    }
}

TEST(BannerEntry, CarriesTheVersionEncoded) {
    struct Row {
        const char* version;
        const char* query;
    };
    const Row rows[] = {
        {"", "v="},
        {"2024-05.1_a~", "v=2024-05.1_a~"},
        {"a b", "v=a%20b"},
        {"a&v=2", "v=a%26v%3D2"},
        {"1+1", "v=1%2B1"},
        {"a#b", "v=a%23b"},
        {"a?b/c", "v=a%3Fb%2Fc"},
        {"50%", "v=50%25"},
        {"%26", "v=%2526"},
        {"ё😀", "v=%D1%91%F0%9F%98%80"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(imageOf(bannerWith(QByteArray("version=") + row.version)),
                  OVREL_HOST "/app/en_banner.avif?" + std::string(row.query));
    }
}

TEST(BannerEntry, NeedsALinkOfItsLanguage) {
    EXPECT_TRUE(isInvalid([] { return settingsWith("ru_url=https://example.com/").entry(english); }));
    EXPECT_TRUE(isInvalid([] { return settingsWith("en_url=http://example.com/").entry(english); }));
    EXPECT_TRUE(isInvalid([] { return settingsWith("en_url=").entry(english); }));
}

TEST(BannerEntry, HasATextOfItsLanguage) {
    const BannerSettings silent = settingsWith("en_url=https://example.com/\nru_url=https://example.com/");
    EXPECT_EQ(silent.entry(english).alt, QStringLiteral("Open advertisement link"));
    EXPECT_EQ(silent.entry(russian).alt, QStringLiteral("Открыть рекламную ссылку"));
    EXPECT_EQ(bannerWith("en_alt= Café = good ").entry(english).alt, QStringLiteral("Café = good"));
    EXPECT_EQ(bannerWith("en_alt=").entry(english).alt, QString());
    EXPECT_EQ(bannerWith("ru_alt=Кафе").entry(english).alt, QStringLiteral("Open advertisement link"));
}

TEST(Destination, IsHttpsOnAnyHost) {
    struct Row {
        const char* text;
        const char* destination;
    };
    const Row rows[] = {
        {"https://example.com", "https://example.com"},
        {"https://example.com/a/b?c=d#e", "https://example.com/a/b?c=d#e"},
        {"HTTPS://example.com/", "https://example.com/"},
        {"hTTps://example.com/", "https://example.com/"},
        {"https://example.com:8443/", "https://example.com:8443/"},
        {"https://192.0.2.1/", "https://192.0.2.1/"},
        {"https://[2001:db8::1]/", "https://[2001:db8::1]/"},
        {"https://пример.рф/", "https://xn--e1afmkfd.xn--p1ai/"},
        {"https://example.com/user@home", "https://example.com/user@home"},
        {"https://example.com?user@home", "https://example.com?user@home"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(destinationOf(row.text), row.destination);
    }
}

TEST(Destination, IsNothingElse) {
    EXPECT_EQ(BannerSettings::destination(std::nullopt), std::nullopt);
    const char* const rows[] = {
        "",
        "words",
        "example.com",
        "/path",
        "//example.com/",
        "http://example.com/",
        "httpss://example.com/",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:user@example.com",
        "https:",
        "https://",
        "https:///path",
        "https:example.com",
        "https://?query",
        "https://:443/",
        "https://user@example.com/",
        "https://user:secret@example.com/",
        "https://:secret@example.com/",
        "https://@example.com/",
        "https://:@example.com/",
        "https://user%40home@example.com/",
        "https://example.com:port/",
        "https://exam ple.com/",
        "https://example.com/a b",
        "https://example.com/%zz",
    };
    for (const char* text : rows) {
        EXPECT_EQ(destinationOf(text), std::nullopt) << text;
    }
}

} // namespace ovrel::test
