// The costliest LIKE patterns a search box accepts (up to 32,767 characters) against a long memo,
// beside two floors in the same run:
//   Scan      looking for one character in the text's code units (std::u16string_view::find)
//   Plain     LIKE '%b%' over the same text: folding the text and a one-character search
// Each pattern is a segment between two '%' that holds '_' or a list, so that the search for
// its literal characters alone does not decide it. The text is a memo of a million 'a'.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "sql/like.h"

namespace {

constexpr std::size_t kTextLength = 1'000'000;

const std::u16string& text() {
    static const std::u16string as(kTextLength, u'a');
    return as;
}

std::u16string repeated(std::u16string_view piece, std::size_t times) {
    std::u16string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The pattern of case `index`, for a box of `length` characters.
std::u16string patternOf(std::int64_t index, std::size_t length) {
    const std::size_t inner = length - 2;  // between the two '%'
    switch (index) {
        case 0:  // a literal run everywhere in the text, '_' between, the miss at the end
            return u"%" + repeated(u"a_", (inner - 1) / 2) + u"b%";
        case 1:  // lists only, then a letter found everywhere
            return u"%" + repeated(u"[ab]", (inner - 1) / 4) + u"a[!a]%";
        case 2:  // no literal at all: '_' then a list the text never meets
            return u"%" + std::u16string(inner - 3, u'_') + u"[b]%";
        case 3:  // a match at the very end after many near misses
            return u"%" + repeated(u"a_", (inner - 1) / 2) + u"b%";
        default:
            return u"%b%";
    }
}

const char* const kCases[] = {"a_a_..._b", "[ab]...[ab]a[!a]", "___...[b]",
                              "a_a_..._b found at the end"};

void BM_Like_Pattern(benchmark::State& state) {
    const std::u16string pattern =
        patternOf(state.range(0), static_cast<std::size_t>(state.range(1)));
    std::u16string subject = text();
    if (state.range(0) == 3) subject += u"b";
    const jet::sql::LikeMatcher matcher(pattern);
    bool matched = false;
    for (auto _ : state) {
        matched = matcher.matches(subject);
        benchmark::DoNotOptimize(matched);
    }
    state.SetLabel(kCases[state.range(0)]);
    state.counters["matched"] = matched ? 1 : 0;
    state.counters["patternChars"] = static_cast<double>(pattern.size());
}

void BM_Like_Plain(benchmark::State& state) {
    const jet::sql::LikeMatcher matcher(u"%b%");
    for (auto _ : state) benchmark::DoNotOptimize(matcher.matches(text()));
}

void BM_Like_Scan(benchmark::State& state) {
    const std::u16string_view view = text();
    for (auto _ : state) benchmark::DoNotOptimize(view.find(u'b'));
}

}  // namespace

BENCHMARK(BM_Like_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Like_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Like_Pattern)
    ->ArgNames({"case", "patternChars"})
    ->ArgsProduct({{0, 1, 2, 3}, {66, 2000, 32767}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
