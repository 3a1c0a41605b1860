#pragma once
// The demo installations the corpus tests run with (POSIX tests only).

namespace lexmora::test {

struct DemoInstallation {
  const char* name;
  const char* tagger;
  const char* batchTemplate;  // the template it is called through
  bool utf8;                  // its parameter file, and so the tagger's text, is UTF-8
  bool noUnknown;             // its template asks for -no-unknown: an unknown word is its own lemma
};

// The classic release (a Windows-1252 german.par), the same with a UTF-8 german.par, and
// one laid out as a current UTF-8 release (cmd/utf8-tokenize.perl), with its template.
inline constexpr DemoInstallation kDemoInstallations[] = {
    {"classic", LEXMORA_DEMO_TAGGER, LEXMORA_TEMPLATE, false, false},
    {"UTF-8", LEXMORA_DEMO_UTF8_TAGGER, LEXMORA_TEMPLATE, true, false},
    {"current UTF-8 release", LEXMORA_DEMO_CURRENT_TAGGER, LEXMORA_UTF8_TEMPLATE, true, true},
};

}  // namespace lexmora::test
