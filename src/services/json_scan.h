#pragma once

// Finds the boundaries of JSON values without parsing them: enough to cut a listing into its
// items, each of which simdjson then parses (and validates) alone. Every function returns the
// position just past what it skipped, or nullptr when the bytes do not have that shape. Only
// bytes before `end` are read.
namespace jsonscan {

// A value nested deeper than this is not cut: the whole reading, whose depth limit counts the
// two levels above a listing's items, decides about it.
[[nodiscard]] int maxDepth();

[[nodiscard]] const char *whitespace(const char *at, const char *end);
// `at` is on the opening quote.
[[nodiscard]] const char *string(const char *at, const char *end);
// `at` is on '{' or '['; brackets of either kind are counted together (a mismatch is the
// parser's to find). Strings inside are skipped with their escapes.
[[nodiscard]] const char *composite(const char *at, const char *end);
// Any value: a string, an object or array, or the bytes up to the next delimiter.
[[nodiscard]] const char *value(const char *at, const char *end);

// The ways composite() can look at the bytes, 64 at a time; it takes the best one the CPU it
// runs on has. Named so that each can be checked against the others on any machine that has it.
enum class Kernel { Portable, Avx2 };
[[nodiscard]] bool available(Kernel kernel);
[[nodiscard]] const char *composite(const char *at, const char *end, Kernel kernel);

} // namespace jsonscan
