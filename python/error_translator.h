#pragma once
// The library's errors as Python's exceptions, in one translator: a refused
// value is ValueError (TypeError for a value of the wrong kind), a file that
// could not be opened, read or written OSError, threads that could not start
// RuntimeError, each with the library's message; the settings layer's and the
// fit's typed refusals are worded with the keywords (python/option_keywords.h).

namespace foliara {

void registerErrorTranslator();

}  // namespace foliara
