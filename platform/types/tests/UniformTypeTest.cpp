/*
 * Pins down the type registry's behaviour: the conformance hierarchy, lookup by identifier and by
 * MIME type, and the dynamic types that stand in for undeclared MIME types. The hierarchy is
 * checked by a parameterized suite with one row per pair of types, the rest by separate tests that
 * share no state. Several expectations concern a lookup that finds nothing, since callers tell an
 * unknown type from a known one by the empty optional.
 */
#include "UniformType.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace pinora;

namespace {

// One row of the hierarchy: whether `type` is expected to reach `parent`. False rows matter as
// much as true ones, since they catch a parent declared by mistake.
struct Conformance {
    const char* type;
    const char* parent;
    bool conforms;
};

class UniformTypeConformance : public ::testing::TestWithParam<Conformance> {};

TEST_P(UniformTypeConformance, FollowsTheDeclaredHierarchy)
{
    const Conformance c = GetParam();
    const auto type = UniformType::fromIdentifier(QString::fromLatin1(c.type));
    // The fatal assertion stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(type.has_value()) << c.type;
    EXPECT_EQ(type->conforms(QString::fromLatin1(c.parent)), c.conforms)
        << c.type << " / " << c.parent;
}

// The pair of public.url and public.file-url in both directions shows that conformance runs from
// child to parent and not back. The card reference conforms to itself while staying outside
// public.data, so code that filters on public.data will not pick it up.
INSTANTIATE_TEST_SUITE_P(
    Registry, UniformTypeConformance,
    ::testing::Values(Conformance{"public.png", "public.image", true},
                      Conformance{"public.png", "public.data", true},
                      Conformance{"public.png", "public.content", true},
                      Conformance{"public.tiff", "public.image", true},
                      Conformance{"com.compuserve.gif", "public.image", true},
                      Conformance{"public.file-url", "public.url", true},
                      Conformance{"public.url", "public.file-url", false},
                      Conformance{"public.html", "public.text", true},
                      Conformance{"public.rtf", "public.text", true},
                      Conformance{"public.utf8-plain-text", "public.text", true},
                      Conformance{"public.utf16-plain-text", "public.plain-text", true},
                      Conformance{"public.plain-text", "public.html", false},
                      Conformance{"public.zip-archive", "public.archive", true},
                      Conformance{"public.folder", "public.directory", true},
                      Conformance{"com.adobe.pdf", "public.content", true},
                      Conformance{"public.url", "public.content", false},
                      Conformance{"public.url", "public.text", false},
                      Conformance{"com.brackwell.Pinora.card-reference", "public.data", false},
                      Conformance{"com.brackwell.Pinora.card-reference",
                                  "com.brackwell.Pinora.card-reference", true},
                      // Identifiers compare without regard to case.
                      Conformance{"PUBLIC.PNG", "public.image", true},
                      Conformance{"public.png", "Public.Image", true}));

TEST(UniformType, UnknownIdentifiersAreNotTypes)
{
    // The dynamic prefix alone is not enough: "dyn." and "dyn.m0" start like dynamic identifiers
    // and must still yield nothing, as must the empty string and a lone "public".
    for (const char* id : {"com.example.nothing", "", "public", "dyn.", "dyn.m0"})
        EXPECT_FALSE(UniformType::fromIdentifier(QString::fromLatin1(id)).has_value()) << id;
}

TEST(UniformType, MimeTypesResolveToDeclaredTypes)
{
    // The charset parameter can select the type: utf-8 and utf-16le lead to their own text types,
    // while iso-8859-1 falls back to public.plain-text. For HTML the charset makes no difference.
    // The rows also cover upper-case input and a space after the semicolon.
    const struct {
        const char* mime;
        const char* type;
    } cases[] = {
        {"image/png", "public.png"},
        {"IMAGE/PNG", "public.png"},
        {"image/pjpeg", "public.jpeg"}, // aliases known to the shared MIME database
        {"application/x-gzip", "org.gnu.gnu-zip-archive"},
        {"text/html; charset=utf-8", "public.html"},
        {"text/plain", "public.plain-text"},
        {"text/plain;charset=UTF-8", "public.utf8-plain-text"},
        {"text/plain; charset=utf-16le", "public.utf16-plain-text"},
        {"text/plain;charset=iso-8859-1", "public.plain-text"},
        {"text/uri-list", "public.url"},
        {"application/zip", "public.zip-archive"},
        {"text/csv", "public.comma-separated-values-text"},
    };
    for (const auto& c : cases) {
        const auto type = UniformType::fromMimeType(QString::fromLatin1(c.mime));
        ASSERT_TRUE(type.has_value()) << c.mime;
        EXPECT_EQ(type->identifier(), QString::fromLatin1(c.type)) << c.mime;
        // Without this check a dynamic type would be caught by the identifier alone; here it is
        // stated outright that none of these MIME types may need one.
        EXPECT_TRUE(type->isDeclared());
    }
}

TEST(UniformType, PreferredMimeTypeIsTheFirstTag)
{
    // The order of a type's MIME tags is therefore part of its contract:
    // `X11Targets::formatForType` offers data under the first one, so reordering the tags would
    // change what other programs see.
    EXPECT_EQ(UniformType::fromIdentifier(TypeId::png)->preferredMimeType(), "image/png");
    EXPECT_EQ(UniformType::fromIdentifier(TypeId::html)->preferredMimeType(), "text/html");
    EXPECT_EQ(UniformType::fromIdentifier(TypeId::rtf)->preferredMimeType(), "text/rtf");
    // A type without MIME tags gives an empty string. Qt treats null and empty strings as equal,
    // so this accepts either.
    EXPECT_EQ(UniformType::fromIdentifier(TypeId::content)->preferredMimeType(), QString());
}

TEST(UniformType, UnknownMimeTypesBecomeStableDynamicTypesThatKeepTheirMime)
{
    // The two spellings differ in letter case and in the space after the semicolon. Both must be
    // reduced to "application/x-foo-bar;version=2" before encoding, or one format would end up
    // with two identifiers.
    const auto a = UniformType::fromMimeType(QStringLiteral("Application/X-Foo-Bar; Version=2"));
    const auto b = UniformType::fromMimeType(QStringLiteral("application/x-foo-bar;version=2"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->isDynamic());
    EXPECT_EQ(a->identifier(), b->identifier());
    EXPECT_TRUE(a->identifier().startsWith(QLatin1String("dyn.")));
    // The parameter survives along with the MIME type, so variants of a format that differ by
    // parameter remain distinguishable.
    EXPECT_EQ(a->preferredMimeType(), "application/x-foo-bar;version=2");

    // The identifier alone brings the type back, as after a round trip through storage.
    const auto back = UniformType::fromIdentifier(a->identifier());
    // The lookup has to decode the identifier itself, since a later run of the program has no
    // record of the MIME types met earlier.
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->isDynamic());
    EXPECT_EQ(back->preferredMimeType(), "application/x-foo-bar;version=2");

    // Dynamic types are plain data, nothing more.
    EXPECT_TRUE(a->conforms(TypeId::data));
    // A search for content or text must not pick up bytes whose format nobody declared, so the
    // dynamic type stops at public.data.
    EXPECT_FALSE(a->conforms(TypeId::content));
    EXPECT_FALSE(a->conforms(TypeId::text));

    // Identifiers are only characters a type identifier may hold.
    for (const QChar c : a->identifier())
        EXPECT_TRUE(c.isLower() || c.isDigit() || c == QLatin1Char('.'))
            << a->identifier().toStdString();
}

TEST(UniformType, ConformanceFilterSelectsAmongTypesOfOneMime)
{
    // public.url is data but not content: asking for content finds nothing, and no
    // dynamic type either, since the MIME type is declared.
    EXPECT_FALSE(UniformType::fromMimeType(QStringLiteral("text/uri-list"), TypeId::content));
    // The same filter lets a declared type through when it descends from the requested one, here
    // public.png below public.image.
    EXPECT_EQ(UniformType::fromMimeType(QStringLiteral("image/png"), TypeId::image)->identifier(),
              TypeId::png);
    // An undeclared MIME type has no type conforming to content.
    EXPECT_FALSE(
        UniformType::fromMimeType(QStringLiteral("application/x-unknown"), TypeId::content));
    // With the default filter a dynamic type would be allowed, so these two show that text which
    // is not a MIME type, and a null string, are refused instead of being encoded.
    EXPECT_FALSE(UniformType::fromMimeType(QStringLiteral("not a mime type")));
    EXPECT_FALSE(UniformType::fromMimeType(QString()));
}

} // namespace
