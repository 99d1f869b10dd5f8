// Nothing that the engine or the commands hand back to the allocator may
// still hold plaintext or key material. Plaintext lines and keys carry a
// marker, and every block freed while they are worked on is searched for it
// (allocation_watch.h). First of all, every block freed must reach the
// search.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "allocation_watch.h"
#include "blowfish.h"

namespace varnel::tests {
namespace {

// In every plaintext line. '#' lies outside the text code's alphabet, so no
// radix-64 ciphertext holds the marker, and raw ciphertext holds these eight
// bytes at a given place by chance once in 2^64.
constexpr std::string_view kMarker = "#Marker#";

// A line of n bytes: the marker over and over, so that any piece of it left
// behind that is longer than the marker holds it whole. It is written into
// storage of its final size: growing it would free markers itself.
std::string MarkedLine(std::size_t n) {
    std::string line(n, '\0');
    for (std::size_t i = 0; i < n; ++i) line[i] = kMarker[i % kMarker.size()];
    return line;
}

std::string Describe(const std::vector<FreedFinding>& findings) {
    std::string text;
    for (const FreedFinding& f : findings)
        text += "needle " + std::to_string(f.needle) + " in a freed block of " + std::to_string(f.blockSize) +
                " bytes\n";
    return text;
}

// ---- The watch itself -----------------------------------------------------------

// Keeps the compiler from dropping a block that is written and never read.
void Escape(void* p) { asm volatile("" : : "g"(p) : "memory"); }

void FillMarked(void* p, std::size_t n) {
    auto* bytes = static_cast<char*>(p);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = kMarker[i % kMarker.size()];
    Escape(p);
}

struct alignas(64) Overaligned {
    char bytes[100];
};

// One way of allocating and freeing a marked block; how many bytes it asks for.
struct OperatorForm {
    const char* name;
    std::size_t size;
    void (*roundTrip)();
};

constexpr std::size_t kBlock = 72;
constexpr auto kAligned = std::align_val_t{64};

const OperatorForm kForms[] = {
    {"New", kBlock, [] { void* p = ::operator new(kBlock); FillMarked(p, kBlock); ::operator delete(p); }},
    {"NewSizedDelete", kBlock,
     [] { void* p = ::operator new(kBlock); FillMarked(p, kBlock); ::operator delete(p, kBlock); }},
    {"NewArray", kBlock, [] { void* p = ::operator new[](kBlock); FillMarked(p, kBlock); ::operator delete[](p); }},
    {"NewArraySizedDelete", kBlock,
     [] { void* p = ::operator new[](kBlock); FillMarked(p, kBlock); ::operator delete[](p, kBlock); }},
    {"NewNothrow", kBlock, [] {
         void* p = ::operator new(kBlock, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete(p, std::nothrow);
     }},
    {"NewArrayNothrow", kBlock, [] {
         void* p = ::operator new[](kBlock, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete[](p, std::nothrow);
     }},
    {"NewAligned", kBlock, [] {
         void* p = ::operator new(kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete(p, kAligned);
     }},
    {"NewAlignedSizedDelete", kBlock, [] {
         void* p = ::operator new(kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete(p, kBlock, kAligned);
     }},
    {"NewArrayAligned", kBlock, [] {
         void* p = ::operator new[](kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete[](p, kAligned);
     }},
    {"NewArrayAlignedSizedDelete", kBlock, [] {
         void* p = ::operator new[](kBlock, kAligned);
         FillMarked(p, kBlock);
         ::operator delete[](p, kBlock, kAligned);
     }},
    {"NewAlignedNothrow", kBlock, [] {
         void* p = ::operator new(kBlock, kAligned, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete(p, kAligned, std::nothrow);
     }},
    {"NewArrayAlignedNothrow", kBlock, [] {
         void* p = ::operator new[](kBlock, kAligned, std::nothrow);
         FillMarked(p, kBlock);
         ::operator delete[](p, kAligned, std::nothrow);
     }},
    {"NewExpression", kBlock, [] {
         char* p = new char[kBlock];
         FillMarked(p, kBlock);
         delete[] p;
     }},
    {"NewExpressionOveraligned", sizeof(Overaligned), [] {
         auto* p = new Overaligned;
         FillMarked(p, sizeof *p);
         delete p;
     }},
    {"StringGrowth", 41, [] {
         std::string s = MarkedLine(40);
         Escape(s.data());
         s.reserve(300);  // frees the 40 marked bytes as they are
         Escape(s.data());
         WipeString(s);
     }},
};

void PrintTo(const OperatorForm& form, std::ostream* out) { *out << form.name; }

class Watch : public ::testing::TestWithParam<OperatorForm> {};

INSTANTIATE_TEST_SUITE_P(OperatorForms, Watch, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// Every form of operator new and delete goes through the watch: a marked
// block freed by any of them is found, with the size it was asked for.
TEST_P(Watch, FindsTheMarkerInABlockFreedUnwiped) {
    FreedMemoryWatch watch({kMarker});
    GetParam().roundTrip();
    watch.Stop();
    const auto findings = watch.Findings();
    ASSERT_EQ(findings.size(), 1u) << Describe(findings);
    EXPECT_EQ(findings[0].needle, 0u);
    EXPECT_EQ(findings[0].blockSize, GetParam().size);
}

// And a block wiped before it is freed is not reported.
TEST(WatchControl, AWipedStringIsNotReported) {
    std::string s = MarkedLine(300);
    FreedMemoryWatch watch({kMarker});
    WipeString(s);
    s.shrink_to_fit();  // frees the wiped storage
    watch.Stop();
    EXPECT_EQ(watch.BlocksFreed(), 1u);
    EXPECT_TRUE(watch.Findings().empty()) << Describe(watch.Findings());
}

}  // namespace
}  // namespace varnel::tests
